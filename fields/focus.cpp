// Focus movement: the trap routines of Up, Down, Home/PgUp, End/PgDn, and
// Left/Right, which turn into a step request for the focused field.
#include <array>

#include "fields/fields.h"
#include "fields/scheme.h"
#include "fields/trap_hold.h"

namespace tav {
namespace {

struct Label {
  int row;
  int col;
  const char* text;
};
// Every label ends in column 21.
constexpr std::array<Label, 7> kLabels{{
    {10, 6, " Offline reader:"},
    {12, 7, " Tagline style:"},
    {14, 12, " Tearline:"},
    {16, 13, " Monitor:"},
    {18, 1, " Signature directory:"},
    {20, 6, " Work directory:"},
    {22, 8, " Tagline file:"},
}};

constexpr int kStyleNone = 4;

// All labels in the not-focused colour (row 22 blank while the style is
// None), then the highlight colour set for the label that follows.
void RepaintLabels() {
  Console& con = Con();
  fields::SetFormTextColor();
  for (int i = 0; i < 6; ++i) {
    con.Locate(kLabels[i].row, kLabels[i].col);
    con.Print(kLabels[i].text, true);
  }
  con.Locate(22, 8);
  if (Form().styleChoice != kStyleNone) {
    con.Print(kLabels[6].text, true);
  } else {
    con.Locate(22, 1);
    ClearToEol();
  }
  fields::SetHighlightColor();
}

void HighlightFocusedLabel() {
  FormState& f = Form();
  for (const Label& label : kLabels) {
    if (label.row != f.focusRow) continue;
    if (label.row == 22 && f.styleChoice == kStyleNone) return;
    Con().Locate(label.row, label.col);
    Con().Print(label.text, true);
  }
}

// One focus move of `delta` rows, wrapping from `past` to `wrapTo`; the
// hidden row 22 is passed over by a second move.
void MoveFocus(int delta, int past, int wrapTo) {
  FormState& f = Form();
  for (;;) {
    fields::HidePointer();
    RepaintLabels();
    f.focusRow += delta;
    if (f.focusRow == past) f.focusRow = wrapTo;
    HighlightFocusedLabel();
    if (!(f.focusRow == 22 && f.styleChoice == kStyleNone)) return;
  }
}

// Runs the routine of the focused row with the request just set.
void EnterFocusedField() {
  FormState& f = Form();
  switch (f.focusRow) {
    case 10: ReaderField(); return;
    case 12: StyleField(); return;
    case 14: TearlineField(); return;
    case 16: MonitorField(); return;
    case 18: SignatureDirEntry(); return;
    case 20: WorkDirEntry(); return;
    case 22: TaglineFileField(); return;
    default:
      // No field has the focus yet (a key during the first paint): drop the
      // request rather than let it step whichever field runs next.
      f.stepBack = 0;
      f.stepForward = 0;
      return;
  }
}

}  // namespace

void FocusUp() {
  fields::TrapHold hold;
  MoveFocus(-2, 8, 22);
}

void FocusDown() {
  fields::TrapHold hold;
  MoveFocus(+2, 24, 10);
}

void FocusHome() {
  fields::TrapHold hold;
  Form().focusRow = 20;
  FocusDown();
}

void FocusEnd() {
  fields::TrapHold hold;
  Form().focusRow = 18;
  FocusDown();
}

void StepLeft() {
  fields::TrapHold hold;
  fields::HidePointer();
  Form().stepBack = 1;
  EnterFocusedField();
}

void StepRight() {
  fields::TrapHold hold;
  fields::HidePointer();
  Form().stepForward = 1;
  EnterFocusedField();
}

}  // namespace tav
