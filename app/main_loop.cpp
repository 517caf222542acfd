// The main loop. Each pass polls the keyboard once, hands a step key to the
// routine of the focused row, and otherwise acts on a left-button press by
// where the pointer stands. The navigation keys and Alt-X are key traps and
// run at the dispatch points in between.
#include "app/main_loop.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/quit.h"
#include "app/save_and_quit.h"
#include "fields/fields.h"
#include "form/form_rows.h"
#include "form/form_state.h"
#include "platform/console.h"
#include "platform/machine.h"

namespace tav {
namespace {

// keyPressed as the poll gives it: one character, or code 0 and a scan code.
const std::string kEsc = "\x1b";
const std::string kAltX = std::string(1, '\0') + '\x2d';
const std::string kShiftTab = std::string(1, '\0') + '\x0f';
const std::string kBackspace = "\x08";
const std::string kTab = "\t";
const std::string kEnter = "\r";
const std::string kSpace = " ";

bool IsBackKey(const std::string& k) { return k == kBackspace || k == kShiftTab; }
bool IsForwardKey(const std::string& k) { return k == kEnter || k == kSpace || k == kTab; }

// --- the hit tests

// A test passes when the left button was pressed, mouseRow equals `row` and
// `above` < mouseCol < `below` (cells counted from 0).
struct HitTest {
  Int16 row;
  Int16 above;
  Int16 below;
  std::function<void()> action;
};

// The cells of screen row `row` from column `first` to column `last`.
HitTest Cells(int row, int first, int last, std::function<void()> action) {
  return {static_cast<Int16>(row - 1), static_cast<Int16>(first - 2), static_cast<Int16>(last),
          std::move(action)};
}

int LastCol(const FormOption& option) { return option.col + static_cast<int>(std::strlen(option.text)) - 1; }

// Gives the focus to `row` by moving it up from the row below (row 22 from
// row 10, which FocusUp wraps, or passes over while the style is None).
std::function<void()> FocusFromBelow(int row) {
  const int below = row == kLastFieldRow ? kFirstFieldRow : row + kRowStep;
  return [below] {
    Form().focusRow = below;
    FocusUp();
  };
}

// For each choice row, all made in this order with the same position and
// count (a click can pass two of them, and then both actions run): the whole
// row gives it the focus, an option is chosen, the label steps it.
std::vector<HitTest> MakeIndependentTests() {
  std::vector<HitTest> tests;
  for (const FormRow& r : FormRows()) {
    if (r.choice == nullptr) continue;
    const Routine routine = RoutineOf(r.routine);
    tests.push_back(Cells(r.row, r.labelCol, LastCol(r.options.back()), FocusFromBelow(r.row)));
    for (std::size_t i = 0; i < r.options.size(); ++i) {
      const int value = static_cast<int>(i) + 1;
      tests.push_back(Cells(r.row, r.options[i].col, LastCol(r.options[i]), [&r, value, routine] {
        Form().*r.choice = value;
        routine();
      }));
    }
    tests.push_back(Cells(r.row, r.labelCol, kLabelEndCol, [routine] {
      Form().stepForward = 1;
      routine();
    }));
  }
  return tests;
}

// A typed row from its label to the right edge; the pointer's last pixels
// round to cell 80, past the screen's last column.
constexpr int kPastRightEdge = 81;

std::function<void()> OpenEntry(int row) {
  return [row] {
    FocusFromBelow(row)();
    RoutineOfRow(row)();
  };
}

// One chain: the first of these that passes is the only one acted on.
// The typed rows top down, then the footer's two buttons.
std::vector<HitTest> MakeChainTests() {
  std::vector<HitTest> tests;
  for (const FormRow& r : FormRows())
    if (r.choice == nullptr) tests.push_back(Cells(r.row, r.labelCol, kPastRightEdge, OpenEntry(r.row)));
  tests.push_back(Cells(kFooterRow, kSaveButtonFirstCol, kSaveButtonLastCol, SaveAndQuit));
  tests.push_back(Cells(kFooterRow, kQuitButtonFirstCol, kQuitButtonLastCol, [] { QuitWithoutSaving(); }));
  return tests;
}

const std::vector<HitTest>& IndependentTests() {
  static const std::vector<HitTest> tests = MakeIndependentTests();
  return tests;
}
const std::vector<HitTest>& ChainTests() {
  static const std::vector<HitTest> tests = MakeChainTests();
  return tests;
}

bool Passes(const HitTest& t) {
  const FormState& f = Form();
  return f.leftPresses != 0 && f.mouseRow == t.row && t.above < f.mouseCol && f.mouseCol < t.below;
}

void RunHitTests() {
  // The console's traps may run between two tests; each test reads the
  // position and count as they are then.
  for (const HitTest& t : IndependentTests()) {
    if (Passes(t)) t.action();
    Con().Dispatch();
  }
  for (const HitTest& t : ChainTests()) {
    if (Passes(t)) {
      t.action();
      return;
    }
    Con().Dispatch();
  }
}

// Pixels to the nearest cell: the driver reports multiples of 8 in text mode.
Int16 NearestCell(Int16 pixels) { return static_cast<Int16>(std::nearbyint(pixels / 8.0)); }

// Looks at the mouse and acts on a press. True when a button was pressed.
bool MouseStep() {
  FormState& f = Form();
  if (f.mouseButtons != 0) MouseGetPos(f.mouseCol, f.mouseRow);
  f.mouseCol = NearestCell(f.mouseCol);
  f.mouseRow = NearestCell(f.mouseRow);
  if (f.mouseButtons != 0) MousePressCounts(f.leftPresses, f.rightPresses);
  const bool pressed = f.leftPresses != 0 || f.rightPresses != 0;
  if (f.mouseButtons != 0 && pressed) MouseHide();
  RunHitTests();
  return pressed;
}

// One pass of the loop. True when it found nothing to do: no key and no press.
bool RunPass() {
  FormState& f = Form();
  Console& con = Con();

  SetRoleColor(ColorRole::kLoopPass);
  con.Locate(std::nullopt, std::nullopt, 0);

  f.keyPressed = con.PollKey();
  if (!f.keyPressed.empty() && f.mouseButtons != 0) MouseHide();

  // An Alt-X that the console handed to the poll instead of to its trap.
  if (f.keyPressed == kAltX) SaveAndQuit();

  if (IsBackKey(f.keyPressed)) f.stepBack = 1;
  if (IsForwardKey(f.keyPressed)) f.stepForward = 1;

  bool pressed = false;
  if (IsBackKey(f.keyPressed) || IsForwardKey(f.keyPressed)) {
    if (const Routine routine = RoutineOfRow(f.focusRow)) routine();
  } else {
    pressed = MouseStep();
  }

  // Presses made while the pass was busy are dropped.
  if (f.mouseButtons != 0) {
    Int16 left = 0, right = 0;
    MousePressCounts(left, right);
  }
  f.leftPresses = 0;
  f.rightPresses = 0;
  if (f.mouseButtons != 0) MouseShow();

  // The hidden cursor rests on the focused label, for screen readers.
  const FormRow* focused = FormRowAt(f.focusRow);
  con.SetFocusCell(focused != nullptr ? focused->row : 0, focused != nullptr ? focused->labelCol : 0);

  return f.keyPressed.empty() && !pressed;
}

// Whether the next pass would change nothing visible before it finds no
// input: the cursor is hidden and the pointer shown again. A trap routine
// that ran inside this pass's poll (a text entry opened by Left or Right)
// can leave the cursor visible, and the routines hide the pointer, which
// every pass shows once; the passes that put these right follow at once.
bool Settled() { return !Con().cursorVisible() && (Form().mouseButtons == 0 || Con().mouse().visible()); }

}  // namespace

void MainLoop() {
  while (Form().keyPressed != kEsc) {
    // An idle pass waits for input instead of spinning, so that an idle
    // program uses no processor time.
    if (RunPass() && Settled()) Con().IdleWait();
  }
  QuitWithoutSaving();
}

}  // namespace tav
