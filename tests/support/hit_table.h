// The mouse's hit tests as a table of cells: every bound of every test on
// the form, and what a left click there changes. The behaviour tests check
// the effects on the headless console; the end-to-end tests click the same
// cells in a real terminal.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "form/choices.h"
#include "form/form_rows.h"

namespace tav::test {

// The values a click can change.
struct Values {
  int reader, style, tearline, monitor, taglineFile;
  std::string readerFile, signatureDir, workDir, otherFile;
  int focusRow, otherShowOnly;
  bool ended;
  bool operator==(const Values&) const = default;
};
struct Click {
  int row, col;
  std::function<void(Values&)> effect;  // nothing when empty
  std::string typed = "";               // keys for an entry the click opens
};

// The reader field asks the next Other file entry to show only; when the
// choice is Other that entry runs at once and takes the request.
inline void ShowOnlyRequest(Values& v) { v.otherShowOnly = v.taglineFile == 2 ? 0 : 1; }

inline void Reader(Values& v, int choice) {
  static const char* const kFiles[] = {"TAGLINES.MR", "TAGLINES.OLX", "OFFLINE.TAG",
                                       "TAGLINES.BW", "TAGLINES.TAG", ""};
  v.focusRow = kReaderRow, v.reader = choice, v.readerFile = kFiles[choice - 1];
  if (choice == 6 && v.taglineFile == 3) v.taglineFile = 1;  // Other has no file of its own
  ShowOnlyRequest(v);
}
inline void Style(Values& v, int choice) { v.focusRow = kStyleRow, v.style = choice; }
inline void Tearline(Values& v, int choice) { v.focusRow = kTearlineRow, v.tearline = choice; }
inline void Monitor(Values& v, int choice) { v.focusRow = kMonitorRow, v.monitor = choice; }
inline void TaglineFile(Values& v, int choice) { v.focusRow = kTaglineFileRow, v.taglineFile = choice; }
// A click on a label steps the field to its next option.
inline int Next(int value, int count) { return value % count + 1; }

inline const Click kClicks[] = {
    // row 10: the row test spans columns 6 to 68; the label steps to the next reader
    {10, 5, nullptr},
    {10, 6, [](Values& v) { Reader(v, Next(v.reader, 6)); }},
    {10, 21, [](Values& v) { Reader(v, Next(v.reader, 6)); }},
    {10, 22, [](Values& v) { v.focusRow = 10; }},
    {10, 23, [](Values& v) { Reader(v, 1); }},
    {10, 28, [](Values& v) { Reader(v, 1); }},
    {10, 29, [](Values& v) { Reader(v, 2); }},
    {10, 33, [](Values& v) { Reader(v, 2); }},
    {10, 34, [](Values& v) { Reader(v, 3); }},
    {10, 42, [](Values& v) { Reader(v, 3); }},
    {10, 43, [](Values& v) { Reader(v, 4); }},
    {10, 53, [](Values& v) { Reader(v, 4); }},
    {10, 54, [](Values& v) { Reader(v, 5); }},
    {10, 61, [](Values& v) { Reader(v, 5); }},
    {10, 62, [](Values& v) { Reader(v, 6); }},
    {10, 68, [](Values& v) { Reader(v, 6); }},
    {10, 69, nullptr},
    // row 12
    {12, 6, nullptr},
    {12, 7, [](Values& v) { Style(v, Next(v.style, 4)); }},
    {12, 21, [](Values& v) { Style(v, Next(v.style, 4)); }},
    {12, 22, [](Values& v) { v.focusRow = 12; }},
    {12, 23, [](Values& v) { Style(v, 1); }},
    {12, 30, [](Values& v) { Style(v, 1); }},
    {12, 31, [](Values& v) { Style(v, 2); }},
    {12, 41, [](Values& v) { Style(v, 2); }},
    {12, 42, [](Values& v) { Style(v, 3); }},
    {12, 50, [](Values& v) { Style(v, 3); }},
    {12, 51, [](Values& v) { Style(v, 4); }},
    {12, 56, [](Values& v) { Style(v, 4); }},
    {12, 57, nullptr},
    // row 14
    {14, 11, nullptr},
    {14, 12, [](Values& v) { Tearline(v, Next(v.tearline, 2)); }},
    {14, 21, [](Values& v) { Tearline(v, Next(v.tearline, 2)); }},
    {14, 22, [](Values& v) { v.focusRow = 14; }},
    {14, 23, [](Values& v) { Tearline(v, 1); }},
    {14, 27, [](Values& v) { Tearline(v, 1); }},
    {14, 28, [](Values& v) { Tearline(v, 2); }},
    {14, 31, [](Values& v) { Tearline(v, 2); }},
    {14, 32, nullptr},
    // row 16
    {16, 12, nullptr},
    {16, 13, [](Values& v) { Monitor(v, Next(v.monitor, 3)); }},
    {16, 21, [](Values& v) { Monitor(v, Next(v.monitor, 3)); }},
    {16, 22, [](Values& v) { v.focusRow = 16; }},
    {16, 23, [](Values& v) { Monitor(v, 1); }},
    {16, 31, [](Values& v) { Monitor(v, 1); }},
    {16, 32, [](Values& v) { Monitor(v, 2); }},
    {16, 36, [](Values& v) { Monitor(v, 2); }},
    {16, 37, [](Values& v) { Monitor(v, 3); }},
    {16, 48, [](Values& v) { Monitor(v, 3); }},
    {16, 49, nullptr},
    // row 18: all of it opens the Signature directory entry
    {18, 1, [](Values& v) { v.focusRow = 18, v.signatureDir = "s", ShowOnlyRequest(v); }, "s\r"},
    {18, 40, [](Values& v) { v.focusRow = 18, v.signatureDir = "s", ShowOnlyRequest(v); }, "s\r"},
    {18, 80, [](Values& v) { v.focusRow = 18, v.signatureDir = "s", ShowOnlyRequest(v); }, "s\r"},
    // row 20: from column 6 on
    {20, 5, nullptr, "w"},
    {20, 6, [](Values& v) { v.workDir = "w"; }, "w\r"},
    {20, 80, [](Values& v) { v.workDir = "w"; }, "w\r"},
    // row 22: the row test spans columns 8 to 57; the third place is as wide
    // as the longest reader file name
    {22, 7, nullptr},
    {22, 8, [](Values& v) { TaglineFile(v, Next(v.taglineFile, 3)); }},
    {22, 21, [](Values& v) { TaglineFile(v, Next(v.taglineFile, 3)); }},
    {22, 22, [](Values& v) { v.focusRow = 22; }},
    {22, 23, [](Values& v) { TaglineFile(v, 1); }},
    {22, 36, [](Values& v) { TaglineFile(v, 1); }},
    {22, 37, [](Values& v) { TaglineFile(v, 2), v.otherFile += "o"; }, "o\r"},
    {22, 43, [](Values& v) { TaglineFile(v, 2), v.otherFile += "o"; }, "o\r"},
    {22, 44, [](Values& v) { TaglineFile(v, 3); }},
    {22, 57, [](Values& v) { TaglineFile(v, 3); }},
    {22, 58, nullptr},
    // the rows between the fields
    {9, 30, nullptr},
    {11, 30, nullptr},
    {21, 30, nullptr},
    {23, 30, nullptr},
    // the footer: the ESC half is columns 32 to 59
    {25, 31, nullptr},
    {25, 32, [](Values& v) { v.ended = true; }},
    {25, 45, [](Values& v) { v.ended = true; }},
    {25, 59, [](Values& v) { v.ended = true; }},
    {25, 60, nullptr},
    {25, 80, nullptr},
};

inline void PrintTo(const Values& v, std::ostream* os) {
  *os << "reader " << v.reader << ", style " << v.style << ", tearline " << v.tearline << ", monitor "
      << v.monitor << ", tagline file " << v.taglineFile << " ('" << v.readerFile << "'), signature '"
      << v.signatureDir << "', work '" << v.workDir << "', other '" << v.otherFile << "', focus "
      << v.focusRow << ", otherShowOnly " << v.otherShowOnly << (v.ended ? ", ended" : "");
}
inline std::string ClickName(const Click& c) {
  return "Row" + std::to_string(c.row) + "Col" + std::to_string(c.col);
}

inline void PrintTo(const Click& c, std::ostream* os) { *os << ClickName(c); }

}  // namespace tav::test
