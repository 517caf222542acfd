// The loaded values on the form. DrawForm leaves every field on its start
// value; the loaded ones are then set and shown by the same field routines
// that the keys use, so that the form is as consistent as after typing them:
// the reader's own file follows the reader, the Tagline file row follows the
// style, and the chosen tagline file is looked for in the loaded directory.
#include "app/loaded_form.h"

#include <array>
#include <string_view>

#include "fields/fields.h"
#include "form/form_rows.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace tav {
namespace {

// The note, centred on row 8 in the form text colour, written into the
// screen cells so that the cursor and colours of the program stay as they
// are; the first key puts the row back as it was.
void ShowNote() {
  Screen& screen = Con().screen();
  std::array<Cell, Screen::kCols> before{};
  for (int col = 1; col <= Screen::kCols; ++col) before[col - 1] = screen.at(kStatusRow, col);
  const std::string_view note = kNothingLoadedNote;
  const ColorPair text = ColorOf(ColorRole::kFormText, Form().colorScreen != 0);
  const std::uint8_t attr = MakeAttr(text.fg, text.bg);
  const int first = (Screen::kCols - static_cast<int>(note.size())) / 2 + 1;
  for (std::size_t i = 0; i < note.size(); ++i)
    screen.Put(kStatusRow, first + static_cast<int>(i), Cell{static_cast<std::uint8_t>(note[i]), attr});
  Con().BeforeNextKey([before] {
    Screen& s = Con().screen();
    for (int col = 1; col <= Screen::kCols; ++col) s.Put(kStatusRow, col, before[col - 1]);
  });
}

}  // namespace

void ShowLoadedValues(const FormStart& start) {
  if (!start.load) return;
  if (!start.loaded) {
    ShowNote();
    return;
  }
  const FormState& s = *start.loaded;
  FormState& f = Form();
  // The show-only requests stay as DrawForm left them.
  const int otherShowOnly = f.otherShowOnly;
  const int styleShowOnly = f.styleShowOnly;

  // The typed fields first: the tagline file is looked for in the directory.
  for (const FormRow& row : FormRows()) {
    if (row.choice != nullptr) continue;
    f.*row.text = s.*row.text;
    ShowDirectory(f.*row.text, row.row);
  }

  // The choice fields top down: the reader sets its own tagline file, the
  // style shows or hides the Tagline file row.
  for (const FormRow& row : FormRows()) {
    if (row.choice == nullptr || row.text != nullptr || !HeldInConfig(row)) continue;
    f.*row.choice = s.*row.choice;
    RoutineOf(row.routine)();
  }

  // A choice with a typed name last (the Tagline file, looked for in the
  // loaded directory).
  for (const FormRow& row : FormRows()) {
    if (row.choice == nullptr || row.text == nullptr) continue;
    f.*row.text = s.*row.text;
    f.*row.choice = s.*row.choice;
    f.otherShowOnly = 1;  // shown, never the Other name prompt
    RoutineOf(row.routine)();
  }

  f.otherShowOnly = otherShowOnly;
  f.styleShowOnly = styleShowOnly;
}

}  // namespace tav
