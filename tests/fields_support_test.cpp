// The scaffolding of the field tests (fields_support.h), and a golden check
// of the field rows it paints.
#include "fields_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "form/traps.h"
#include "platform/console.h"
#include "support/scripted_backend.h"

namespace tav::test {

FormPc::FormPc(bool color, int mouseButtons) : pc(color, mouseButtons) {
  ResetForm();
  FormState& f = Form();
  f.colorScreen = color ? 1 : 0;
  f.mouseButtons = static_cast<std::int16_t>(mouseButtons);
  f.readerTaglineFile = "TAGLINES.MR";
  f.signatureDir = DosPath(dir.path());
  // The ground: rows 1 to 24 in 15 on 3 (colour) or the black cleared screen.
  con().SetColor(color ? 15 : 0, color ? 3 : 0);
  con().ClearScreen();
  f.focusRow = kFirstFieldRow - kRowStep;
  FocusDown();
  // Each choice field top down on the option it starts on.
  for (const FormRow& r : FormRows()) {
    if (r.choice == nullptr) continue;
    f.*r.choice = r.startChoice;
    RoutineOf(r.routine)();
  }
  // The first paint's run with the choice Other uses up the reader's request.
  f.otherShowOnly = 0;
  f.leftPresses = f.rightPresses = 0;
}

void FormPc::BindTraps(std::function<void()> altX) {
  Console& c = con();
  c.DefineUserKey(15, shift::kNone, scan::kEnd);
  c.DefineUserKey(16, shift::kNone, scan::kHome);
  c.DefineUserKey(17, shift::kNone, scan::kPgUp);
  c.DefineUserKey(18, shift::kNone, scan::kPgDn);
  c.DefineUserKey(19, shift::kAlt, scan::kAltX);
  for (int k = trap::kFirst; k <= trap::kLast; ++k) c.EnableTrap(k);
  c.BindTrap(11, FocusUp);
  c.BindTrap(12, StepLeft);
  c.BindTrap(13, StepRight);
  c.BindTrap(14, FocusDown);
  c.BindTrap(15, FocusEnd);
  c.BindTrap(16, FocusHome);
  c.BindTrap(17, FocusHome);
  c.BindTrap(18, FocusEnd);
  c.BindTrap(19, std::move(altX));
}

void FormPc::Press(PcKey key) {
  con().PushKey(key);
  con().Dispatch();
}

std::string FormPc::Attrs(int row, int col, int len) const {
  std::string s;
  for (int c = col; c < col + len; ++c) {
    switch (pc.Attr(row, c)) {
      case kColorText:
      case kMonoText:
        s += '.';
        break;
      case kMonoGround:
        s += ' ';
        break;
      case kHighlight:
        s += 'H';
        break;
      case kBlinking:
        s += 'B';
        break;
      case kColorEdit:
        s += 'E';
        break;
      default:
        s += '?';
        break;
    }
  }
  return s;
}

int FormPc::HighlightedLabelRow() const {
  int found = 0;
  for (const FormRow& r : FormRows()) {
    if (pc.Attr(r.row, kLabelEndCol) != kHighlight) continue;
    if (found != 0) return -1;
    found = r.row;
  }
  return found;
}

namespace {

// The field rows as text lines and attribute lines, one pair per row.
std::string FieldRows(const FormPc& form) {
  std::ostringstream out;
  for (const FormRow& r : FormRows()) out << form.pc.Text(r.row) << "|\n" << form.Attrs(r.row) << "|\n";
  return out.str();
}

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(TAV_FIXTURES) + "/fields/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The field rows as the first paint leaves them, both schemes: every label,
// option row and highlight in its columns and colours. The reader's file is
// not in the (empty) signature directory, so it blinks.
TEST(FieldRows, FirstPaintMatchesGolden) {
  for (bool color : {true, false}) {
    FormPc form(color);
    EXPECT_EQ(FieldRows(form), Golden(color ? "rows_color.txt" : "rows_mono.txt")) << "color " << color;
    EXPECT_EQ(Form().taglineFileMissing, 1);
    EXPECT_EQ(form.HighlightedLabelRow(), 10);
    EXPECT_EQ(form.con().mouse().calls(), 0) << "no mouse, no mouse call";
  }
}

}  // namespace
}  // namespace tav::test
