// Focus movement: the trap routines of Up, Down, Home/PgUp, End/PgDn, and
// Left/Right, which turn into a step request for the focused field.
#include "fields/fields.h"
#include "fields/scheme.h"
#include "fields/trap_hold.h"
#include "form/choices.h"

namespace tav {
namespace {

// The Tagline file row and its label are hidden while the form has no tagline file.
bool Hidden(int row) { return row == kTaglineFileRow && TaglineFileHidden(Form()); }

// All labels in the not-focused colour (the Tagline file row blank while it
// is hidden), then the highlight colour set for the label that follows.
void RepaintLabels() {
  Console& con = Con();
  fields::SetFormTextColor();
  for (const FormRow& r : FormRows()) {
    con.Locate(r.row, r.labelCol);
    if (!Hidden(r.row)) {
      con.Print(r.label, true);
    } else {
      con.Locate(r.row, 1);
      ClearToEol();
    }
  }
  fields::SetHighlightColor();
}

void HighlightFocusedLabel() {
  const int row = Form().focusRow;
  const FormRow* r = FormRowAt(row);
  if (r == nullptr || Hidden(row)) return;
  Con().Locate(r->row, r->labelCol);
  Con().Print(r->label, true);
}

// One focus move of `delta` rows, wrapping from `past` to `wrapTo`; the
// hidden Tagline file row is passed over by a second move.
void MoveFocus(int delta, int past, int wrapTo) {
  FormState& f = Form();
  for (;;) {
    fields::HidePointer();
    RepaintLabels();
    f.focusRow += delta;
    if (f.focusRow == past) f.focusRow = wrapTo;
    HighlightFocusedLabel();
    if (!Hidden(f.focusRow)) return;
  }
}

// Runs the routine of the focused row with the request just set.
void EnterFocusedField() {
  FormState& f = Form();
  if (Routine routine = RoutineOfRow(f.focusRow)) {
    routine();
    return;
  }
  // No field has the focus yet (a key during the first paint): drop the
  // request rather than let it step whichever field runs next.
  f.stepBack = 0;
  f.stepForward = 0;
}

// Moves the focus down onto `row` from the row above it, as Down would:
// past it to the next row while it is hidden.
void FocusOnto(int row) {
  Form().focusRow = row - kRowStep;
  FocusDown();
}

}  // namespace

void FocusUp() {
  fields::TrapHold hold;
  MoveFocus(-kRowStep, kFirstFieldRow - kRowStep, kLastFieldRow);
}

void FocusDown() {
  fields::TrapHold hold;
  MoveFocus(+kRowStep, kLastFieldRow + kRowStep, kFirstFieldRow);
}

void FocusHome() {
  fields::TrapHold hold;
  // The Tagline file row, or the row after it while it is hidden.
  FocusOnto(kTaglineFileRow);
}

void FocusEnd() {
  fields::TrapHold hold;
  FocusOnto(kWorkDirRow);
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
