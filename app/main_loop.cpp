// The main loop. Each pass polls the keyboard once, hands a step key to the
// routine of the focused row, and otherwise acts on a left-button press by
// where the pointer stands. The navigation keys and Alt-X are key traps and
// run at the dispatch points in between.
#include "app/main_loop.h"

#include <cmath>
#include <optional>
#include <string>

#include "app/quit.h"
#include "config/save.h"
#include "fields/fields.h"
#include "fields/form_state.h"
#include "platform/console.h"
#include "platform/machine.h"

namespace tav {
namespace {

using Routine = void (*)();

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

// The routine that serves the focused row.
Routine RoutineOfRow(int row) {
  switch (row) {
    case 10: return ReaderField;
    case 12: return StyleField;
    case 14: return TearlineField;
    case 16: return MonitorField;
    case 18: return SignatureDirEntry;
    case 20: return WorkDirEntry;
    case 22: return TaglineFileField;
    default: return nullptr;
  }
}

// --- the actions of the hit tests

// Gives the focus to `row` by moving it up from the row below (row 22 from
// row 10, which FocusUp wraps, or passes over while the style is None).
template <int kRowBelow>
void FocusFromBelow() {
  Form().focusRow = kRowBelow;
  FocusUp();
}

template <int FormState::*kField, int kValue, Routine kRoutine>
void Choose() {
  Form().*kField = kValue;
  kRoutine();
}

template <Routine kRoutine>
void StepForward() {
  Form().stepForward = 1;
  kRoutine();
}

void ClickSignatureDir() {
  FocusFromBelow<20>();
  SignatureDirEntry();
}

void ClickWorkDir() {
  FocusFromBelow<22>();
  WorkDirEntry();
}

void ClickQuit() { QuitWithoutSaving(); }

// A test passes when the left button was pressed, mouseRow equals `row` and
// `above` < mouseCol < `below` (cells counted from 0).
struct HitTest {
  Int16 row;
  Int16 above;
  Int16 below;
  Routine action;
};

// All of these are made, in this order, with the same position and count: a
// click can pass two of them, and then both actions run.
const HitTest kIndependentTests[] = {
    // row 10: Offline reader
    {9, 4, 68, FocusFromBelow<12>},
    {9, 21, 28, Choose<&FormState::readerChoice, 1, ReaderField>},
    {9, 27, 33, Choose<&FormState::readerChoice, 2, ReaderField>},
    {9, 32, 42, Choose<&FormState::readerChoice, 3, ReaderField>},
    {9, 41, 53, Choose<&FormState::readerChoice, 4, ReaderField>},
    {9, 52, 61, Choose<&FormState::readerChoice, 5, ReaderField>},
    {9, 60, 68, Choose<&FormState::readerChoice, 6, ReaderField>},
    {9, 4, 21, StepForward<ReaderField>},
    // row 12: Tagline style
    {11, 5, 56, FocusFromBelow<14>},
    {11, 21, 30, Choose<&FormState::styleChoice, 1, StyleField>},
    {11, 29, 41, Choose<&FormState::styleChoice, 2, StyleField>},
    {11, 40, 50, Choose<&FormState::styleChoice, 3, StyleField>},
    {11, 49, 56, Choose<&FormState::styleChoice, 4, StyleField>},
    {11, 5, 21, StepForward<StyleField>},
    // row 14: Tearline
    {13, 10, 31, FocusFromBelow<16>},
    {13, 21, 27, Choose<&FormState::tearlineChoice, 1, TearlineField>},
    {13, 26, 31, Choose<&FormState::tearlineChoice, 2, TearlineField>},
    {13, 10, 21, StepForward<TearlineField>},
    // row 16: Monitor
    {15, 11, 48, FocusFromBelow<18>},
    {15, 21, 31, Choose<&FormState::monitorChoice, 1, MonitorField>},
    {15, 30, 36, Choose<&FormState::monitorChoice, 2, MonitorField>},
    {15, 35, 48, Choose<&FormState::monitorChoice, 3, MonitorField>},
    {15, 11, 21, StepForward<MonitorField>},
    // row 22: Tagline file; the third place is as wide as the longest reader file
    {21, 6, 57, FocusFromBelow<10>},
    {21, 21, 36, Choose<&FormState::taglineFileChoice, 1, TaglineFileField>},
    {21, 35, 43, Choose<&FormState::taglineFileChoice, 2, TaglineFileField>},
    {21, 42, 57, Choose<&FormState::taglineFileChoice, 3, TaglineFileField>},
    {21, 6, 21, StepForward<TaglineFileField>},
};

// One chain: the first of these that passes is the only one acted on.
const HitTest kChainTests[] = {
    {17, -1, 81, ClickSignatureDir},  // all of row 18
    {19, 4, 81, ClickWorkDir},        // row 20 from column 6
    {24, 0, 30, SaveAndQuit},         // footer: "Alt-X  Quit and save changes"
    {24, 30, 59, ClickQuit},          // footer: "ESC  Quit and lose changes"
};

bool Passes(const HitTest& t) {
  const FormState& f = Form();
  return f.leftPresses != 0 && f.mouseRow == t.row && t.above < f.mouseCol && f.mouseCol < t.below;
}

void RunHitTests() {
  // The console's traps may run between two tests; each test reads the
  // position and count as they are then.
  for (const HitTest& t : kIndependentTests) {
    if (Passes(t)) t.action();
    Con().Dispatch();
  }
  for (const HitTest& t : kChainTests) {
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

  if (f.colorScreen == 0) con.SetColor(15, 0);
  con.Locate(std::nullopt, std::nullopt, 0);

  f.keyPressed = con.PollKey();
  if (!f.keyPressed.empty() && f.mouseButtons != 0) MouseHide();

  // An Alt-X that the console handed to the poll instead of to its trap.
  if (f.keyPressed == kAltX) SaveAndQuit();

  if (IsBackKey(f.keyPressed)) f.stepBack = 1;
  if (IsForwardKey(f.keyPressed)) f.stepForward = 1;

  bool pressed = false;
  if (IsBackKey(f.keyPressed) || IsForwardKey(f.keyPressed)) {
    if (Routine routine = RoutineOfRow(f.focusRow)) routine();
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

  return f.keyPressed.empty() && !pressed;
}

// Whether the next pass would change nothing visible before it finds no
// input: the cursor is hidden and the pointer shown again. A trap routine
// that ran inside this pass's poll (a text entry opened by Left or Right)
// can leave the cursor visible, and the routines hide the pointer, which
// every pass shows once; the passes that put these right follow at once.
bool Settled() {
  return !Con().cursorVisible() && (Form().mouseButtons == 0 || Con().mouse().visible());
}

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
