// Start-up and the first paint of the form, driven through the whole program
// on the headless console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "form/form_state.h"
#include "form/traps.h"
#include "platform/keys.h"

namespace tav {
namespace {

using test::GoldenScreen;
using test::HeadlessPc;
using test::RunApp;
using test::ScratchDir;

constexpr std::uint8_t kHighlight = 0x70;

struct Scheme {
  const char* name;
  bool color;
  int mouseButtons;
  const char* golden;
};

class AppStartScreen : public ::testing::TestWithParam<Scheme> {};

// The form as the main loop first shows it: every field on its start value,
// the focus on the Offline reader row, the reader's own tagline file blinking
// because it is not in the root directory.
TEST_P(AppStartScreen, MatchesGoldenScreenAndStartValues) {
  if (test::RootHasReaderFile()) GTEST_SKIP() << "a TAGLINES.MR in / changes its highlight";
  const Scheme& s = GetParam();
  ScratchDir dir;
  HeadlessPc pc(s.color, s.mouseButtons);
  ASSERT_EQ(RunApp(), std::nullopt) << "the program ended by itself";

  const std::string diff = GoldenScreen(s.golden).Compare(pc);
  EXPECT_TRUE(diff.empty()) << diff;

  const FormState& f = Form();
  EXPECT_EQ(f.readerChoice, 1);
  EXPECT_EQ(f.styleChoice, 1);
  EXPECT_EQ(f.tearlineChoice, 1);
  EXPECT_EQ(f.monitorChoice, 1) << "the Monitor field does not follow the adapter";
  EXPECT_EQ(f.taglineFileChoice, 3);
  EXPECT_EQ(f.readerTaglineFile, "TAGLINES.MR");
  EXPECT_EQ(f.signatureDir, "");
  EXPECT_EQ(f.workDir, "");
  EXPECT_EQ(f.otherTaglineFile, "");
  EXPECT_EQ(f.focusRow, 10);
  EXPECT_EQ(f.colorScreen, s.color ? 1 : 0);
  EXPECT_EQ(f.mouseButtons, s.mouseButtons);
  EXPECT_EQ(f.keyPressed, "");
  EXPECT_EQ(f.stepBack, 0);
  EXPECT_EQ(f.stepForward, 0);
  EXPECT_EQ(f.otherShowOnly, 0) << "the pass over Other uses up the reader's request";
  EXPECT_EQ(f.styleShowOnly, 0);
  EXPECT_EQ(f.taglineFileMissing, 1);
  EXPECT_EQ(f.leftPresses, 0);
  EXPECT_EQ(f.rightPresses, 0);
  EXPECT_EQ(f.configMonth, -1) << "no TAV.CFG in the current directory";
  EXPECT_EQ(f.taglineCount, 0u);

  EXPECT_FALSE(pc.console.cursorVisible()) << "the main loop hides the cursor";
  for (int k = trap::kFirst; k <= trap::kLast; ++k) EXPECT_TRUE(pc.console.TrapEnabled(k)) << "trap " << k;
  if (!s.color) {
    EXPECT_EQ(pc.console.attr(), 0x0F) << "each pass sets 15 on 0 in this scheme";
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, AppStartScreen,
                         ::testing::Values(Scheme{"Colour", true, 2, "start_color"},
                                           Scheme{"Monochrome", false, 0, "start_mono"},
                                           Scheme{"ColourWithoutMouse", true, 0, "start_color"},
                                           Scheme{"MonochromeWithMouse", false, 2, "start_mono"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(AppStartUp, ParksThePointerAndShowsItOnceTheScreenWorkIsDone) {
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  ASSERT_EQ(RunApp(), std::nullopt);
  const MouseDriver& m = pc.console.mouse();
  EXPECT_EQ(m.x(), 639);
  EXPECT_EQ(m.y(), 199);
  // The paint hides the pointer many times; the program only waits for
  // input once the passes have shown it again.
  EXPECT_TRUE(m.visible());
  // The parked pointer lies past the last cell: a click there passes no test.
  EXPECT_EQ(Form().mouseCol, 80);
  EXPECT_EQ(Form().mouseRow, 25);
}

// Without a mouse driver the only call is the reset that finds none, however
// the program is used and whichever way it ends.
TEST(AppStartUp, WithoutAMouseNoPointerCallIsMade) {
  ScratchDir dir;
  HeadlessPc pc(true, 0);
  pc.backend.Ext(scan::kDown)
      .Ext(scan::kRight)
      .Char('\r')
      .Click(10, 29)
      .Char('q')
      .Ext(scan::kUp)
      .Ext(scan::kHome)
      .Ext(scan::kEnd)
      .Char('\r')
      .Text("dir")
      .Char('\r')
      .Click(25, 40)
      .Char('\x1b');
  EXPECT_EQ(RunApp(), 0);
  EXPECT_EQ(pc.console.mouse().calls(), 1);
  EXPECT_EQ(Form().mouseCol, 0);
  EXPECT_EQ(Form().mouseRow, 0);
  EXPECT_EQ(Form().readerChoice, 1) << "the click went nowhere";
  EXPECT_EQ(Form().workDir, "dir");
  EXPECT_EQ(pc.Row(5), "Configuration not saved - aborted by user.");
}

// TAV.CFG is only dated, never read: whatever it holds, the form is the same.
TEST(AppStartUp, AnExistingConfigurationOnlyGivesItsDate) {
  ScratchDir dir;
  std::vector<std::string> without;
  {
    HeadlessPc pc(true, 2);
    ASSERT_EQ(RunApp(), std::nullopt);
    for (int row = 1; row <= 25; ++row) without.push_back(pc.Text(row));
    EXPECT_EQ(Form().configMonth, -1);
  }
  // An OLX, Fidonet, no tearline, CGA configuration of an earlier run.
  auto cfg = dir.Write("TAV.CFG",
                       "\xA9\xC1\xC3\xDE\xD9\r\nC:\\SIG\\TAGLINES.OLX\r\n"
                       "C:\\SIG\\TAV.TXT\r\nC:\\WORK\r\n 12 \r\n");
  test::SetLocalMtime(cfg, 1993, 9, 5, 14, 37, 52);
  HeadlessPc pc(true, 2);
  ASSERT_EQ(RunApp(), std::nullopt);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(pc.Text(row), without[static_cast<std::size_t>(row - 1)]) << "row " << row;
    for (int col = 1; col <= 80; ++col) ASSERT_NE(pc.Attr(row, col), 0x07) << row << "," << col;
  }
  const FormState& f = Form();
  EXPECT_EQ(f.readerChoice, 1);
  EXPECT_EQ(f.styleChoice, 1);
  EXPECT_EQ(f.tearlineChoice, 1);
  EXPECT_EQ(f.monitorChoice, 1);
  EXPECT_EQ(f.signatureDir, "");
  EXPECT_EQ(f.workDir, "");
  EXPECT_EQ(f.configMonth, 9);
  EXPECT_EQ(f.configDay, 5);
  EXPECT_EQ(f.configYear, 1993);
  EXPECT_EQ(dir.Read("TAV.CFG").substr(0, 5), "\xA9\xC1\xC3\xDE\xD9") << "the file is left alone";
}

// The traps are live while the form is drawn. A focus key that acts before
// the focus sweep is undone by it; one that acts after it moves the focus,
// and the sweeps still leave every field on its start value.
struct DrawingKey {
  const char* name;
  bool (*when)(const Console&);
  std::uint8_t scanCode;
  int focusRow;
};

class AppKeyDuringDrawForm : public ::testing::TestWithParam<DrawingKey> {};

TEST_P(AppKeyDuringDrawForm, RunsBetweenTwoDrawingSteps) {
  const DrawingKey& k = GetParam();
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  bool arrived = false;
  pc.backend.When(
      [&](const Console& c) {
        if (!k.when(c)) return false;
        arrived = true;
        return true;
      },
      {PcKey::Extended(k.scanCode)});
  ASSERT_EQ(RunApp(), std::nullopt);
  ASSERT_TRUE(arrived);
  const FormState& f = Form();
  EXPECT_EQ(f.focusRow, k.focusRow);
  EXPECT_EQ(f.readerChoice, 1);
  EXPECT_EQ(f.styleChoice, 1);
  EXPECT_EQ(f.tearlineChoice, 1);
  EXPECT_EQ(f.monitorChoice, 1);
  EXPECT_EQ(f.taglineFileChoice, 3);
  EXPECT_EQ(f.stepBack, 0);
  EXPECT_EQ(f.stepForward, 0);
  // Exactly one label is highlighted: the focused one.
  struct Label {
    int row, col;
  };
  const Label labels[] = {{10, 6}, {12, 7}, {14, 12}, {16, 13}, {18, 1}, {20, 6}, {22, 8}};
  for (const Label& l : labels) {
    EXPECT_EQ(pc.Attr(l.row, l.col) == kHighlight, l.row == k.focusRow) << "label of row " << l.row;
  }
}

bool LabelLinesDrawn(const Console& c) {
  return Form().focusRow == 0 && c.screen().RowText(22).find("Tagline file:") != std::string::npos;
}
bool DuringBoxGrowth(const Console&) { return Form().focusRow == 0; }
bool DuringReaderSweep(const Console&) { return Form().readerChoice == 3; }
bool DuringTearlineSweep(const Console&) { return Form().tearlineChoice == 2; }
bool DuringMonitorSweep(const Console&) { return Form().monitorChoice == 2; }

INSTANTIATE_TEST_SUITE_P(
    Keys, AppKeyDuringDrawForm,
    ::testing::Values(DrawingKey{"DownBeforeFocusSweep", LabelLinesDrawn, scan::kDown, 10},
                      DrawingKey{"EndWhileTheBoxGrows", DuringBoxGrowth, scan::kEnd, 10},
                      DrawingKey{"RightBeforeFocusSweep", LabelLinesDrawn, scan::kRight, 10},
                      DrawingKey{"DownDuringReaderSweep", DuringReaderSweep, scan::kDown, 12},
                      DrawingKey{"UpDuringTearlineSweep", DuringTearlineSweep, scan::kUp, 22},
                      DrawingKey{"PgDnDuringMonitorSweep", DuringMonitorSweep, scan::kPgDn, 20}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tav
