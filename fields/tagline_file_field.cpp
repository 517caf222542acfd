// The Tagline file field on row 22 and its Other file name entry.
#include <string>

#include "fields/fields.h"
#include "fields/scheme.h"
#include "fields/trap_hold.h"

namespace tav {
namespace {

constexpr int kRow = 22;
constexpr int kStyleNone = 4;
constexpr int kChoiceDefault = 1;  // "TAGLINES.TAV"
constexpr int kChoiceOther = 2;
constexpr int kChoiceReader = 3;   // the reader's own file

// " TAGLINES.TAV  Other" and blanks to column 80: 58 characters.
const std::string kChoicesRow = std::string(" TAGLINES.TAV  Other") + std::string(38, ' ');

// The option row and, over its blanks at column 44, the reader's own file.
void PrintChoicesRow() {
  Console& con = Con();
  con.Locate(kRow, 23);
  con.Print(kChoicesRow, true);
  con.Locate(kRow, 44);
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
  con.Locate(kRow, 8);
  con.Print(" Tagline file: ", true);
  if (f.styleChoice == kStyleNone) {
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
    con.Locate(kRow, 8);
    con.Print(" Tagline file:", true);
  }

  f.taglineFileChoice = fields::Wrapped(f.taglineFileChoice, 3);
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
  if (f.taglineFileChoice == kChoiceDefault) found = fields::InSignatureDir("TAGLINES.TAV");
  if (f.taglineFileChoice == kChoiceReader) found = fields::InSignatureDir(f.readerTaglineFile);
  if (!found) {
    fields::SetMissingColor();
    f.taglineFileMissing = 1;
    // Other is looked for by OtherFileEntry, which sets the final answer.
    if (f.taglineFileChoice == kChoiceOther) fields::SetHighlightColor();
  }

  switch (f.taglineFileChoice) {
    case kChoiceDefault:
      con.Locate(kRow, 23);
      con.Print(" TAGLINES.TAV ", true);
      break;
    case kChoiceOther:
      con.Locate(kRow, 37);
      con.Print(" Other ", true);
      break;
    default:
      con.Locate(kRow, 44);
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
  con.Locate(kRow, 23);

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
    con.Locate(kRow, 23);
    con.Print("Other file: ", false);
    LineEntry(f.otherTaglineFile, kOtherFileSettings);
    fields::SetFormTextColor();
  }

  con.Locate(kRow, 23);
  ClearToEol();
  PrintChoicesRow();
  fields::SetHighlightColor();
  const bool found = fields::InSignatureDir(f.otherTaglineFile);
  f.taglineFileMissing = 0;
  if (!found) {
    fields::SetMissingColor();
    f.taglineFileMissing = 1;
  }
  con.Locate(kRow, 37);
  con.Print(" Other ", true);
}

}  // namespace tav
