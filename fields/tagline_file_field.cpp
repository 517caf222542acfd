// The Tagline file field on row 22 and its Other file name entry.
#include <string>

#include "fields/fields.h"
#include "fields/scheme.h"
#include "fields/trap_hold.h"
#include "form/choices.h"

namespace tav {
namespace {

constexpr int kRow = kTaglineFileRow;
constexpr int kChoiceDefault = taglinefile::kDefault;
constexpr int kChoiceOther = taglinefile::kOther;
constexpr int kChoiceReader = taglinefile::kReader;

const FormRow& Row() { return *FormRowAt(kRow); }
const FormOption& Place(int choice) { return Row().options[static_cast<std::size_t>(choice - 1)]; }

// The option row and blanks to column 80.
std::string ChoicesRow() {
  std::string text = OptionRow(Row());
  text.resize(static_cast<std::size_t>(80 - kValueCol + 1), ' ');
  return text;
}

// The option row and, over its blanks at column 44, the reader's own file.
void PrintChoicesRow() {
  Console& con = Con();
  con.Locate(kRow, kValueCol);
  con.Print(ChoicesRow(), true);
  con.Locate(kRow, Place(kChoiceReader).col);
  con.Print(" ", false);
  con.Print(Form().readerTaglineFile, false);
  con.Print(" ", true);
}

}  // namespace

void TaglineFileField() {
  fields::TrapHold hold;
  FormState& f = Form();
  Console& con = Con();
  if (f.stepBack == 1) f.taglineFileChoice -= 1;
  if (f.stepForward == 1) f.taglineFileChoice += 1;

  fields::SetFormTextColor();
  con.Locate(kRow, Row().labelCol);
  con.Print(std::string(Row().label) + " ", true);
  if (TaglineFileHidden(f)) {
    // The row is hidden; the stored choice keeps the step unmapped.
    con.Locate(kRow, 1);
    ClearToEol();
    f.stepBack = 0;
    f.stepForward = 0;
    return;
  }

  PrintChoicesRow();
  fields::SetHighlightColor();
  if (f.focusRow == kRow) {
    con.Locate(kRow, Row().labelCol);
    con.Print(Row().label, true);
  }

  f.taglineFileChoice = fields::Wrapped(f.taglineFileChoice, taglinefile::kCount);
  // Without a reader file the third choice is passed over in the direction
  // of travel.
  if (f.readerTaglineFile.empty() && f.taglineFileChoice == kChoiceReader) {
    if (f.stepForward == 1) {
      f.taglineFileChoice = kChoiceDefault;
    } else if (f.stepBack == 1) {
      f.taglineFileChoice = kChoiceOther;
    } else {
      f.taglineFileChoice = kChoiceDefault;
    }
  }
  f.stepBack = 0;
  f.stepForward = 0;

  f.taglineFileMissing = 0;
  bool found = false;
  if (f.taglineFileChoice == kChoiceDefault) found = fields::InSignatureDir(taglinefile::kDefaultName);
  if (f.taglineFileChoice == kChoiceReader) found = fields::InSignatureDir(f.readerTaglineFile);
  if (!found) {
    fields::SetMissingColor();
    f.taglineFileMissing = 1;
    // Other is looked for by OtherFileEntry, which sets the final answer.
    if (f.taglineFileChoice == kChoiceOther) fields::SetHighlightColor();
  }

  switch (f.taglineFileChoice) {
    case kChoiceDefault:
    case kChoiceOther:
      con.Locate(kRow, Place(f.taglineFileChoice).col);
      con.Print(Place(f.taglineFileChoice).text, true);
      break;
    default:
      con.Locate(kRow, Place(kChoiceReader).col);
      con.Print(" " + f.readerTaglineFile + " ", true);
      break;
  }

  if (f.styleShowOnly == 1 && f.taglineFileChoice != kChoiceOther) {
    f.styleShowOnly = 0;
    return;
  }
  if (f.taglineFileChoice == kChoiceOther) OtherFileEntry();
}

void OtherFileEntry() {
  fields::TrapHold hold;
  FormState& f = Form();
  Console& con = Con();
  fields::SetFormTextColor();
  con.Locate(kRow, kValueCol);

  // A show-only request (another field changed) redraws without typing;
  // one request is used up per run, otherShowOnly first.
  bool showOnly = false;
  if (f.otherShowOnly == 1) {
    f.otherShowOnly = 0;
    showOnly = true;
  } else if (f.styleShowOnly == 1) {
    f.styleShowOnly = 0;
    showOnly = true;
  }

  if (!showOnly) {
    ClearToEol();
    con.Locate(kRow, kValueCol);
    con.Print("Other file: ", false);
    LineEntry(f.otherTaglineFile, kOtherFileSettings);
    fields::SetFormTextColor();
  }

  con.Locate(kRow, kValueCol);
  ClearToEol();
  PrintChoicesRow();
  fields::SetHighlightColor();
  const bool found = fields::InSignatureDir(f.otherTaglineFile);
  f.taglineFileMissing = 0;
  if (!found) {
    fields::SetMissingColor();
    f.taglineFileMissing = 1;
  }
  con.Locate(kRow, Place(kChoiceOther).col);
  con.Print(Place(kChoiceOther).text, true);
}

void OtherFileTyped() {
  fields::TrapHold hold;
  FormState& f = Form();
  f.taglineFileChoice = kChoiceOther;
  f.stepBack = 0;
  f.stepForward = 0;
  f.otherShowOnly = 1;  // the name is given: shown, not asked for
  TaglineFileField();
}

}  // namespace tav
