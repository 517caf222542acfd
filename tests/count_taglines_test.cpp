// Counting the tagline file for the save: the file found by its DOS name,
// the running count on row 8, large files, and files that cannot be read.
#include "count/count_taglines.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/save_and_quit.h"
#include "count/count_kernel.h"
#include "form/choices.h"
#include "platform/errors.h"
#include "save_test_helpers.h"
#include "support/harness.h"

namespace tav {
namespace {

// The DOS name of a host directory: "/a/b" is "\a\b".
std::string DosDir(const std::filesystem::path& dir) {
  std::string s = dir.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

int OpenFds() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(CountTaglines, CountsTheFixtureFoundByItsDosNameAndShowsTheCount) {
  test::HeadlessPc pc;
  test::SetUpSaveForm(DosDir(TAV_FIXTURES));
  Form().taglineFileChoice = 2;
  Form().otherTaglineFile = "mixed.tav";  // the file is MIXED.TAV: DOS names ignore case
  CountTaglinesOnStatusRow();
  EXPECT_EQ(Form().taglineCount, 5u);
  EXPECT_EQ(pc.Text(8, 47, 4), " 5  ");
  EXPECT_EQ(pc.console.cursorRow(), 9);
  EXPECT_EQ(pc.console.cursorCol(), 1);
}

TEST(CountTaglines, ThePathIsTheSignatureDirectoryAsTypedThenTheChosenName) {
  test::HeadlessPc pc;
  struct Choice {
    int taglineFileChoice;
    const char* expected;
  };
  for (const Choice& c : {Choice{1, "c:\\tags\\\\TAGLINES.TAV"}, Choice{2, "c:\\tags\\\\my.tag"},
                          Choice{3, "c:\\tags\\\\TAGLINES.BW"}}) {
    test::SetUpSaveForm("c:\\tags\\");
    Form().otherTaglineFile = "my.tag";
    Form().readerTaglineFile = "TAGLINES.BW";
    Form().taglineFileChoice = c.taglineFileChoice;
    EXPECT_EQ(TaglineFilePath(Form()), c.expected);
  }
}

TEST(CountTaglines, AFileWithoutTaglinesShowsNoCount) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetUpSaveForm(".");
  dir.Write("TAGLINES.MR", ";only\r\n;comments\r\n");
  CountTaglinesOnStatusRow();
  EXPECT_EQ(Form().taglineCount, 0u);
  EXPECT_EQ(pc.Row(8), "");
}

// A 4-byte float stops counting at 16,777,216; the count is exact.
TEST(CountTaglines, CountsPastWhatAFloatHoldsAcrossManyBlocks) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetUpSaveForm(".");
  const std::size_t lines = 16777219;  // empty lines, each a lone CR
  dir.Write("TAGLINES.MR", std::string(lines, '\r'));
  CountTaglinesOnStatusRow();
  EXPECT_EQ(Form().taglineCount, lines);
  EXPECT_EQ(pc.Text(8, 47, 11), " 16777219  ");
}

TEST(CountTaglines, OneLineLongerThanManyBlocksIsOneTagline) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetUpSaveForm(".");
  dir.Write("TAGLINES.MR", std::string(3 * kCountBlockSize + 17, 'x') + "\r\n;c\r\n");
  CountTaglinesOnStatusRow();
  EXPECT_EQ(Form().taglineCount, 1u);
}

// The two ways a file is counted by the save: a file under the size where
// workers begin to win in the program's own process (mapped or read), a
// larger one on worker processes.
struct CountedFile {
  const char* name;
  std::size_t bytes;
};
const CountedFile kCountedFiles[] = {
    {"in the process: four blocks", 4 * kCountBlockSize},
    {"on workers: five ranges", 80 * kCountBlockSize},
};

// Keys trapped during a long count are handled while it runs, and the count
// on screen moves on block by block (range by range).
TEST(CountTaglines, TrapsRunDuringTheCountWithTheRunningCountShown) {
  for (const CountedFile& file : kCountedFiles) {
    SCOPED_TRACE(file.name);
    test::HeadlessPc pc;
    test::ScratchDir dir;
    test::SetUpSaveForm(".");
    const std::size_t lines = file.bytes / 2;  // "x\r" lines
    std::string text;
    text.reserve(file.bytes);
    for (std::size_t i = 0; i < lines; ++i) text += "x\r";
    dir.Write("TAGLINES.MR", text);
    std::uint64_t countWhenTrapRan = 0;
    std::string shownWhenTrapRan;
    pc.console.BindTrap(11, [&] {
      countWhenTrapRan = Form().taglineCount;
      shownWhenTrapRan = pc.Row(8).substr(46);  // trailing blanks dropped
    });
    pc.console.EnableTrap(11);
    pc.backend.When([](const Console& c) { return c.screen().at(8, 48).ch != ' '; },
                    {PcKey::Extended(scan::kUp)});
    CountTaglinesOnStatusRow();
    EXPECT_EQ(Form().taglineCount, lines);
    EXPECT_GT(countWhenTrapRan, 0u);
    EXPECT_LT(countWhenTrapRan, lines);
    EXPECT_EQ(shownWhenTrapRan, " " + std::to_string(countWhenTrapRan));
  }
}

// The program may end at any dispatch point (a signal, a trap): the tagline
// file is closed on the way out, and no worker is left running.
TEST(CountTaglines, TheFileIsClosedWhenTheProgramEndsDuringTheCount) {
  for (const CountedFile& file : kCountedFiles) {
    SCOPED_TRACE(file.name);
    test::HeadlessPc pc;
    test::ScratchDir dir;
    test::SetUpSaveForm(".");
    dir.Write("TAGLINES.MR", std::string(file.bytes, '\r'));
    pc.console.BindTrap(11, [] { throw ProgramEnd{130, false}; });
    pc.console.EnableTrap(11);
    pc.backend.When([](const Console& c) { return c.screen().at(8, 48).ch != ' '; },
                    {PcKey::Extended(scan::kUp)});
    const int fdsBefore = OpenFds();
    int status = 0;
    try {
      CountTaglinesOnStatusRow();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 130);
    EXPECT_LT(Form().taglineCount, file.bytes);
    EXPECT_EQ(OpenFds(), fdsBefore);
    EXPECT_TRUE(test::ChildProcesses().empty());
  }
}

// A tagline file that cannot be read ends the save with its reason before
// TAV.CFG is touched.
TEST(CountTaglines, AnUnreadableFileEndsTheSaveAndLeavesTavCfgAlone) {
  struct Failure {
    const char* name;
    std::string signatureDir;
    std::string fileName;
    int dosError;
  };
  const Failure failures[] = {
      {"removed after the field looked for it", ".", "GONE.TAV", 2},
      {"a missing directory", ".\\NODIR", "TAGLINES.TAV", 2},
      // DOS refuses to open a directory as a file: access denied, a number
      // without a reason text.
      {"a directory", ".", "ADIR", 5},
      // Reading a process's own memory at offset 0 fails with EIO.
      {"a device error while reading", "\\proc\\self", "mem", 57},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    test::HeadlessPc pc;
    test::ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "ADIR");
    dir.Write("TAV.CFG", "the old configuration");
    test::SetUpSaveForm(f.signatureDir);
    Form().taglineFileChoice = 2;
    Form().otherTaglineFile = f.fileName;
    const test::SaveOutcome out = test::RunSave();
    EXPECT_EQ(out.kind, test::SaveOutcome::kDosError);
    EXPECT_EQ(out.dosError, f.dosError);
    EXPECT_EQ(dir.Read("TAV.CFG"), "the old configuration");
    EXPECT_EQ(test::DirEntries(dir.path()), (std::vector<std::string>{"ADIR", "TAV.CFG"}));
  }
}

}  // namespace
}  // namespace tav
