// The program in the locale's character set, whatever it is: typed text and
// Alt-X in UTF-8, ISO-8859-1 and the C locale, and the characters of a
// loaded TAV.CFG as the program sends them to the terminal. ISO-8859-1 is
// generated with localedef into a directory of each test's own (LOCPATH);
// where that cannot be done its cases skip with a message. The bytes the
// program writes are read raw from the pane (tmux pipe-pane), since tmux
// itself would show only UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using LocaleE2E = TmuxTest;

const char kLatin1[] = "en_US.ISO-8859-1";

// A directory of the test's own with the ISO-8859-1 locale in it, made with
// localedef; `why` says why not where it could not be made.
struct LocaleDir {
  LocaleDir() : dir("tavcfg-locales") {
    if (!HaveCommand("localedef")) {
      why = "localedef is not installed (Debian: locales)";
      return;
    }
    int status = 0;
    const std::string out = RunCommand(
        "localedef -i en_US -f ISO-8859-1 " + Quote((dir.path / kLatin1).string()) + " 2>&1", &status);
    if (status != 0) why = "localedef failed: " + out;
  }
  TempDir dir;
  std::string why;
};

// Starts `run` in `locale`, with what the program writes copied to
// $OUT/raw. Where the locale cannot be had: nothing started, and why.
std::string StartIn(ProgramRun& run, const LocaleDir& locales, const std::string& locale,
                    const std::string& arguments = "") {
  std::string launcher;
  if (locale == kLatin1) {
    if (!locales.why.empty()) return "no ISO-8859-1 locale: " + locales.why;
    launcher = "env LOCPATH=" + Quote(locales.dir.path.string());
  }
  run.SetLocale(locale);
  run.SetLauncher("", launcher);
  run.Arguments(arguments);
  // tmux runs the command in a shell of its own, without the run's variables.
  run.Start("tmux pipe-pane -O " + Quote("cat > " + Quote(run.ReportFile("raw").string())));
  return "";
}

#define START_IN_OR_SKIP(...)                                         \
  do {                                                                \
    if (const std::string why = StartIn(__VA_ARGS__); !why.empty()) { \
      NoteSkipped();                                                  \
      GTEST_SKIP() << why;                                            \
    }                                                                 \
  } while (0)

struct TypedCase {
  const char* name;
  const char* locale;
  std::string typed;  // bytes typed into the Signature directory
  std::string altX;   // the bytes of Alt-X
  std::string saved;  // the directory as TAV.CFG has it (CP437)
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedInLocale : public LocaleE2E, public ::testing::WithParamInterface<TypedCase> {};

// Typed text becomes its CP437 bytes, and the terminal's 8-bit Alt-X saves.
TEST_P(TypedInLocale, SavedAsCp437) {
  const TypedCase& c = GetParam();
  const LocaleDir locales;
  ProgramRun run;
  START_IN_OR_SKIP(run, locales, c.locale);
  ASSERT_TRUE(WaitForForm(run));
  OpenSignatureDir(run.tmux());
  run.tmux().Hex(c.typed + "\r");
  ASSERT_TRUE(SaveWithAltX(run, nullptr, c.altX));
  EXPECT_EQ(run.Status(), 0);
  const auto saved = run.ConfigAfter();
  ASSERT_TRUE(saved.has_value()) << run.tmux().Text();
  EXPECT_EQ(saved->substr(saved->find("\r\n") + 2, c.saved.size() + 14), c.saved + "\\TAGLINES.MR\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TypedInLocale,
    ::testing::Values(TypedCase{"Utf8OSlash", "C.UTF-8", "c:\\\xc3\xa9t\xc3\xa9", "\xc3\xb8",
                                "C:\\\x82T\x82"},
                      TypedCase{"Utf8CapitalOSlash", "C.UTF-8", "\xc3\x9f", "\xc3\x98", "\xe1"},
                      TypedCase{"Latin1F8", kLatin1, "c:\\\xe9t\xe9", "\xf8", "C:\\\x82T\x82"},
                      TypedCase{"Latin1D8", kLatin1, "\xdf\xa3\xe1", "\xd8", "\xe1\x9c\xa0"},
                      // In the C locale no byte above 127 is a character: é (e9) is
                      // Alt-I, which the entry ignores.
                      TypedCase{"CLocaleF8", "C",
                                "ab\xe9"
                                "c",
                                "\xf8", "ABC"},
                      TypedCase{"CLocaleD8", "C", "x", "\xd8", "X"}),
    [](const auto& p) { return std::string(p.param.name); });

struct ShownCase {
  const char* name;
  const char* locale;
  std::string shown;  // the bytes of row 18's "C:\ßé" on the terminal
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownInLocale : public LocaleE2E, public ::testing::WithParamInterface<ShownCase> {};

// A loaded directory with ß and é goes to the terminal in the locale's
// characters; the box lines of the title come through the line-drawing set
// where the locale lacks them.
TEST_P(ShownInLocale, LoadedCharactersAsTheLocaleHasThem) {
  const ShownCase& c = GetParam();
  const LocaleDir locales;
  ProgramRun run;
  run.Put("TAV.CFG",
          "\xA9\xC0\xC4\xC8\xCE\r\nC:\\\xE1\x82\\TAGLINES.BW\r\nC:\\\xE1\x82\\TAV.TXT\r\n\r\n 0 \r\n");
  START_IN_OR_SKIP(run, locales, c.locale, "--load");
  Capture cap;
  ASSERT_TRUE(WaitForSettled(
      run.tmux(),
      [](const Capture& s) {
        return s.RowText(25).find("ESC  Quit") != std::string::npos &&
               s.RowText(22).find("TAGLINES.BW") != std::string::npos;
      },
      &cap))
      << cap.Text();
  run.tmux().Keys("Escape");
  ASSERT_TRUE(run.WaitForEnd()) << run.tmux().Text();
  std::optional<std::string> raw;
  EXPECT_TRUE(Tmux::WaitUntil([&] {
    raw = ReadBytes(run.ReportFile("raw"));
    return raw && raw->find(c.shown) != std::string::npos;
  })) << (raw ? *raw : "nothing was copied from the pane");
}

INSTANTIATE_TEST_SUITE_P(Locales, ShownInLocale,
                         ::testing::Values(ShownCase{"Utf8", "C.UTF-8", "C:\\ßé"},
                                           ShownCase{"Latin1", kLatin1, "C:\\\xdf\xe9"},
                                           ShownCase{"CLocale", "C", "C:\\??"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tav::e2e
