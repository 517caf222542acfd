// DrawForm: the footer with the two ways out, the title box, the label lines,
// then the focus and every choice field painted once per option so that each
// ends on its start value.
#include "app/draw_form.h"

#include <iterator>
#include <string>

#include "fields/fields.h"
#include "form/choices.h"
#include "form/form_rows.h"
#include "form/form_state.h"
#include "platform/console.h"
#include "platform/drawbox.h"

namespace tav {
namespace {

void PrintAt(int row, int col, const std::string& text, bool lineEnd) {
  Con().Locate(row, col);
  Con().Print(text, lineEnd);
}

constexpr char kBar = '\xB3';        // the separator between the two buttons
constexpr char kRightHalf = '\xDE';  // left of the title box
constexpr char kLeftHalf = '\xDD';   // right of the title box

struct FooterText {
  int col;
  std::string text;
  ColorRole role;
};
// Columns 2 to 30 are the Alt-X button, 32 to 59 the ESC button.
const FooterText kFooterTexts[] = {
    {kSaveButtonFirstCol, "Alt-X", ColorRole::kFooterKey},
    {7, "  Quit and save changes", ColorRole::kFooterText},
    {kSaveButtonLastCol, std::string(" ") + kBar, ColorRole::kFooterBar},
    {kQuitButtonFirstCol, " ESC", ColorRole::kFooterKey},
    {36, "  Quit and lose changes", ColorRole::kFooterText},
    {kQuitButtonLastCol, std::string(" ") + kBar, ColorRole::kFooterBar},
};

void DrawFooter() {
  SetRoleColor(ColorRole::kFooterBar);
  PrintAt(kFooterRow, 1, std::string(80, ' '), true);
  const int last = static_cast<int>(std::size(kFooterTexts)) - 1;
  for (int i = 0; i <= last; ++i) {
    const FooterText& t = kFooterTexts[i];
    SetRoleColor(t.role);
    PrintAt(kFooterRow, t.col, t.text, i == last);
  }
}

void DrawBoxes() {
  const bool colorScheme = Form().colorScreen != 0;
  if (colorScheme) {
    // The ground of rows 1 to 24; the monochrome scheme keeps the cleared screen.
    const ColorPair ground = ColorOf(ColorRole::kGround, true);
    DrawBox(1, 1, 79, 23, "", 0, 0, static_cast<Int16>(ground.fg), static_cast<Int16>(ground.bg), 0);
  }
  const ColorPair box = ColorOf(ColorRole::kTitleBox, colorScheme);
  DrawBox(19, 3, 60, 6, "", 1, 1, static_cast<Int16>(box.fg), static_cast<Int16>(box.bg), 0);
}

void DrawTitle() {
  SetRoleColor(ColorRole::kTitleText);
  PrintAt(3, 35, kProgramTitle, true);
  PrintAt(5, 20, kNoticeLine1, true);  // room for 40 characters
  PrintAt(6, 30, kNoticeLine2, true);  // room for 20 characters
}

// Half cells that widen the blue of the title box by half a cell each side.
void DrawBoxEdges() {
  if (!ColorOf(ColorRole::kBoxEdge, Form().colorScreen != 0).sets()) return;  // not in the monochrome scheme
  SetRoleColor(ColorRole::kBoxEdge);
  for (int row = 2; row <= 7; ++row) {
    PrintAt(row, 17, std::string(1, kRightHalf), true);
    PrintAt(row, 62, std::string(1, kLeftHalf), true);
  }
}

// Whether the row shows the reader's own file among its options.
bool ShowsReaderFile(const FormRow& r) {
  for (const FormOption& o : r.options)
    if (o.readerFile) return true;
  return false;
}

// A row's label and options as one line from column 2 (the label's leading
// blank in column 1 is left alone): blanks up to the label, the label, and
// the options without their trailing blank. A row with the reader's own file
// shows the start reader's file after its options.
std::string LabelLine(const FormRow& r) {
  std::string line(static_cast<std::size_t>(r.labelCol - 1), ' ');
  line += std::string(r.label).substr(1);
  line += ' ';
  std::string options = OptionRow(r);
  if (ShowsReaderFile(r)) {
    options += std::string(" ") + reader::TaglineFile(FormRowAt(kReaderRow)->startChoice) + "  ";
  } else if (!options.empty()) {
    options.pop_back();
  }
  return line + options;
}

void DrawLabelLines() {
  SetRoleColor(ColorRole::kFormText);
  for (const FormRow& r : FormRows()) PrintAt(r.row, 2, LabelLine(r), true);
}

// Each run repaints the labels and moves the focus one row down; the last
// wraps from row 24 to row 10.
void SweepFocus() {
  for (int row = kFirstFieldRow - kRowStep; row <= kLastFieldRow; row += kRowStep) {
    Form().focusRow = row;
    FocusDown();
  }
}

// The last value a choice field's sweep sets: past its last option and
// round to the option it starts on (the first), or its last option when it
// starts there (the Tagline file's reader's own file).
int SweepEnd(const FormRow& r) {
  const int count = static_cast<int>(r.options.size());
  return r.startChoice == count ? count : count + r.startChoice;
}

// Top down. The reader sweep comes before the tagline file sweep: its runs
// leave the show-only request that keeps the pass over Other from opening
// the file name prompt.
void SweepChoices() {
  for (const FormRow& r : FormRows()) {
    if (r.choice == nullptr) continue;
    const Routine routine = RoutineOf(r.routine);
    for (int v = 1; v <= SweepEnd(r); ++v) {
      Form().*r.choice = v;
      routine();
    }
  }
}

}  // namespace

void DrawForm() {
  DrawFooter();
  DrawBoxes();
  DrawTitle();
  DrawBoxEdges();
  DrawLabelLines();
  // The sweeps leave every field on its start value; only the result is
  // worth showing, not each value on the way.
  PresentHold hold(Con());
  SweepFocus();
  SweepChoices();
}

}  // namespace tav
