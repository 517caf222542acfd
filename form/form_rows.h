// The one table of the form's rows: where each field stands, its label, the
// routine that serves it and the options it offers. The drawing, the focus,
// the field routines and the mouse's hit tests all read it.
#pragma once

#include <span>

#include "form/form_state.h"

namespace tav {

// Screen rows of the form.
inline constexpr int kStatusRow = 8;    // the save's messages
inline constexpr int kFooterRow = 25;   // the two ways out
inline constexpr int kFirstFieldRow = 10;
inline constexpr int kLastFieldRow = 22;
inline constexpr int kRowStep = 2;
inline constexpr int kLabelEndCol = 21;  // every label's colon
inline constexpr int kValueCol = 23;     // where values begin

// The routine that serves a row (the field routines live above the model).
enum class FieldRoutine { kReader, kStyle, kTearline, kMonitor, kSignatureDir, kWorkDir, kTaglineFile };

// One option: its first column and its text with a blank on each side, as it
// is highlighted when chosen.
struct FormOption {
  int col;
  const char* text;
};

struct FormRow {
  int row;
  int labelCol;       // the label's leading blank; its colon is in column 21
  const char* label;  // with that leading blank
  FieldRoutine routine;
  int FormState::*choice;            // the choice a choice field sets; null for a typed field
  const char* optionRow;             // the options as printed from column 23 ("" for a typed field)
  std::span<const FormOption> options;
};

// The seven rows, top to bottom.
std::span<const FormRow> FormRows();
// The row at screen row `row`, or null.
const FormRow* FormRowAt(int row);

inline constexpr int kReaderRow = 10;
inline constexpr int kStyleRow = 12;
inline constexpr int kTearlineRow = 14;
inline constexpr int kMonitorRow = 16;
inline constexpr int kSignatureDirRow = 18;
inline constexpr int kWorkDirRow = 20;
inline constexpr int kTaglineFileRow = 22;

// The footer's two buttons: "Alt-X  Quit and save changes" and
// "ESC  Quit and lose changes".
inline constexpr int kSaveButtonFirstCol = 2, kSaveButtonLastCol = 30;
inline constexpr int kQuitButtonFirstCol = 32, kQuitButtonLastCol = 59;

// Columns the typed fields show: 23 to 79 for the directories.
inline constexpr int kDirectoryShown = 57;

}  // namespace tav
