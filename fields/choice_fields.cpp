// The four choice fields: Offline reader, Tagline style, Tearline, Monitor.
// Each applies a pending step request, repaints its option row with the
// chosen option highlighted and, for the reader and the style, brings the
// Tagline file row up to date.
#include <iterator>
#include <span>

#include "fields/fields.h"
#include "fields/scheme.h"
#include "fields/trap_hold.h"

namespace tav {
namespace {

struct Option {
  int col;
  const char* chosenText;  // the option with a blank on each side
};

struct ChoiceRow {
  int row;
  const char* optionRow;  // printed from column 23
  std::span<const Option> options;
};

constexpr Option kReaderOptions[] = {{23, " SLMR "},      {29, " OLX "},     {34, " OFFLINE "},
                                     {43, " Blue Wave "}, {54, " Jabber "}, {62, " Other "}};
constexpr const char* kReaderFiles[] = {"TAGLINES.MR", "TAGLINES.OLX", "OFFLINE.TAG",
                                        "TAGLINES.BW", "TAGLINES.TAG", ""};
constexpr Option kStyleOptions[] = {{23, " Normal "}, {31, " Blue Wave "}, {42, " Fidonet "}, {51, " None "}};
constexpr Option kTearlineOptions[] = {{23, " Yes "}, {28, " No "}};
constexpr Option kMonitorOptions[] = {{23, " VGA/EGA "}, {32, " CGA "}, {37, " Monochrome "}};

constexpr ChoiceRow kReaderRow{10, " SLMR  OLX  OFFLINE  Blue Wave  Jabber  Other ", kReaderOptions};
constexpr ChoiceRow kStyleRow{12, " Normal  Blue Wave  Fidonet  None ", kStyleOptions};
constexpr ChoiceRow kTearlineRow{14, " Yes  No ", kTearlineOptions};
constexpr ChoiceRow kMonitorRow{16, " VGA/EGA  CGA  Monochrome ", kMonitorOptions};

constexpr int kStyleNone = 4;

// Applies the step requests to `value`, repaints the option row and
// highlights the chosen option; `value` ends inside 1..N.
void StepAndShow(int& value, const ChoiceRow& field) {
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
  con.Locate(field.row, 23);
  con.Print(field.optionRow, true);
  fields::SetHighlightColor();
  value = fields::Wrapped(value, static_cast<int>(field.options.size()));
  const Option& chosen = field.options[static_cast<std::size_t>(value - 1)];
  con.Locate(field.row, chosen.col);
  con.Print(chosen.chosenText, true);
}

}  // namespace

void ReaderField() {
  fields::TrapHold hold;
  FormState& f = Form();
  f.otherShowOnly = 1;
  StepAndShow(f.readerChoice, kReaderRow);
  f.readerTaglineFile = kReaderFiles[f.readerChoice - 1];
  TaglineFileField();
}

const char* ReaderTaglineFileName(int readerChoice) {
  if (readerChoice < 1 || readerChoice > static_cast<int>(std::size(kReaderFiles))) return "";
  return kReaderFiles[readerChoice - 1];
}

void StyleField() {
  fields::TrapHold hold;
  FormState& f = Form();
  StepAndShow(f.styleChoice, kStyleRow);
  if (f.styleChoice != kStyleNone) {
    f.styleShowOnly = 1;
    TaglineFileField();
  } else {
    Con().Locate(22, 1);
    ClearToEol();
  }
}

void TearlineField() {
  fields::TrapHold hold;
  StepAndShow(Form().tearlineChoice, kTearlineRow);
}

void MonitorField() {
  fields::TrapHold hold;
  StepAndShow(Form().monitorChoice, kMonitorRow);
}

}  // namespace tav
