// The options as parsed, and the text that --dump prints.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dump.h"
#include "config/config_read.h"
#include "form/form_rows.h"

namespace tav {
namespace {

using namespace std::string_literals;

// The strings are taken by value because argv needs writable char pointers, and args keeps them
// alive until the parse returns. The program name must go in before any pointer is taken, since
// the insert can move the strings. argc leaves out the closing null: Parse({"-l"}) passes 2 with
// three pointers in argv.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tavcfg");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

TEST(ParseCommandLine, TakesTheOptionsInTheirShortAndLongForms) {
  struct Case {
    std::vector<std::string> args;
    bool help, version, load, dump;
    std::string dumpFile;
    std::string directory;  // "" when not given
    std::vector<std::string> drives;
  };
  // Columns follow the struct: help, version, load, dump, dump file, directory, drives. In "-ld
  // C=/a" the letters share one dash, and d, being last, takes the next argument as its value.
  const Case cases[] = {
      {{}, false, false, false, false, "", "", {}},
      {{"-h"}, true, false, false, false, "", "", {}},
      {{"--help"}, true, false, false, false, "", "", {}},
      {{"-V"}, false, true, false, false, "", "", {}},
      {{"--version"}, false, true, false, false, "", "", {}},
      {{"--vers"}, false, true, false, false, "", "", {}},  // an unambiguous abbreviation
      {{"-l"}, false, false, true, false, "", "", {}},
      {{"--load"}, false, false, true, false, "", "", {}},
      {{"--dump"}, false, false, false, true, "", "", {}},
      {{"--dump=x.cfg"}, false, false, false, true, "x.cfg", "", {}},
      {{"-C", "dir"}, false, false, false, false, "", "dir", {}},
      {{"-Cdir"}, false, false, false, false, "", "dir", {}},
      {{"--directory=dir"}, false, false, false, false, "", "dir", {}},
      {{"--directory", "dir"}, false, false, false, false, "", "dir", {}},
      {{"-d", "C=/a", "--drive=D=/b", "-dE=/c"},
       false,
       false,
       false,
       false,
       "",
       "",
       {"C=/a", "D=/b", "E=/c"}},
      {{"-ld", "C=/a"}, false, false, true, false, "", "", {"C=/a"}},
      {{"-l", "--"}, false, false, true, false, "", "", {}},
      {{"-C", "-l"}, false, false, false, false, "", "-l", {}},  // an argument that looks like an option
  };
  for (const Case& c : cases) {
    const CommandLine cl = Parse(c.args);
    // Only the first argument labels a failure, so cases that start alike, such as the two with
    // "-l", print the same label.
    const std::string where = c.args.empty() ? "no arguments" : c.args.front();
    EXPECT_EQ(cl.error, "") << where;
    EXPECT_EQ(cl.help, c.help) << where;
    EXPECT_EQ(cl.version, c.version) << where;
    EXPECT_EQ(cl.load, c.load) << where;
    EXPECT_EQ(cl.dump, c.dump) << where;
    EXPECT_EQ(cl.dumpFile, c.dumpFile) << where;
    // An absent directory and an empty one compare equal here, so this check can't tell them
    // apart.
    EXPECT_EQ(cl.directory.value_or(""), c.directory) << where;
    EXPECT_EQ(cl.drives, c.drives) << where;
  }
}

TEST(ParseCommandLine, NamesTheOptionThatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The message names the option alone: "-lx" reports '-x' and "--frobnicate=3" drops the value.
  // "--d" is ambiguous because --directory, --drive, --dump and --dosbox all begin with it. The
  // hint about --dump=FILE comes only when --dump had no file, so "--dump=a.cfg b.cfg" gets the
  // plain message.
  const Case cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"-lx"}, "unknown option '-x'"},
      {{"--load", "-xl"}, "unknown option '-x'"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--frobnicate=3"}, "unknown option '--frobnicate'"},
      {{"--d"}, "ambiguous option '--d'"},
      {{"-C"}, "option '-C' needs an argument"},
      {{"-l", "-d"}, "option '-d' needs an argument"},
      {{"--directory"}, "option '--directory' needs an argument"},
      {{"--drive"}, "option '--drive' needs an argument"},
      {{"--load=yes"}, "option '--load' takes no argument"},
      {{"--help=me"}, "option '--help' takes no argument"},
      {{"TAV.CFG"}, "unexpected argument 'TAV.CFG'"},
      {{"--", "-l"}, "unexpected argument '-l'"},
      {{"--dump", "good.cfg"}, "unexpected argument 'good.cfg' (a file for --dump is given as --dump=FILE)"},
      {{"--dump=a.cfg", "b.cfg"}, "unexpected argument 'b.cfg'"},
      {{"--load", "--dump"}, "--load and --dump cannot be used together"},
      {{"--set"}, "option '--set' needs an argument"},
      {{"--set=reader=OLX", "--dump"}, "--set and --dump cannot be used together"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.args).error, c.error) << c.args.front();
}

// Each --set is kept as given, in order, beside the other options.
TEST(ParseCommandLine, SetIsRepeatedInOrder) {
  // "--se" is a short form of --set, so both spellings and the separate and joined values must
  // land in one list. Only the first '=' ends the option name: "--set=style=None" yields
  // "style=None".
  const CommandLine cl = Parse({"--set", "reader=OLX", "-l", "--set=style=None", "--se", "tearline=No"});
  EXPECT_EQ(cl.error, "");
  EXPECT_TRUE(cl.load);
  EXPECT_EQ(cl.settings, (std::vector<std::string>{"reader=OLX", "style=None", "tearline=No"}));
}

TEST(ParseCommandLine, DosboxTakesAnOptionalFile) {
  struct Case {
    std::vector<std::string> args;
    bool dosbox;
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {{"--dosbox"}, true, "", ""},
      {{"--dosbox=my.conf"}, true, "my.conf", ""},
      {{"--dosb=my.conf", "-l"}, true, "my.conf", ""},
      {{"--dosbox", "my.conf"},
       true,
       "",
       "unexpected argument 'my.conf' (a file for --dosbox is given as --dosbox=FILE)"},
  };
  for (const Case& c : cases) {
    const CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.error, c.error) << c.args.front();
    // After an expected error the other fields are not checked, so the dosbox and file columns of
    // such a case have no effect.
    if (!c.error.empty()) continue;
    EXPECT_EQ(cl.dosbox, c.dosbox) << c.args.front();
    EXPECT_EQ(cl.dosboxFile, c.file) << c.args.front();
  }
}

TEST(ParseCommandLine, ColorsTakesPcOrTerminal) {
  struct Case {
    std::vector<std::string> args;
    bool terminalColors;
    std::string error;
  };
  // When the option is repeated the last one counts: terminal followed by pc leaves terminalColors
  // false. An empty value after '=' is a wrong value, while no value at all is a missing argument,
  // and each has its own message.
  const Case cases[] = {
      {{}, false, ""},
      {{"--colors=pc"}, false, ""},
      {{"--colors=terminal"}, true, ""},
      {{"--colors", "terminal"}, true, ""},
      {{"--colors=terminal", "--colors=pc"}, false, ""},
      {{"--col=terminal", "-l"}, true, ""},
      {{"--colors=vga"}, false, "option '--colors' takes pc or terminal, not 'vga'"},
      {{"--colors="}, false, "option '--colors' takes pc or terminal, not ''"},
      {{"--colors"}, false, "option '--colors' needs an argument"},
  };
  for (const Case& c : cases) {
    const std::string line = c.args.empty() ? "(none)" : c.args.front();
    const CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.error, c.error) << line;
    if (!c.error.empty()) continue;
    EXPECT_EQ(cl.terminalColors, c.terminalColors) << line;
  }
}

TEST(UsageText, DocumentsEveryOptionAndTheExample) {
  const std::string usage = UsageText("tavcfg");
  for (const char* text :
       {"-C, --directory=DIR", "-d, --drive=X=DIR", "-l, --load", "--dump[=FILE]", "-h, --help",
        "-V, --version", "--dosbox[=FILE]", "tavcfg -d C=~/dos -C 'C:\\TAV' --load",
        "tavcfg --dosbox -C 'C:\\TAV' --load", "current DOS drive", "--set NAME=VALUE", "--colors=WHICH"})
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  // Every field's name for --set, and every option of the choice fields.
  for (const FormRow& r : FormRows()) {
    // The four blanks before and the one after pin the whole name at its place in the list, so a
    // name that is merely part of a longer word doesn't count as documented.
    EXPECT_NE(usage.find(std::string("    ") + r.name + " "), std::string::npos) << r.name;
    for (const FormOption& o : r.options) {
      // An option marked readerFile is not looked for in the text.
      if (o.readerFile) continue;
      EXPECT_NE(usage.find(OptionName(o)), std::string::npos) << OptionName(o);
    }
  }
  // Each line may hold at most 79 bytes without its newline. The walk resumes one past each
  // newline, so it relies on the text ending in one.
  std::size_t start = 0;
  while (start < usage.size()) {
    const std::size_t end = usage.find('\n', start);
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

// The locale of a test, put back afterwards.
struct Locale {
  // This initializer runs before the constructor body, so it reads the locale before it is
  // changed. It copies the name because a later setlocale call may overwrite the returned string.
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  // When the name is unknown, setlocale returns null and leaves the locale as it was, so restoring
  // it is harmless.
  explicit Locale(const char* name) { available = std::setlocale(LC_CTYPE, name) != nullptr; }
  ~Locale() { std::setlocale(LC_CTYPE, previous.c_str()); }
  bool available;
};

TEST(DumpText, PrintsEverySettingOfTheFile) {
  const std::string bytes =
      "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s;
  const ConfigReadResult r = ReadConfigBytes(bytes);
  // Stops here on a failed read, as the dump below would then say nothing about the settings.
  ASSERT_TRUE(r.ok());
  // The blanks around 250 in the file don't reach the output.
  EXPECT_EQ(DumpText(r.settings),
            "screen: colour\n"
            "monitor: VGA/EGA\n"
            "reader: Blue Wave\n"
            "tearline: Yes\n"
            "style: Blue Wave\n"
            "tagline file: C:\\BW\\TAGS\\TAGLINES.BW\n"
            "signature file: C:\\BW\\TAGS\\TAV.TXT\n"
            "work directory: C:\\BW\\WORK\n"
            "taglines: 250\n");

  // The second file takes the other choices and edge values: a lone backslash is kept, and an
  // empty work directory prints its label with no blank after the colon. 16777217 is 2^24 + 1,
  // which a 32-bit float would round to 16777216, so the count must keep all its digits.
  const ConfigReadResult other =
      ReadConfigBytes("\xAA\xC2\xBE\xC9\xCD\r\n\\\r\n\\TAV.TXT\r\n\r\n 16777217 \r\n"s);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(DumpText(other.settings),
            "screen: monochrome\n"
            "monitor: Monochrome\n"
            "reader: Other\n"
            "tearline: No\n"
            "style: None\n"
            "tagline file: \\\n"
            "signature file: \\TAV.TXT\n"
            "work directory:\n"
            "taglines: 16777217\n");
}

TEST(Cp437ToLocale, DecodesIntoTheLocalesEncoding) {
  {
    // The inner block restores the previous locale before the "C" part begins. A skip leaves the
    // whole test, so without C.UTF-8 the "C" part doesn't run either.
    Locale utf8("C.UTF-8");
    if (!utf8.available) GTEST_SKIP() << "no C.UTF-8 locale";
    // Byte 84 becomes ä (C3 A4), 94 becomes ö (C3 B6), and the control code 01 becomes its screen
    // glyph, the smiling face (E2 98 BA).
    EXPECT_EQ(Cp437ToLocale("C:\\\x84T\x94\x01"), "C:\\\xC3\xA4T\xC3\xB6\xE2\x98\xBA");
  }
  Locale plain("C");
  EXPECT_EQ(Cp437ToLocale("C:\\\x84T"), "C:\\?T") << "ASCII keeps what it has; the rest is '?'";
}

}  // namespace
}  // namespace tav
