// --set NAME=VALUE: every field and value saved without the screen gives
// byte for byte the TAV.CFG that the form writes when the same choices are
// made on it with the mouse and the keyboard; bad names and values, and a
// missing signature directory, are refused with one line and status 2 and
// nothing written; a failure to save is status 1 with the old TAV.CFG kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/loaded_form.h"
#include "app/set_values.h"
#include "app_harness.h"
#include "dos/dos_paths.h"
#include "form/choices.h"
#include "form/form_rows.h"
#include "form/form_text.h"
#include "support/command_run.h"

namespace tav {
namespace {

using test::HeadlessPc;
using test::RunApp;
using test::ScratchDir;

// The tagline files both runs find: C: is the scratch directory.
void PutTaglineFiles(const ScratchDir& dir) {
  std::string bw;
  for (int i = 0; i < 250; ++i) bw += "tagline " + std::to_string(i) + "\r\n";
  dir.Write("BW/TAGS/TAGLINES.BW", bw);
  dir.Write("sig/TAGLINES.MR", "one\r\n;comment\r\ntwo\r\n");
  dir.Write("sig/TAGLINES.BW", "one\r\n");
  dir.Write("sig/TAGLINES.TAV", "one\r\ntwo\r\nthree\r\n");
  dir.Write("sig/TAGLINES.OLX", "a\r\nb\r\nc\r\nd\r\n");
  dir.Write("sig/OFFLINE.TAG", "a\r\n");
  dir.Write("sig/TAGLINES.TAG", "a\r\nb\r\n");
  dir.Write("sig/MY.TAG", "x\r\n\r\ny\r\n");
}

// The scratch directory is drive C:, the current drive.
struct DriveC {
  explicit DriveC(const ScratchDir& dir) {
    ClearDriveMappings();
    MapDrive('C', dir.path().string());
    SetCurrentDrive('C');
  }
  ~DriveC() {
    ClearDriveMappings();
    SetCurrentDrive('C');
  }
};

// What a user does on the form for each setting: a click on the option; a
// click on a directory row, the text and Enter; for the Other tagline file a
// click on Other (twice: a show-only request left by an earlier change lets
// the first one only show the row, and a second click while the name is
// being typed is dropped), the name and Enter. Then Alt-X, and a key for the
// warning about a missing tagline file.
void TypeOnTheForm(ScriptedBackend& b, const std::vector<std::string>& settings) {
  std::string readerFile = reader::TaglineFile(reader::kSlmr);
  std::map<int, std::size_t> typed;  // the length of each row's text, which Backspace takes away
  for (const std::string& s : settings) {
    const std::size_t eq = s.find('=');
    const FormRow& r = *FormRowNamed(s.substr(0, eq));
    const std::string value = s.substr(eq + 1);
    if (r.text == nullptr) {
      for (std::size_t i = 0; i < r.options.size(); ++i) {
        if (UpperCased(OptionName(r.options[i])) != UpperCased(value)) continue;
        b.Click(r.row, r.options[i].col + 1);
        if (r.row == kReaderRow) readerFile = reader::TaglineFile(static_cast<int>(i) + 1);
      }
    } else if (r.choice == nullptr) {
      b.Click(r.row, kValueCol).Text(std::string(typed[r.row], '\b')).Text(value).Char('\r');
      typed[r.row] = value.size();
    } else if (UpperCased(value) == taglinefile::kDefaultName) {
      b.Click(r.row, r.options[0].col + 1);
    } else if (!readerFile.empty() && UpperCased(value) == readerFile) {
      b.Click(r.row, r.options[2].col + 1);
    } else {
      b.Click(r.row, r.options[1].col + 1).Click(r.row, r.options[1].col + 1).Text(value).Char('\r');
    }
  }
  b.AltX().Char(' ');
}

using SetRun = test::CommandRun;

SetRun RunSet(const std::vector<std::string>& settings, std::vector<std::string> before = {"-d", "C=."}) {
  std::vector<std::string> args = std::move(before);
  for (const std::string& s : settings) {
    args.push_back("--set");
    args.push_back(s);
  }
  return test::RunCommandLineCaptured(std::move(args));
}

// The TAV.CFG that the form saves for the settings.
std::string SavedByTheForm(const std::vector<std::string>& settings) {
  ScratchDir dir;
  PutTaglineFiles(dir);
  DriveC c(dir);
  HeadlessPc pc(true, 2);
  TypeOnTheForm(pc.backend, settings);
  EXPECT_EQ(RunApp(), 0) << "the form did not save:\n" << pc.Row(8);
  return std::filesystem::exists(dir.path() / "TAV.CFG") ? dir.Read("TAV.CFG") : "(none)";
}

struct SetCase {
  std::string name;
  std::vector<std::string> settings;
  std::string bytes;  // when not empty: the file itself
  bool warns;         // the tagline file is missing
};
SetCase Case(std::string name, std::vector<std::string> settings, std::string bytes = {},
             bool warns = false) {
  return {std::move(name), std::move(settings), std::move(bytes), warns};
}
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

std::string TestName(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

std::vector<SetCase> SetCases() {
  std::vector<SetCase> cases;
  // Every value of every choice field, named as the form shows it.
  for (const FormRow& r : FormRows()) {
    if (r.text != nullptr) continue;
    for (const FormOption& o : r.options) {
      const std::string value(OptionName(o));
      cases.push_back(Case(std::string(r.name) + "_" + TestName(value),
                           {"signature-directory=sig", r.name + ("=" + value)}));
    }
  }
  const std::vector<SetCase> more = {
      // The 70-byte example: lower case, a trailing backslash, 250 taglines.
      Case("the_example",
           {"reader=Blue Wave", "style=Blue Wave", "signature-directory=c:\\bw\\tags\\",
            "work-directory=c:\\bw\\work"},
           std::string("\xA9\xC0\xC4\xC8\xCE\r\n", 7) +
               "C:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"),
      Case("the_example_with_style_none",
           {"reader=Blue Wave", "style=None", "signature-directory=c:\\bw\\tags\\",
            "work-directory=c:\\bw\\work"},
           std::string("\xA9\xC0\xC4\xC8\xCD\r\n", 7) +
               "C:\\BW\\TAGS\\\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 0 \r\n"),
      Case("letter_case", {"signature-directory=sig", "reader=blue WAVE", "monitor=vga/ega", "tearline=NO"}),
      Case("a_root_directory", {"signature-directory=c:\\", "style=None"}),
      Case("tagline_file_fixed_name", {"signature-directory=sig", "tagline-file=TAGLINES.TAV"}),
      Case("tagline_file_fixed_name_lower_case", {"signature-directory=sig", "tagline-file=taglines.tav"}),
      Case("tagline_file_the_readers_own", {"signature-directory=sig", "tagline-file=TAGLINES.MR"}),
      Case("tagline_file_other", {"signature-directory=sig", "tagline-file=my.tag"}),
      Case("tagline_file_other_after_a_reader_change",
           {"signature-directory=sig", "reader=OLX", "tagline-file=my.tag"}),
      // The reader's own file follows a later reader; Other has none.
      Case("reader_change_after_its_file",
           {"signature-directory=sig", "tagline-file=TAGLINES.MR", "reader=Blue Wave"}),
      Case("reader_other_after_its_file",
           {"signature-directory=sig", "tagline-file=TAGLINES.MR", "reader=Other"}),
      Case("reader_change_before_its_file",
           {"signature-directory=sig", "reader=OLX", "tagline-file=taglines.olx"}),
      // Another reader's file is an Other name, and stays one.
      Case("another_readers_file_then_that_reader",
           {"signature-directory=sig", "tagline-file=TAGLINES.BW", "reader=Blue Wave"}),
      Case("style_none_after_a_tagline_file",
           {"signature-directory=sig", "tagline-file=my.tag", "style=None"}),
      Case("style_none_and_back", {"signature-directory=sig", "style=None", "style=Fidonet"}),
      Case("directory_given_after_the_tagline_file", {"tagline-file=my.tag", "signature-directory=sig"}),
      Case("directory_given_twice", {"signature-directory=nowhere", "signature-directory=sig"}),
      Case("work_directory_only_backslashes", {"signature-directory=sig", "work-directory=\\\\"}),
      Case("missing_tagline_file", {"signature-directory=sig", "tagline-file=nope.tag"}, "", true),
      Case("missing_readers_file", {"signature-directory=c:\\bw", "reader=Jabber"}, "", true),
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

class SetLikeTheForm : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetLikeTheForm, SavesWhatTheFormSaves) {
  const SetCase& c = GetParam();
  const std::string form = SavedByTheForm(c.settings);
  if (!c.bytes.empty()) {
    EXPECT_EQ(form, c.bytes) << "the form's own file";
  }

  ScratchDir dir;
  PutTaglineFiles(dir);
  const SetRun run = RunSet(c.settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Your configuration has been saved.\n");
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "TAV.CFG")) << run.err;
  EXPECT_EQ(dir.Read("TAV.CFG"), form) << "byte for byte the form's";
  if (c.warns) {
    EXPECT_NE(run.err.find("WARNING: The tagline file you specified was not found"), std::string::npos)
        << run.err;
    EXPECT_TRUE(dir.Read("TAV.CFG").ends_with("\r\n 0 \r\n"));
  } else {
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, SetLikeTheForm, ::testing::ValuesIn(SetCases()),
                         [](const auto& p) { return TestName(p.param.name); });

struct Refusal {
  const char* name;
  std::vector<std::string> settings;
  const char* says;  // a part of the one line
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SetRefused : public ::testing::TestWithParam<Refusal> {};

// Nothing is written, the old TAV.CFG stays, and the one line names the
// setting and what would be valid.
TEST_P(SetRefused, OneLineStatus2AndNothingWritten) {
  const Refusal& r = GetParam();
  ScratchDir dir;
  PutTaglineFiles(dir);
  dir.Write("TAV.CFG", "old");
  const auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir.path()), {}); };
  const auto before = entries();
  const SetRun run = RunSet(r.settings);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("tavcfg: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
  EXPECT_EQ(dir.Read("TAV.CFG"), "old");
  EXPECT_EQ(entries(), before) << "no file added";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SetRefused,
    ::testing::Values(
        Refusal{"no_value", {"reader"}, "expected NAME=VALUE, NAME one of reader, style,"},
        Refusal{"a_bad_name",
                {"colour=blue"},
                "no field is called 'colour'; the names are reader, style, tearline, "
                "monitor, signature-directory, work-directory, tagline-file"},
        Refusal{
            "a_bad_value", {"tearline=maybe"}, "'maybe' is not one of its options; tearline takes Yes or No"},
        Refusal{"a_part_of_an_option",
                {"reader=Blue"},
                "reader takes SLMR, OLX, OFFLINE, Blue Wave, Jabber or Other"},
        Refusal{"a_bad_value_after_good_ones",
                {"signature-directory=sig", "style=bold"},
                "style takes Normal, Blue Wave, Fidonet or None"},
        Refusal{"a_refused_character", {"signature-directory=c:\\a|b"}, "does not take '|'"},
        Refusal{"a_blank_in_a_directory", {"work-directory=c:\\my dir"}, "does not take a blank"},
        Refusal{"a_backslash_in_the_other_name",
                {"signature-directory=sig", "tagline-file=a\\b"},
                "does not take '\\'"},
        Refusal{"an_other_name_too_long",
                {"signature-directory=sig", "tagline-file=ABCDEFGHI.TAGX"},
                "longer than 12 characters"},
        Refusal{"an_empty_tagline_file", {"signature-directory=sig", "tagline-file="}, "no file name"},
        Refusal{"an_empty_signature_directory", {"signature-directory="}, "no signature directory"},
        Refusal{"no_signature_directory", {"reader=OLX"}, "give signature-directory=DIR"},
        Refusal{
            "a_signature_directory_of_backslashes", {"signature-directory=\\\\"}, "no signature directory"},
        Refusal{"the_directory_emptied_again",
                {"signature-directory=sig", "signature-directory=\\"},
                "no signature directory"}),
    [](const auto& p) { return std::string(p.param.name); });

// A field without a code byte or a line in TAV.CFG: the save would drop its
// value, so --set refuses it instead of reporting it saved. The table here
// holds such a field beside one that the file holds.
TEST(SetRefused, AFieldThatTAVCFGDoesNotHold) {
  static constexpr FormOption kOptions[] = {{.text = " On "}, {.text = " Off "}};
  const FormRow fields[] = {FormRows().front(),
                            {.name = "quotes",
                             .noun = "quote style",
                             .label = " Quotes:",
                             .routine = FieldRoutine::kTearline,
                             .choice = &FormState::tearlineChoice,
                             .options = kOptions,
                             .startChoice = 1}};
  Setting setting;
  std::string problem;
  EXPECT_FALSE(ParseSetting("quotes=On", setting, problem, fields));
  EXPECT_EQ(problem, "--set 'quotes=On': TAV.CFG does not hold the quote style, so --set cannot save it");
  EXPECT_TRUE(ParseSetting("reader=OLX", setting, problem, fields)) << problem;
  EXPECT_EQ(setting.choice, reader::kOlx);
}

// A save that fails: the reason on standard error, status 1, and what
// TAV.CFG names stays as it was.
TEST(SetFailure, NotSavedIsStatus1WithTheReason) {
  ScratchDir dir;
  PutTaglineFiles(dir);
  std::filesystem::create_directory(dir.path() / "TAV.CFG");
  const SetRun run = RunSet({"signature-directory=sig"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Configuration not saved - ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "TAV.CFG"));
}

// Every failure names its cause: the reason text where the DOS error number
// has one, else what the save was doing and the host's word, never a bare
// "DOS error 5.".
struct FailureCause {
  const char* name;
  void (*make)(const std::filesystem::path& tavCfg);
  const char* ends;  // the end of the one line
};
void PrintTo(const FailureCause& c, std::ostream* os) { *os << c.name; }

class SetFailureCause : public ::testing::TestWithParam<FailureCause> {};

TEST_P(SetFailureCause, IsOnTheOneLine) {
  const FailureCause& c = GetParam();
  ScratchDir dir;
  PutTaglineFiles(dir);
  c.make(dir.path() / "TAV.CFG");
  const auto typeBefore = std::filesystem::symlink_status(dir.path() / "TAV.CFG").type();
  const SetRun run = RunSet({"signature-directory=sig"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Configuration not saved - ", 0), 0u) << run.err;
  ASSERT_GE(run.err.size(), std::strlen(c.ends));
  EXPECT_EQ(run.err.substr(run.err.size() - std::strlen(c.ends)), c.ends) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_EQ(run.err.find("DOS error"), std::string::npos) << run.err;
  EXPECT_EQ(std::filesystem::symlink_status(dir.path() / "TAV.CFG").type(), typeBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SetFailureCause,
    ::testing::Values(
        FailureCause{"a_directory",
                     [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
                     "TAV.CFG (Is a directory).\n"},
        FailureCause{"a_fifo",
                     [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                     "TAV.CFG (not a regular file).\n"},
        FailureCause{"a_device",
                     [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); },
                     "TAV.CFG (not a regular file).\n"},
        FailureCause{
            "a_dangling_link",
            [](const std::filesystem::path& p) { std::filesystem::create_symlink("gone/TAV.CFG", p); },
            "TAV.CFG (No such file or directory).\n"},
        FailureCause{"read_only",
                     [](const std::filesystem::path& p) {
                       std::ofstream(p) << "old";
                       std::filesystem::permissions(p, std::filesystem::perms::owner_read);
                     },
                     " - disk is write protected (replace read-only TAV.CFG).\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// --load starts from the TAV.CFG there: one field changes, the rest,
// the screen code included, stays.
TEST(SetLoad, ChangesOneFieldAndKeepsTheRest) {
  ScratchDir dir;
  PutTaglineFiles(dir);
  const std::string old =
      std::string("\xAA\xC2\xC3\xC9\xCA\r\n", 7) + "SIG\\MY.TAG\r\nSIG\\TAV.TXT\r\nC:\\WORK\r\n 9 \r\n";
  dir.Write("TAV.CFG", old);
  const SetRun run = RunSet({"tearline=yes"}, {"-d", "C=.", "--load"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("TAV.CFG"),
            std::string("\xAA\xC2\xC3\xC8\xCA\r\n", 7) + "SIG\\MY.TAG\r\nSIG\\TAV.TXT\r\nC:\\WORK\r\n 3 \r\n")
      << "the tearline byte and the fresh count change";
}

// The form takes directories of any length: what a save writes with a
// long one loads again, byte for byte.
TEST(SetLoad, ASaveWithLongDirectoriesLoadsAgain) {
  ScratchDir dir;
  PutTaglineFiles(dir);
  const std::string longDir = "C:\\" + std::string(20000, 'W');
  ASSERT_EQ(RunSet({"signature-directory=sig", "work-directory=" + longDir, "style=none"}).status, 0);
  const std::string saved = dir.Read("TAV.CFG");
  ASSERT_GT(saved.size(), longDir.size());
  const SetRun again = RunSet({"style=none"}, {"-d", "C=.", "--load"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(dir.Read("TAV.CFG"), saved);
}

}  // namespace
}  // namespace tav
