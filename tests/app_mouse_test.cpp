// The mouse side of the main loop: the hit tests with their bounds and
// order, the press counts, and the pointer.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "form/form_state.h"
#include "platform/keys.h"
#include "support/hit_table.h"

namespace tav {
namespace {

using test::HeadlessPc;
using test::RunApp;
using test::ScratchDir;
using Event = ScriptedBackend::Event;
using test::Click;
using test::ClickName;
using test::kClicks;
using test::Values;

Values Now(bool ended) {
  const FormState& f = Form();
  return {f.readerChoice,      f.styleChoice,       f.tearlineChoice, f.monitorChoice,
          f.taglineFileChoice, f.readerTaglineFile, f.signatureDir,   f.workDir,
          f.otherTaglineFile,  f.focusRow,          f.otherShowOnly,  ended};
}

// Every click is made with the focus on the Work directory row (End), so a
// click that gives a row the focus shows, and from two sets of values, so
// that every option is a change from one of them.
struct Baseline {
  const char* name;
  std::function<void(ScriptedBackend&)> keys;
  Values values;
};
const Baseline kBaselines[] = {
    {"StartValues",
     [](ScriptedBackend& b) { b.Ext(scan::kEnd); },
     {1, 1, 1, 1, 3, "TAGLINES.MR", "", "", "", 20, 0, false}},
    // Blue Wave style, no tearline, Monochrome, and Other named "x".
    {"OtherValues",
     [](ScriptedBackend& b) {
       b.Ext(scan::kDown).Ext(scan::kRight).Ext(scan::kDown).Ext(scan::kRight);
       b.Ext(scan::kDown).Ext(scan::kLeft).Ext(scan::kDown).Ext(scan::kDown).Ext(scan::kDown);
       b.Ext(scan::kLeft).Text("x\r").Ext(scan::kEnd);
     },
     {1, 2, 2, 3, 2, "TAGLINES.MR", "", "", "x", 20, 0, false}},
};

class AppHitTests : public ::testing::TestWithParam<std::tuple<int, Click>> {};

TEST_P(AppHitTests, LeftClick) {
  const Baseline& base = kBaselines[std::get<0>(GetParam())];
  const Click& c = std::get<1>(GetParam());
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  base.keys(pc.backend);
  pc.backend.Click(c.row, c.col).Text(c.typed);
  const bool ended = RunApp().has_value();
  Values want = base.values;
  if (c.effect) c.effect(want);
  EXPECT_EQ(Now(ended), want);
}

// The right button takes part in no test: it only hides the pointer until
// the end of the pass.
TEST_P(AppHitTests, RightClickDoesNothing) {
  const Baseline& base = kBaselines[std::get<0>(GetParam())];
  const Click& c = std::get<1>(GetParam());
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  base.keys(pc.backend);
  pc.backend.Click(c.row, c.col, 1);
  EXPECT_EQ(RunApp(), std::nullopt);
  EXPECT_EQ(Now(false), base.values);
  EXPECT_TRUE(pc.console.mouse().visible());
}

INSTANTIATE_TEST_SUITE_P(Cells, AppHitTests,
                         ::testing::Combine(::testing::Range(0, 2), ::testing::ValuesIn(kClicks)),
                         [](const auto& param) {
                           return std::string(kBaselines[std::get<0>(param.param)].name) +
                                  ClickName(std::get<1>(param.param));
                         });

// A click on an option passes the row test and the option test: the focus
// moves first, then the option is chosen, and the row is repainted so.
TEST(AppMouse, AClickThatPassesTwoTestsRunsBothInOrder) {
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  std::vector<int> focusWhenChosen;
  pc.backend.Ext(scan::kEnd)
      .Click(12, 45)
      .When(
          [&](const Console& c) {
            if (test::InMainLoop(c) && Form().styleChoice == 3 && focusWhenChosen.empty()) {
              focusWhenChosen.push_back(Form().focusRow);
            }
            return false;
          },
          {});
  ASSERT_EQ(RunApp(), std::nullopt);
  EXPECT_EQ(Form().focusRow, 12);
  EXPECT_EQ(Form().styleChoice, 3);
  ASSERT_EQ(focusWhenChosen.size(), 1u);
  EXPECT_EQ(focusWhenChosen[0], 12) << "the focus moved before the option was chosen";
  EXPECT_EQ(pc.Attr(12, 7), 0x70) << "the label is focused";
  EXPECT_EQ(pc.Text(12, 42, 9), " Fidonet ");
  EXPECT_EQ(pc.Attr(12, 42), 0x70);
  EXPECT_EQ(pc.Attr(12, 23), 0x3F) << "Normal is no longer chosen";
}

// While the style is None row 22 is hidden: a click there gives the focus to
// the Work directory row, and the choice it sets shows once the row is back.
TEST(AppMouse, ClickOnTheHiddenTaglineRow) {
  {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    pc.backend.Click(12, 51).Click(22, 25);
    ASSERT_EQ(RunApp(), std::nullopt);
    EXPECT_EQ(Form().focusRow, 20);
    EXPECT_EQ(Form().taglineFileChoice, 1);
    EXPECT_EQ(pc.Row(22), "");
    EXPECT_EQ(pc.Attr(20, 6), 0x70);
  }
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  pc.backend.Click(12, 51).Click(22, 25).Click(12, 25);
  ASSERT_EQ(RunApp(), std::nullopt);
  EXPECT_EQ(Form().focusRow, 12);
  EXPECT_EQ(Form().taglineFileChoice, 1);
  EXPECT_EQ(pc.Text(22, 23, 14), " TAGLINES.TAV ");
  EXPECT_EQ(pc.Attr(22, 23) & 0x70, 0x70) << "shown as the chosen option";
}

Event Move(int row, int col) { return ScriptedBackend::MouseMove{(col - 1) * 8, (row - 1) * 8}; }
Event Down(int button = 0) { return ScriptedBackend::MouseButton{button, true}; }
Event Up(int button = 0) { return ScriptedBackend::MouseButton{button, false}; }

// Several presses between two passes count as one click, and the click acts
// where the pointer is when the pass looks, not where it was pressed.
TEST(AppMouse, PressCountAndPosition) {
  {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    pc.backend.Add({Move(10, 6), Down(), Up(), Down(), Up(), Down(), Up()});
    ASSERT_EQ(RunApp(), std::nullopt);
    EXPECT_EQ(Form().readerChoice, 2) << "three presses, one step";
  }
  {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    pc.backend.Add({Move(10, 29), Down(), Up(), Move(10, 45)});
    ASSERT_EQ(RunApp(), std::nullopt);
    EXPECT_EQ(Form().readerChoice, 4) << "pressed on OLX, read on Blue Wave";
  }
}

// Presses made while a pass is busy are dropped at its end.
TEST(AppMouse, PressesDuringAPassAreDropped) {
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  bool pressed = false;
  pc.backend.Char('\r').When(
      [&](const Console&) {
        if (Form().readerChoice != 2 || pressed) return false;
        pressed = true;
        return true;
      },
      {Move(10, 62), Down(), Up()});
  ASSERT_EQ(RunApp(), std::nullopt);
  ASSERT_TRUE(pressed);
  EXPECT_EQ(Form().readerChoice, 2) << "the click on Other made during the step was dropped";
  EXPECT_EQ(Form().leftPresses, 0);
}

// The routines hide the pointer; the passes show it again. After the work of
// a click or a key is done and the loop is idle, the pointer is visible.
TEST(AppMouse, PointerComesBackAfterEachAction) {
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  pc.backend.Click(10, 29).Ext(scan::kDown).Ext(scan::kUp).Char(' ').Click(14, 28, 1);
  ASSERT_EQ(RunApp(), std::nullopt);
  EXPECT_TRUE(pc.console.mouse().visible());
  EXPECT_EQ(pc.console.mouse().visibility(), 0);
  EXPECT_EQ(Form().readerChoice, 3);
}

// A right click ends the Signature directory entry (the press counts are read
// before each key), and nothing else: the Work directory entry goes on.
TEST(AppMouse, RightClickEndsOnlyTheSignatureDirectoryEntry) {
  {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    pc.backend.Click(18, 30).Text("ab").Click(18, 50, 1).Text("cd");
    ASSERT_EQ(RunApp(), std::nullopt);
    EXPECT_EQ(Form().signatureDir, "abc") << "the press ends the entry after the next key";
    EXPECT_EQ(pc.Text(18, 23, 4), "ABC ");
    EXPECT_FALSE(pc.console.cursorVisible()) << "back in the main loop";
  }
  {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    pc.backend.Click(20, 30).Text("ab").Click(20, 50, 1).Text("cd").Char('\r');
    ASSERT_EQ(RunApp(), std::nullopt);
    EXPECT_EQ(Form().workDir, "abcd");
    EXPECT_EQ(Form().readerChoice, 1);
  }
}

// A key read by the poll and a press seen by the mouse step hide the pointer
// while the pass works on them; the end of the pass shows it again.
TEST(AppMouse, PointerHiddenWhileAPassWorks) {
  struct Case {
    const char* name;
    int row, col;  // where the pointer is
    std::vector<Event> events;
    std::function<bool()> working;  // first holds at a dispatch point inside the pass
  };
  const Case cases[] = {
      {"step key",
       3,
       5,
       {PcKey::Char('\r')},
       [] { return Form().keyPressed == "\r" && Form().readerChoice == 2; }},
      {"letter", 3, 5, {PcKey::Char('q')}, [] { return Form().keyPressed == "q"; }},
      {"right click", 10, 29, {Move(10, 29), Down(1), Up(1)}, [] { return Form().rightPresses != 0; }},
      {"left click beside the fields",
       3,
       5,
       {Move(3, 5), Down(), Up()},
       [] { return Form().leftPresses != 0; }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    std::optional<bool> shownWhileWorking;
    bool settled = false;
    // Passes that find nothing show the pointer again after the first
    // paint; the events come after enough of them.
    for (int i = 0; i < 40; ++i) pc.backend.Move(c.row, c.col);
    pc.backend.Add(c.events);
    pc.backend.When(
        [&](const Console& con) {
          if (!test::InMainLoop(con)) return false;
          if (!c.working()) {
            settled = settled || Con().mouse().visible();
            return false;
          }
          shownWhileWorking = Con().mouse().visible();
          return true;
        },
        {});
    ASSERT_EQ(RunApp(), std::nullopt) << c.name;
    ASSERT_TRUE(shownWhileWorking.has_value()) << c.name;
    ASSERT_TRUE(settled) << c.name << ": the pointer was shown before the pass";
    EXPECT_FALSE(*shownWhileWorking) << c.name;
    EXPECT_TRUE(pc.console.mouse().visible()) << c.name;
  }
}

}  // namespace
}  // namespace tav
