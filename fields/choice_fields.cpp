// The four choice fields: Offline reader, Tagline style, Tearline, Monitor.
// Each applies a pending step request, repaints its option row with the
// chosen option highlighted and, for the reader and the style, brings the
// Tagline file row up to date.
#include "fields/fields.h"
#include "fields/scheme.h"
#include "fields/trap_hold.h"
#include "form/choices.h"

namespace tav {
namespace {

// Applies the step requests to `value`, repaints the option row and
// highlights the chosen option; `value` ends inside 1..N.
void StepAndShow(int& value, const FormRow& field) {
  FormState& f = Form();
  Console& con = Con();
  if (f.stepBack == 1) {
    value -= 1;
    f.stepBack = 0;
  }
  if (f.stepForward == 1) {
    value += 1;
    f.stepForward = 0;
  }
  fields::SetFormTextColor();
  con.Locate(field.row, kValueCol);
  con.Print(OptionRow(field), true);
  fields::SetHighlightColor();
  value = fields::Wrapped(value, static_cast<int>(field.options.size()));
  const FormOption& chosen = field.options[static_cast<std::size_t>(value - 1)];
  con.Locate(field.row, chosen.col);
  con.Print(chosen.text, true);
}

}  // namespace

void ReaderField() {
  fields::TrapHold hold;
  FormState& f = Form();
  f.otherShowOnly = 1;
  StepAndShow(f.readerChoice, *FormRowAt(kReaderRow));
  f.readerTaglineFile = reader::TaglineFile(f.readerChoice);
  TaglineFileField();
}

void StyleField() {
  fields::TrapHold hold;
  FormState& f = Form();
  StepAndShow(f.styleChoice, *FormRowAt(kStyleRow));
  if (!TaglineFileHidden(f)) {
    f.styleShowOnly = 1;
    TaglineFileField();
  } else {
    Con().Locate(kTaglineFileRow, 1);
    ClearToEol();
  }
}

void TearlineField() {
  fields::TrapHold hold;
  StepAndShow(Form().tearlineChoice, *FormRowAt(kTearlineRow));
}

void MonitorField() {
  fields::TrapHold hold;
  StepAndShow(Form().monitorChoice, *FormRowAt(kMonitorRow));
}

}  // namespace tav
