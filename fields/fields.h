// The field routines of the form. Like every routine of the program they take
// no arguments and work on Form() and the console.
#pragma once

#include <string>

#include "form/colors.h"
#include "form/form_rows.h"
#include "form/form_text.h"

namespace tav {

// --- colours: sets the pair of `role` in the active scheme (nothing where
// the role sets no colour in it)
void SetRoleColor(ColorRole role);

// --- focus movement (trap routines of Up, Down, Home/PgUp, End/PgDn, Left, Right)
void FocusUp();
void FocusDown();
void FocusHome();
void FocusEnd();
void StepLeft();
void StepRight();

// --- the choice fields, rows 10, 12, 14 and 16
void ReaderField();
void StyleField();
void TearlineField();
void MonitorField();

// --- the tagline file field, row 22, and its Other file name entry
void TaglineFileField();
void OtherFileEntry();
// The Other file name is otherTaglineFile already: chooses Other and shows
// the row as the entry leaves it, the name looked for.
void OtherFileTyped();

// --- the two directory entries, rows 18 and 20
void SignatureDirEntry();
void WorkDirEntry();
// What the entries do once the typing is done, for a value set without
// typing: trailing backslashes removed, the row shown, and after the
// signature directory the tagline file looked for in it.
void SignatureDirTyped();
void WorkDirTyped();

// --- the routine that serves a row of the form
using Routine = void (*)();
Routine RoutineOf(FieldRoutine routine);
// The routine that takes a field's text as if it had just been typed
// (FormRow::text is set already); null for a field without a text.
Routine TypedRoutineOf(FieldRoutine routine);
// The routine of the field on screen row `row`; null for a row without one.
Routine RoutineOfRow(int row);

// --- the one-line text editor of the three typed fields
struct LineEntrySettings {
  int row;
  int firstCol;           // first column of the window
  int width;              // window width
  int maxLength;          // longest value; 0 for no limit
  bool extendedKeyEnds;   // a key of code 0 ends the entry (else it is refused)
  bool spaceEnds;         // the space ends the entry (else it is refused)
  bool backslashRefused;  // the backslash is refused (else accepted)
  bool rightButtonEnds;   // a right-button press ends the entry
};
inline constexpr LineEntrySettings kSignatureDirSettings{
    kSignatureDirRow, kValueCol, kDirectoryShown, 0, false, false, false, true};
inline constexpr LineEntrySettings kWorkDirSettings{kWorkDirRow, kValueCol, kDirectoryShown, 0,
                                                    false,       false,     false,           false};
inline constexpr LineEntrySettings kOtherFileSettings{
    kTaglineFileRow, 35, 12, kOtherFileMaxLength, true, true, true, false};

void LineEntry(std::string& value, const LineEntrySettings& settings);

// Shows a directory value on its row (18 or 20) as the entries leave it:
// its first 57 characters upper-cased, in the form text colour.
void ShowDirectory(const std::string& dir, int row);

}  // namespace tav
