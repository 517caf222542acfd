// The field routines of the form. Like every routine of the program they take
// no arguments and work on Form() and the console.
#pragma once

#include <string>

namespace tav {

// --- focus movement (trap routines of Up, Down, Home/PgUp, End/PgDn, Left, Right)
void FocusUp();
void FocusDown();
void FocusHome();
void FocusEnd();
void StepLeft();
void StepRight();

// --- the choice fields, rows 10, 12, 14 and 16
void ReaderField();
// The reader's own tagline file name for readerChoice 1..6 ("" for Other, and
// for a value out of range).
const char* ReaderTaglineFileName(int readerChoice);
void StyleField();
void TearlineField();
void MonitorField();

// --- the tagline file field, row 22, and its Other file name entry
void TaglineFileField();
void OtherFileEntry();

// --- the two directory entries, rows 18 and 20
void SignatureDirEntry();
void WorkDirEntry();

// --- the one-line text editor of the three typed fields
struct LineEntrySettings {
  int row;
  int firstCol;             // first column of the window
  int width;                // window width
  int maxLength;            // longest value; 0 for no limit
  bool extendedKeyEnds;     // a key of code 0 ends the entry (else it is refused)
  bool spaceEnds;           // the space ends the entry (else it is refused)
  bool backslashRefused;    // the backslash is refused (else accepted)
  bool rightButtonEnds;     // a right-button press ends the entry
};
inline constexpr LineEntrySettings kSignatureDirSettings{18, 23, 57, 0, false, false, false, true};
inline constexpr LineEntrySettings kWorkDirSettings{20, 23, 57, 0, false, false, false, false};
inline constexpr LineEntrySettings kOtherFileSettings{22, 35, 12, 12, true, true, true, false};

void LineEntry(std::string& value, const LineEntrySettings& settings);
// Whether LineEntry with these settings adds the character `ch` to a value
// (length limits aside).
bool LineEntryTakes(unsigned char ch, const LineEntrySettings& settings);

// Shows a directory value on its row (18 or 20) as the entries leave it:
// its first 57 characters upper-cased, in the form text colour.
void ShowDirectory(const std::string& dir, int row);

}  // namespace tav
