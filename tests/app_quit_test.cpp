// The ways out without saving: ESC, the ESC half of the footer, and every
// run-time failure through the error trap, each ending on the not-saved
// screen: exit status 0 when the user leaves, 1 after a failure.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "app_harness.h"
#include "form/form_state.h"
#include "platform/errors.h"
#include "platform/keys.h"

namespace tav {
namespace {

using test::HeadlessPc;
using test::InMainLoop;
using test::RunApp;
using test::ScratchDir;

constexpr std::uint8_t kGrey = 0x07;      // 7 on 0
constexpr std::uint8_t kBlinking = 0x8F;  // 31 on 0

// Row 5 as printed: the text and the blanks after it.
std::string Row5(const std::string& reason) {
  std::string row = "Configuration not saved - " + reason;
  row.resize(80, ' ');
  return row;
}

struct WayOut {
  const char* name;
  std::function<void(ScriptedBackend&)> script;
  std::string reason;  // what follows "saved - " on row 5
  int cursorRow;       // where the cursor is left, column 1
  int status;          // the exit status
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class AppNotSavedScreen : public ::testing::TestWithParam<WayOut> {};

TEST_P(AppNotSavedScreen, ReportsWhyAndEndsWithItsStatus) {
  const WayOut& w = GetParam();
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  w.script(pc.backend);
  ASSERT_EQ(RunApp(), w.status);

  EXPECT_EQ(pc.Row(1), "TavCfg 3.0");
  EXPECT_EQ(pc.Row(2), kNoticeLine1);
  EXPECT_EQ(pc.Row(3), kNoticeLine2);
  EXPECT_EQ(pc.Row(4), "");
  EXPECT_EQ(pc.Text(5), Row5(w.reason));
  for (int row = 6; row <= 25; ++row) EXPECT_EQ(pc.Row(row), "") << "row " << row;
  // Only "not " blinks; everything else is light grey on black.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const bool notWord = row == 5 && col >= 15 && col <= 18;
      ASSERT_EQ(pc.Attr(row, col), notWord ? kBlinking : kGrey) << row << "," << col;
    }
  }
  EXPECT_EQ(pc.console.cursorRow(), w.cursorRow);
  EXPECT_EQ(pc.console.cursorCol(), 1);
  const MouseDriver& m = pc.console.mouse();
  EXPECT_EQ(m.x(), 0);
  EXPECT_EQ(m.y(), 0);
  EXPECT_FALSE(m.visible());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "TAV.CFG")) << "nothing is written";
}

// A condition for the script that, the first time `when` holds at a
// dispatch point, fails as a file operation would.
ScriptedBackend::Condition FailOnce(int number, std::function<bool(const Console&)> when) {
  return [number, when, failed = false](const Console& c) mutable -> bool {
    if (!failed && when(c)) {
      failed = true;
      throw DosError(number, "injected");
    }
    return false;
  };
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, AppNotSavedScreen,
    ::testing::Values(
        WayOut{"Esc", [](ScriptedBackend& b) { b.Char('\x1b'); }, "aborted by user.", 7, 0},
        WayOut{"EscAfterWork", [](ScriptedBackend& b) { b.Ext(scan::kDown).Char('\r').Char('\x1b'); },
               "aborted by user.", 7, 0},
        WayOut{"FooterColumn32", [](ScriptedBackend& b) { b.Click(25, 32); }, "aborted by user.", 7, 0},
        WayOut{"FooterColumn59", [](ScriptedBackend& b) { b.Click(25, 59); }, "aborted by user.", 7, 0},
        WayOut{"DiskFullInTheLoop", [](ScriptedBackend& b) { b.When(FailOnce(61, InMainLoop), {}); },
               "disk full.", 7, 1},
        WayOut{"UnknownNumberInTheLoop", [](ScriptedBackend& b) { b.When(FailOnce(2, InMainLoop), {}); }, "",
               6, 1},
        // A failure inside a trap routine, while it repaints the labels.
        WayOut{
            "MediaErrorInAFocusKey",
            [](ScriptedBackend& b) {
              b.Ext(scan::kDown).When(FailOnce(72, [](const Console&) { return Form().focusRow == 12; }), {});
            },
            "disk media error.", 7, 1},
        // Before the form is drawn: the trap is armed first of all.
        WayOut{"WriteProtectedAtStartUp",
               [](ScriptedBackend& b) { b.When(FailOnce(70, [](const Console&) { return true; }), {}); },
               "disk is write protected.", 7, 1},
        WayOut{"OutOfMemory",
               [](ScriptedBackend& b) {
                 b.When(
                     [failed = false](const Console& c) mutable -> bool {
                       if (!failed && InMainLoop(c)) {
                         failed = true;
                         throw std::bad_alloc();
                       }
                       return false;
                     },
                     {});
               },
               "out of memory.", 7, 1},
        // A failure that carries no number is still a failure, not the
        // user's choice to leave.
        WayOut{"FailureWithoutNumber", [](ScriptedBackend& b) { b.When(FailOnce(0, InMainLoop), {}); }, "", 6,
               1}),
    [](const auto& param) { return std::string(param.param.name); });

// Every number of the reason table, and its neighbours that have no text.
TEST(AppQuit, ReasonTable) {
  const std::pair<int, std::string> reasons[] = {
      {7, "out of memory."},
      {57, "device I/O error."},
      {61, "disk full."},
      {67, "too many files in the root directory."},
      {70, "disk is write protected."},
      {71, "disk is not ready."},
      {72, "disk media error."},
      {1, ""},
      {5, ""},
      {56, ""},
      {62, ""},
      {73, ""},
      {255, ""},
  };
  for (const auto& [number, text] : reasons) {
    ScratchDir dir;
    HeadlessPc pc(true, 0);
    pc.backend.When(FailOnce(number, InMainLoop), {});
    ASSERT_EQ(RunApp(), 1) << "error " << number;
    EXPECT_EQ(pc.Text(5), Row5(text)) << "error " << number;
    EXPECT_EQ(pc.console.cursorRow(), text.empty() ? 6 : 7) << "error " << number;
    EXPECT_EQ(pc.console.mouse().calls(), 1) << "without a mouse only the reset is called";
  }
}

// Columns 31 and 60 to 80 of the footer, and row 24 above it, are not the
// ESC button.
TEST(AppQuit, ClicksBesideTheEscButtonDoNothing) {
  for (auto [row, col] : {std::pair{25, 31}, {25, 60}, {25, 80}, {24, 40}, {25, 1}}) {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    pc.backend.Click(row, col);
    EXPECT_EQ(RunApp(), std::nullopt) << row << "," << col;
    EXPECT_EQ(pc.Text(25, 32, 4), " ESC") << "the form is still there";
  }
}

// ESC typed in a text entry ends the entry only; the ESC that reaches the
// main loop leaves the program.
TEST(AppQuit, EscInATextEntryOnlyEndsTheEntry) {
  ScratchDir dir;
  HeadlessPc pc(true, 0);
  pc.backend.Ext(scan::kEnd).Char('\r').Text("abc").Char('\x1b');
  ASSERT_EQ(RunApp(), std::nullopt);
  EXPECT_EQ(Form().workDir, "abc");
  EXPECT_EQ(pc.Text(20, 23, 3), "ABC");
  EXPECT_EQ(pc.Text(25, 32, 4), " ESC") << "the form is still there";
}

// Keys that arrive while the report is drawn run nothing: the report stays
// as it is, whichever way the program leaves.
TEST(AppQuit, NoTrapRunsOnTheReport) {
  const PcKey keys[] = {PcKey::Extended(scan::kDown), PcKey::Extended(scan::kLeft),
                        PcKey::Extended(scan::kHome), PcKey::Extended(scan::kAltX, shift::kAlt)};
  for (bool failure : {false, true}) {
    for (const PcKey& key : keys) {
      ScratchDir dir;
      HeadlessPc pc(true, 2);
      if (failure) {
        pc.backend.When(FailOnce(61, InMainLoop), {});
      } else {
        pc.backend.Char('\x1b');
      }
      pc.backend.When([](const Console& c) { return c.screen().RowText(1).starts_with("TavCfg 3.0"); },
                      {key});
      ASSERT_EQ(RunApp(), failure ? 1 : 0);
      EXPECT_EQ(pc.Text(5), Row5(failure ? "disk full." : "aborted by user."));
      for (int row = 6; row <= 25; ++row) EXPECT_EQ(pc.Row(row), "") << "row " << row;
      EXPECT_EQ(pc.console.cursorRow(), 7);
      EXPECT_EQ(pc.backend.beeps(), 0);
    }
  }
}

}  // namespace
}  // namespace tav
