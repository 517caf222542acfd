// The one table of the form's fields: for each its name on the command line,
// where it stands, its label, the routine that serves it, the FormState
// member it sets, the options it offers with their code bytes in TAV.CFG and
// the option it starts on. The drawing and its sweeps, the focus, the field
// routines, the mouse's hit tests, the TAV.CFG writer and reader, --load,
// --dump, --set and --help all read it; nothing else lists the fields.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "form/choices.h"
#include "form/form_state.h"

namespace tav {

// Screen rows of the form.
inline constexpr int kStatusRow = 8;     // the save's messages
inline constexpr int kFooterRow = 25;    // the two ways out
inline constexpr int kRowStep = 2;       // fields stand on every other row
inline constexpr int kLabelEndCol = 21;  // every label's colon
inline constexpr int kValueCol = 23;     // where values begin

// The routine that serves a row (the field routines live above the model).
enum class FieldRoutine { kReader, kStyle, kTearline, kMonitor, kSignatureDir, kWorkDir, kTaglineFile };

// One option: its first column, its text with a blank on each side, as it is
// highlighted when chosen, and the byte that stands for it in TAV.CFG.
struct FormOption {
  int col;
  const char* text;
  unsigned char code = 0;   // 0: the field writes no code byte
  bool readerFile = false;  // the reader's own file, drawn by its field; the text is the widest of them
};

struct FormRow {
  const char* name;  // the field's name for --set, --help and --dump
  const char* noun;  // the field in messages
  int row;
  int labelCol;       // the label's leading blank; its colon is in column 21
  const char* label;  // with that leading blank
  FieldRoutine routine;
  int FormState::*choice;        // the choice it sets; null for a typed field
  std::string FormState::*text;  // the text typed into it; null for a field without one
  std::span<const FormOption> options;
  int startChoice;  // the option the form starts on; 0 for a typed field
  int codePlace;    // its code byte's place on line 1 of TAV.CFG (the screen's is 1); 0 for none
};

inline constexpr int kReaderRow = 10;
inline constexpr int kStyleRow = 12;
inline constexpr int kTearlineRow = 14;
inline constexpr int kMonitorRow = 16;
inline constexpr int kSignatureDirRow = 18;
inline constexpr int kWorkDirRow = 20;
inline constexpr int kTaglineFileRow = 22;

namespace formtable {

inline constexpr FormOption kReaderOptions[] = {{23, " SLMR ", 0xC6},    {29, " OLX ", 0xC3},
                                                {34, " OFFLINE ", 0xC7}, {43, " Blue Wave ", 0xC4},
                                                {54, " Jabber ", 0xC5},  {62, " Other ", 0xBE}};
inline constexpr FormOption kStyleOptions[] = {
    {23, " Normal ", 0xCB}, {31, " Blue Wave ", 0xCE}, {42, " Fidonet ", 0xCA}, {51, " None ", 0xCD}};
inline constexpr FormOption kTearlineOptions[] = {{23, " Yes ", 0xC8}, {28, " No ", 0xC9}};
inline constexpr FormOption kMonitorOptions[] = {
    {23, " VGA/EGA ", 0xC0}, {32, " CGA ", 0xC1}, {37, " Monochrome ", 0xC2}};
inline constexpr FormOption kTaglineFileOptions[] = {
    {23, " TAGLINES.TAV "}, {37, " Other "}, {44, " TAGLINES.OLX ", 0, true}};

static_assert(std::size(kReaderOptions) == reader::kCount);
static_assert(std::size(kStyleOptions) == style::kCount);
static_assert(std::size(kTearlineOptions) == tearline::kCount);
static_assert(std::size(kMonitorOptions) == monitor::kCount);
static_assert(std::size(kTaglineFileOptions) == taglinefile::kCount);

// Top to bottom. Line 1 of TAV.CFG holds the screen, monitor, reader,
// tearline and style codes in that order.
inline constexpr std::array<FormRow, 7> kRows{{
    {"reader", "reader", kReaderRow, 6, " Offline reader:", FieldRoutine::kReader, &FormState::readerChoice,
     nullptr, kReaderOptions, reader::kSlmr, 3},
    {"style", "tagline style", kStyleRow, 7, " Tagline style:", FieldRoutine::kStyle, &FormState::styleChoice,
     nullptr, kStyleOptions, style::kNormal, 5},
    {"tearline", "tearline", kTearlineRow, 12, " Tearline:", FieldRoutine::kTearline,
     &FormState::tearlineChoice, nullptr, kTearlineOptions, tearline::kYes, 4},
    {"monitor", "monitor", kMonitorRow, 13, " Monitor:", FieldRoutine::kMonitor, &FormState::monitorChoice,
     nullptr, kMonitorOptions, monitor::kVgaEga, 2},
    {"signature-directory",
     "signature directory",
     kSignatureDirRow,
     1,
     " Signature directory:",
     FieldRoutine::kSignatureDir,
     nullptr,
     &FormState::signatureDir,
     {},
     0,
     0},
    {"work-directory",
     "work directory",
     kWorkDirRow,
     6,
     " Work directory:",
     FieldRoutine::kWorkDir,
     nullptr,
     &FormState::workDir,
     {},
     0,
     0},
    {"tagline-file", "tagline file", kTaglineFileRow, 8, " Tagline file:", FieldRoutine::kTaglineFile,
     &FormState::taglineFileChoice, &FormState::otherTaglineFile, kTaglineFileOptions, taglinefile::kReader,
     0},
}};

constexpr int CodeBytes() {
  int n = 1;  // the screen's
  for (const FormRow& r : kRows) n += r.codePlace != 0 ? 1 : 0;
  return n;
}

}  // namespace formtable

// The rows, top to bottom.
constexpr std::span<const FormRow> FormRows() { return formtable::kRows; }

inline constexpr int kFirstFieldRow = formtable::kRows.front().row;
inline constexpr int kLastFieldRow = formtable::kRows.back().row;
// The code bytes on line 1 of TAV.CFG: the screen's and one per coded field.
inline constexpr int kCodeBytes = formtable::CodeBytes();

// The row at screen row `row`, the field called `name`, the field whose code
// byte stands at `place` on line 1 of TAV.CFG; null for none.
const FormRow* FormRowAt(int row);
const FormRow* FormRowNamed(std::string_view name);
const FormRow* FormRowCodedAt(int place);

// The options as printed from column 23: every option but the reader's own
// file, at its column; empty for a typed field.
std::string OptionRow(const FormRow& r);
// An option's text without its blanks, as --dump and --set name it.
std::string_view OptionName(const FormOption& option);

// The footer's two buttons: "Alt-X  Quit and save changes" and
// "ESC  Quit and lose changes".
inline constexpr int kSaveButtonFirstCol = 2, kSaveButtonLastCol = 30;
inline constexpr int kQuitButtonFirstCol = 32, kQuitButtonLastCol = 59;

// Columns the typed fields show: 23 to 79 for the directories.
inline constexpr int kDirectoryShown = 57;

}  // namespace tav
