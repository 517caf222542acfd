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
inline constexpr int kStatusRow = 8;       // the save's messages
inline constexpr int kFooterRow = 25;      // the two ways out
inline constexpr int kFirstFieldRow = 10;  // the first field's; the others follow it
inline constexpr int kRowStep = 2;         // fields stand on every other row
inline constexpr int kLabelEndCol = 21;    // every label's colon
inline constexpr int kValueCol = 23;       // where values begin

// The routine that serves a row (the field routines live above the model).
enum class FieldRoutine { kReader, kStyle, kTearline, kMonitor, kSignatureDir, kWorkDir, kTaglineFile };

// One option: its text with a blank on each side, as it is highlighted when
// chosen, and the byte that stands for it in TAV.CFG. Its first column is
// laid out from the texts before it.
struct FormOption {
  const char* text;
  unsigned char code = 0;   // 0: the field writes no code byte
  bool readerFile = false;  // the reader's own file, drawn by its field; the text is the widest of them
  int col = 0;              // laid out by the table: the options follow each other from column 23
};

struct FormRow {
  const char* name;   // the field's name for --set, --help and --dump
  const char* noun;   // the field in messages
  const char* label;  // with a leading blank; it ends in column 21
  FieldRoutine routine;
  int FormState::*choice = nullptr;        // the choice it sets; null for a typed field
  std::string FormState::*text = nullptr;  // the text typed into it; null for a field without one
  std::span<const FormOption> options = {};
  int startChoice = 0;  // the option the form starts on; 0 for a typed field
  int codePlace = 0;    // its code byte's place on line 1 of TAV.CFG (the screen's is 1); 0 for none
  // Laid out by the table from the order and the label.
  int row = 0;
  int labelCol = 0;  // the label's leading blank
};

namespace formtable {

constexpr int Length(const char* text) {
  int n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// The options side by side from column 23, each where the one before ends.
template <std::size_t N>
constexpr std::array<FormOption, N> LaidOut(const FormOption (&options)[N]) {
  std::array<FormOption, N> out{};
  int col = kValueCol;
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = options[i];
    out[i].col = col;
    col += Length(options[i].text);
  }
  return out;
}

inline constexpr auto kReaderOptions = LaidOut({{.text = " SLMR ", .code = 0xC6},
                                                {.text = " OLX ", .code = 0xC3},
                                                {.text = " OFFLINE ", .code = 0xC7},
                                                {.text = " Blue Wave ", .code = 0xC4},
                                                {.text = " Jabber ", .code = 0xC5},
                                                {.text = " Other ", .code = 0xBE}});
inline constexpr auto kStyleOptions = LaidOut({{.text = " Normal ", .code = 0xCB},
                                               {.text = " Blue Wave ", .code = 0xCE},
                                               {.text = " Fidonet ", .code = 0xCA},
                                               {.text = " None ", .code = 0xCD}});
inline constexpr auto kTearlineOptions =
    LaidOut({{.text = " Yes ", .code = 0xC8}, {.text = " No ", .code = 0xC9}});
inline constexpr auto kMonitorOptions = LaidOut({{.text = " VGA/EGA ", .code = 0xC0},
                                                 {.text = " CGA ", .code = 0xC1},
                                                 {.text = " Monochrome ", .code = 0xC2}});
inline constexpr auto kTaglineFileOptions = LaidOut(
    {{.text = " TAGLINES.TAV "}, {.text = " Other "}, {.text = " TAGLINES.OLX ", .readerFile = true}});

static_assert(kReaderOptions.size() == reader::kCount);
static_assert(kStyleOptions.size() == style::kCount);
static_assert(kTearlineOptions.size() == tearline::kCount);
static_assert(kMonitorOptions.size() == monitor::kCount);
static_assert(kTaglineFileOptions.size() == taglinefile::kCount);

// Each field on every other row from row 10, its label ending in column 21.
template <std::size_t N>
constexpr std::array<FormRow, N> LaidOut(const FormRow (&rows)[N]) {
  std::array<FormRow, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = rows[i];
    out[i].row = kFirstFieldRow + kRowStep * static_cast<int>(i);
    out[i].labelCol = kLabelEndCol - Length(rows[i].label) + 1;
  }
  return out;
}

// Top to bottom. Line 1 of TAV.CFG holds the screen, monitor, reader,
// tearline and style codes in that order.
inline constexpr auto kRows = LaidOut({
    {.name = "reader",
     .noun = "reader",
     .label = " Offline reader:",
     .routine = FieldRoutine::kReader,
     .choice = &FormState::readerChoice,
     .options = kReaderOptions,
     .startChoice = reader::kSlmr,
     .codePlace = 3},
    {.name = "style",
     .noun = "tagline style",
     .label = " Tagline style:",
     .routine = FieldRoutine::kStyle,
     .choice = &FormState::styleChoice,
     .options = kStyleOptions,
     .startChoice = style::kNormal,
     .codePlace = 5},
    {.name = "tearline",
     .noun = "tearline",
     .label = " Tearline:",
     .routine = FieldRoutine::kTearline,
     .choice = &FormState::tearlineChoice,
     .options = kTearlineOptions,
     .startChoice = tearline::kYes,
     .codePlace = 4},
    {.name = "monitor",
     .noun = "monitor",
     .label = " Monitor:",
     .routine = FieldRoutine::kMonitor,
     .choice = &FormState::monitorChoice,
     .options = kMonitorOptions,
     .startChoice = monitor::kVgaEga,
     .codePlace = 2},
    {.name = "signature-directory",
     .noun = "signature directory",
     .label = " Signature directory:",
     .routine = FieldRoutine::kSignatureDir,
     .text = &FormState::signatureDir},
    {.name = "work-directory",
     .noun = "work directory",
     .label = " Work directory:",
     .routine = FieldRoutine::kWorkDir,
     .text = &FormState::workDir},
    {.name = "tagline-file",
     .noun = "tagline file",
     .label = " Tagline file:",
     .routine = FieldRoutine::kTaglineFile,
     .choice = &FormState::taglineFileChoice,
     .text = &FormState::otherTaglineFile,
     .options = kTaglineFileOptions,
     .startChoice = taglinefile::kReader},
});

constexpr int CodeBytes() {
  int n = 1;  // the screen's
  for (const FormRow& r : kRows) n += r.codePlace != 0 ? 1 : 0;
  return n;
}

// The code bytes stand at places 2 to CodeBytes(), one field at each: the
// writer and the reader fill line 1 place by place.
constexpr bool CodePlacesContiguous() {
  for (int place = 2; place <= CodeBytes(); ++place) {
    int fields = 0;
    for (const FormRow& r : kRows) fields += r.codePlace == place ? 1 : 0;
    if (fields != 1) return false;
  }
  return true;
}
static_assert(CodePlacesContiguous(), "each code place from 2 up must be one field's, without a gap");

// Only a choice field has a code byte, and every option of it has one.
constexpr bool CodedFieldsHaveCodes() {
  for (const FormRow& r : kRows) {
    if (r.codePlace == 0) continue;
    if (r.choice == nullptr || r.options.empty()) return false;
    for (const FormOption& o : r.options)
      if (o.code == 0) return false;
  }
  return true;
}
static_assert(CodedFieldsHaveCodes(), "a field with a code place needs a code for each option");

// Each routine serves one field, so that a routine names its row.
constexpr bool RoutinesServeOneFieldEach() {
  for (const FormRow& r : kRows) {
    int fields = 0;
    for (const FormRow& other : kRows) fields += other.routine == r.routine ? 1 : 0;
    if (fields != 1) return false;
  }
  return true;
}
static_assert(RoutinesServeOneFieldEach(), "two fields have the same routine");

// The field that `routine` serves.
constexpr const FormRow& RowServedBy(FieldRoutine routine) {
  for (const FormRow& r : kRows)
    if (r.routine == routine) return r;
  throw "no field has this routine";  // not a constant expression: the build fails
}

}  // namespace formtable

// The rows, top to bottom.
constexpr std::span<const FormRow> FormRows() { return formtable::kRows; }

// The rows of the fields that the code names.
inline constexpr int kReaderRow = formtable::RowServedBy(FieldRoutine::kReader).row;
inline constexpr int kStyleRow = formtable::RowServedBy(FieldRoutine::kStyle).row;
inline constexpr int kTearlineRow = formtable::RowServedBy(FieldRoutine::kTearline).row;
inline constexpr int kMonitorRow = formtable::RowServedBy(FieldRoutine::kMonitor).row;
inline constexpr int kSignatureDirRow = formtable::RowServedBy(FieldRoutine::kSignatureDir).row;
inline constexpr int kWorkDirRow = formtable::RowServedBy(FieldRoutine::kWorkDir).row;
inline constexpr int kTaglineFileRow = formtable::RowServedBy(FieldRoutine::kTaglineFile).row;

inline constexpr int kLastFieldRow = formtable::kRows.back().row;
// The code bytes on line 1 of TAV.CFG: the screen's and one per coded field.
inline constexpr int kCodeBytes = formtable::CodeBytes();

// Whether TAV.CFG holds the field's value: a choice field by its code byte,
// a field with a text on a line of its own (config/config_codes.h checks
// that the file has a line for each).
constexpr bool HeldInConfig(const FormRow& r) { return r.codePlace != 0 || r.text != nullptr; }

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
