// The save sequence on the headless console: the messages on row 8, the
// closing screen, the date stamp and the ways it is reached.
#include "app/save_and_quit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "dos/dos_files.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "save_test_helpers.h"
#include "support/harness.h"

namespace tav {
namespace {

constexpr std::uint8_t kForm = MakeAttr(15, 3);  // the form's background colours

// A screen seen at a dispatch point, and what else held at that moment.
struct Shot {
  Screen screen;
  bool tavCfgExisted = false;
};

// Records the screen at every dispatch point where `when` holds; keeps the
// first and the last.
struct Recorder {
  std::optional<Shot> first, last;
  Recorder(test::HeadlessPc& pc, std::function<bool(const Console&)> when) {
    pc.backend.When(
        [this, when](const Console& c) {
          if (when(c)) {
            Shot shot{c.screen(), std::filesystem::exists("TAV.CFG")};
            if (!first) first = shot;
            last = shot;
          }
          return false;  // stays armed
        },
        {});
  }
};

std::string TextAt(const Screen& s, int row, int col, int len) {
  return s.RowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(len));
}

bool AttrsAre(const Screen& s, int row, int fromCol, int toCol, std::uint8_t attr) {
  for (int c = fromCol; c <= toCol; ++c)
    if (s.at(row, c).attr != attr) return false;
  return true;
}

// The form as start-up leaves it: in the colour scheme the screen in 15 on 3.
void PaintForm(test::HeadlessPc& pc, bool colorScheme) {
  pc.console.SetColor(colorScheme ? 15 : 7, colorScheme ? 3 : 0);
  pc.console.ClearScreen();
  Form().colorScreen = colorScheme ? 1 : 0;
}

const char kRefusal[] = "You must specify the Signature directory!  Press a key...";

TEST(SaveAndQuit, AnEmptySignatureDirectoryIsRefusedOnRow8AndTheFormGoesOn) {
  for (const bool colorScheme : {true, false}) {
    SCOPED_TRACE(colorScheme ? "colour scheme" : "monochrome scheme");
    test::HeadlessPc pc(colorScheme);
    test::ScratchDir dir;
    test::SetUpSaveForm("");
    PaintForm(pc, colorScheme);
    Recorder shown(pc, [](const Console& c) { return c.screen().at(8, 11).ch == 'Y'; });
    pc.backend.Char('q');
    const test::SaveOutcome out = test::RunSave();

    EXPECT_EQ(out.kind, test::SaveOutcome::kReturned);
    EXPECT_EQ(pc.backend.beeps(), 1);
    ASSERT_TRUE(shown.last);
    const Screen& s = shown.last->screen;
    const std::uint8_t message = colorScheme ? MakeAttr(31, 3) : MakeAttr(7, 0);
    EXPECT_EQ(TextAt(s, 8, 2, 9), std::string(9, ' '));
    EXPECT_EQ(TextAt(s, 8, 11, 57), kRefusal);
    EXPECT_TRUE(AttrsAre(s, 8, 2, 67, message));
    EXPECT_EQ(TextAt(s, 8, 68, 13), std::string(13, ' '));
    // The key was waited for and taken; row 8 is blank again in the colours
    // of its first cell; the colours stay as the message set them.
    EXPECT_EQ(pc.console.queuedKeys(), 0u);
    EXPECT_EQ(pc.Row(8), "");
    EXPECT_TRUE(AttrsAre(pc.screen(), 8, 1, 80, colorScheme ? kForm : MakeAttr(7, 0)));
    EXPECT_EQ(pc.console.cursorRow(), 8);
    EXPECT_EQ(pc.console.cursorCol(), 1);
    EXPECT_EQ(pc.console.attr(), message);
    EXPECT_TRUE(test::DirEntries(dir.path()).empty()) << "nothing written";
  }
}

TEST(SaveAndQuit, AMissingTaglineFileIsWarnedAboutAndAKeyContinuesTheSave) {
  for (const bool colorScheme : {true, false}) {
    SCOPED_TRACE(colorScheme ? "colour scheme" : "monochrome scheme");
    test::HeadlessPc pc(colorScheme);
    test::ScratchDir dir;
    test::SetUpSaveForm(".");
    Form().taglineFileMissing = 1;
    Form().taglineCount = 99;  // left from nothing: the save counts afresh
    PaintForm(pc, colorScheme);
    Recorder warned(pc, [](const Console& c) { return c.screen().at(8, 6).ch == 'W'; });
    pc.backend.Char(' ');
    const test::SaveOutcome out = test::RunSave();

    EXPECT_EQ(out.kind, test::SaveOutcome::kEnded);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(pc.backend.beeps(), 1);
    ASSERT_TRUE(warned.last);
    const Screen& s = warned.last->screen;
    const int bg = colorScheme ? 3 : 0;
    EXPECT_EQ(TextAt(s, 8, 2, 13), "    WARNING: ");
    EXPECT_TRUE(AttrsAre(s, 8, 2, 14, MakeAttr(28, bg)));
    EXPECT_EQ(TextAt(s, 8, 15, 61), "The tagline file you specified was not found.  Press a key...");
    EXPECT_TRUE(AttrsAre(s, 8, 15, 75, MakeAttr(15, bg)));
    EXPECT_FALSE(warned.last->tavCfgExisted);
    EXPECT_EQ(dir.Read("TAV.CFG").substr(dir.Read("TAV.CFG").size() - 5), " 0 \r\n");
  }
}

// Both messages wait for a key: with none to come, the save goes no further.
TEST(SaveAndQuit, TheRefusalAndTheWarningWaitForAKey) {
  for (const bool missingFile : {false, true}) {
    test::HeadlessPc pc;
    test::ScratchDir dir;
    test::SetUpSaveForm(missingFile ? "." : "");
    Form().taglineFileMissing = missingFile ? 1 : 0;
    EXPECT_EQ(test::RunSave().kind, test::SaveOutcome::kInputExhausted);
    EXPECT_TRUE(test::DirEntries(dir.path()).empty());
  }
}

TEST(SaveAndQuit, StyleNoneNeitherCountsNorWarns) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetUpSaveForm(".\\NOWHERE");  // the tagline file does not exist
  Form().styleChoice = 4;
  Form().taglineFileMissing = 1;
  PaintForm(pc, true);
  Recorder row8(pc, [](const Console& c) { return c.screen().RowText(8) != std::string(80, ' '); });
  const test::SaveOutcome out = test::RunSave();
  EXPECT_EQ(out.kind, test::SaveOutcome::kEnded);
  EXPECT_EQ(pc.backend.beeps(), 0);
  ASSERT_TRUE(row8.first);
  EXPECT_EQ(TextAt(row8.first->screen, 8, 30, 23), "Saving configuration...") << "no warning first";
  const std::string cfg = dir.Read("TAV.CFG");
  EXPECT_EQ(cfg.substr(4, 3), "\xCD\r\n");
  EXPECT_EQ(cfg.substr(cfg.size() - 5), " 0 \r\n");
}

TEST(SaveAndQuit, CountsThenSaysItSavesOnRow8) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetUpSaveForm(".");
  dir.Write("TAGLINES.MR", "first\r\n;note\r\nsecond\r\n\r\n");
  PaintForm(pc, true);
  Recorder counting(pc, [](const Console& c) { return c.screen().at(8, 27).ch == 'C'; });
  Recorder saving(pc, [](const Console& c) { return c.screen().at(8, 30).ch == 'S'; });
  const test::SaveOutcome out = test::RunSave();
  EXPECT_EQ(out.kind, test::SaveOutcome::kEnded);

  ASSERT_TRUE(counting.last);
  const Screen& c = counting.last->screen;
  EXPECT_EQ(TextAt(c, 8, 1, 26), std::string(26, ' '));
  EXPECT_EQ(TextAt(c, 8, 27, 20), "Counting taglines...");
  EXPECT_EQ(TextAt(c, 8, 47, 4), " 3  ");
  EXPECT_TRUE(AttrsAre(c, 8, 27, 49, kForm));

  ASSERT_TRUE(saving.first);
  const Screen& s = saving.first->screen;
  EXPECT_EQ(TextAt(s, 8, 1, 29), std::string(29, ' ')) << "row 8 cleared before";
  EXPECT_EQ(TextAt(s, 8, 30, 23), "Saving configuration...");
  EXPECT_EQ(TextAt(s, 8, 53, 28), std::string(28, ' '));
  EXPECT_TRUE(AttrsAre(s, 8, 1, 80, kForm));
  EXPECT_FALSE(saving.first->tavCfgExisted) << "the message comes before the file";

  const std::string cfg = dir.Read("TAV.CFG");
  EXPECT_EQ(cfg.substr(cfg.size() - 5), " 3 \r\n");
}

TEST(SaveAndQuit, EndsOnTheClosingScreenWithStatus0) {
  for (const int buttons : {0, 2}) {
    SCOPED_TRACE(buttons ? "with a mouse" : "without a mouse");
    test::HeadlessPc pc(true, buttons);
    test::ScratchDir dir;
    test::SetUpSaveForm(".");
    Form().styleChoice = 4;
    PaintForm(pc, true);
    MouseReset(Form().mouseButtons);
    if (buttons) {
      MouseSetPos(639, 199);
      MouseShow();
    }
    const long mouseCalls = pc.console.mouse().calls();
    pc.console.Locate(std::nullopt, std::nullopt, 0);
    const test::SaveOutcome out = test::RunSave();

    EXPECT_EQ(out.kind, test::SaveOutcome::kEnded);
    EXPECT_EQ(out.status, 0);
    const char* rows[] = {
        kProgramTitle, kNoticeLine1, kNoticeLine2, "", "Your configuration has been saved.", ""};
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(pc.Row(r), rows[r - 1]) << "row " << r;
    for (int r = 7; r <= 25; ++r) EXPECT_EQ(pc.Row(r), "") << "row " << r;
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(AttrsAre(pc.screen(), r, 1, 80, 0x07)) << "row " << r;
    EXPECT_EQ(pc.console.cursorRow(), 7);
    EXPECT_EQ(pc.console.cursorCol(), 1);
    EXPECT_FALSE(pc.console.cursorVisible()) << "visibility unchanged";
    if (buttons) {
      EXPECT_FALSE(pc.console.mouse().visible());
      EXPECT_EQ(pc.console.mouse().x(), 0);
      EXPECT_EQ(pc.console.mouse().y(), 0);
    } else {
      EXPECT_EQ(pc.console.mouse().calls(), mouseCalls) << "no mouse call without a mouse";
    }
  }
}

// TAV.CFG keeps the date it had at start-up and takes the current hour and
// minute, second 0.
TEST(SaveAndQuit, TheSavedFileKeepsItsOldDateWithTheCurrentTime) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetUpSaveForm(".");
  Form().styleChoice = 4;
  const auto path = dir.Write("TAV.CFG", "old");
  test::SetLocalMtime(path, 1993, 9, 5, 10, 11, 12);
  FormState& f = Form();
  GetFileDate("TAV.CFG", f.configMonth, f.configDay, f.configYear);
  ASSERT_EQ(f.configMonth, 9);

  auto clock = [] {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::pair{tm.tm_hour, tm.tm_min};
  };
  const auto before = clock();
  const test::SaveOutcome out = test::RunSave();
  const auto after = clock();
  EXPECT_EQ(out.kind, test::SaveOutcome::kEnded);

  const auto stamp = test::LocalMtime(path);
  EXPECT_EQ(stamp[0], 1993);
  EXPECT_EQ(stamp[1], 9);
  EXPECT_EQ(stamp[2], 5);
  const std::pair<int, int> hm{stamp[3], stamp[4]};
  EXPECT_TRUE(hm == before || hm == after) << hm.first << ":" << hm.second;
  EXPECT_EQ(stamp[5], 0);
}

TEST(SaveAndQuit, WithoutAnOldFileTheNewOneKeepsItsCreationTime) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetUpSaveForm(".");
  Form().styleChoice = 4;
  ASSERT_EQ(Form().configMonth, -1);
  // The kernel stamps a file from its coarse clock, or from the fine one
  // when the file's times are being watched: the stamp lies between the
  // coarse clock before the save and the fine clock after it (time() reads
  // the coarse one, which may still be in the last second).
  auto seconds = [](clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec;
  };
  const std::time_t before = seconds(CLOCK_REALTIME_COARSE);
  const test::SaveOutcome out = test::RunSave();
  const std::time_t after = seconds(CLOCK_REALTIME);
  EXPECT_EQ(out.kind, test::SaveOutcome::kEnded);
  struct stat st;
  ASSERT_EQ(::stat("TAV.CFG", &st), 0);
  EXPECT_GE(st.st_mtime, before);
  EXPECT_LE(st.st_mtime, after);
}

// Start-up binds Alt-X (user key 19: Alt, scan code 45) to the save.
TEST(SaveAndQuit, RunsAsTheAltXTrapRoutine) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetUpSaveForm(".");
  dir.Write("TAGLINES.MR", "one\r\ntwo\r\n");
  pc.console.DefineUserKey(19, 8, 45);
  pc.console.BindTrap(19, SaveAndQuit);
  pc.console.EnableTrap(19);
  pc.backend.AltX();
  int status = -1;
  try {
    pc.console.PollKey();
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  const std::string cfg = dir.Read("TAV.CFG");
  EXPECT_EQ(cfg.substr(cfg.size() - 5), " 2 \r\n");
  EXPECT_EQ(pc.Row(5), "Your configuration has been saved.");
}

}  // namespace
}  // namespace tav
