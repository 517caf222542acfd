// Focus movement: Up, Down, Home, End, PgUp and PgDn through their traps,
// the label repaint, the hidden row 22 while the style is None, and Left and
// Right stepping the focused field.
#include <gtest/gtest.h>

#include "fields_support.h"
#include "platform/keys.h"

namespace tav::test {
namespace {

struct LabelText {
  int row;
  int col;
  const char* text;
};
constexpr LabelText kLabels[] = {
    {10, 6, " Offline reader:"}, {12, 7, " Tagline style:"},       {14, 12, " Tearline:"},
    {16, 13, " Monitor:"},       {18, 1, " Signature directory:"}, {20, 6, " Work directory:"},
    {22, 8, " Tagline file:"},
};

struct FocusCase {
  const char* name;
  std::uint8_t scan;
  int style;
  int fromRow;
  int toRow;
};

constexpr FocusCase kFocusCases[] = {
    {"UpFromReaderToTaglineFile", scan::kUp, 1, 10, 22},
    {"UpFromReaderStyleNoneToWorkDir", scan::kUp, 4, 10, 20},
    {"UpFromTaglineFile", scan::kUp, 1, 22, 20},
    {"UpFromStyle", scan::kUp, 1, 12, 10},
    {"DownFromTaglineFileToReader", scan::kDown, 1, 22, 10},
    {"DownFromWorkDirToTaglineFile", scan::kDown, 1, 20, 22},
    {"DownFromWorkDirStyleNoneToReader", scan::kDown, 4, 20, 10},
    {"DownFromReader", scan::kDown, 1, 10, 12},
    {"HomeToTaglineFile", scan::kHome, 1, 14, 22},
    {"HomeStyleNoneToReader", scan::kHome, 4, 14, 10},
    {"PgUpToTaglineFile", scan::kPgUp, 2, 10, 22},
    {"PgUpStyleNoneToReader", scan::kPgUp, 4, 20, 10},
    {"EndToWorkDir", scan::kEnd, 1, 10, 20},
    {"EndFromTaglineFileToWorkDir", scan::kEnd, 3, 22, 20},
    {"EndStyleNoneToWorkDir", scan::kEnd, 4, 12, 20},
    {"PgDnToWorkDir", scan::kPgDn, 1, 10, 20},
    {"PgDnStyleNoneToWorkDir", scan::kPgDn, 4, 10, 20},
};

class FocusKeys : public ::testing::TestWithParam<std::tuple<FocusCase, bool>> {};

// One label highlighted (the new focus), every other label in the form text
// colour, and row 22 blank from column 1 while the style is None.
TEST_P(FocusKeys, MoveFocusAndHighlightExactlyOneLabel) {
  const auto& [c, color] = GetParam();
  FormPc form(color);
  form.BindTraps();
  // The style is set without running its field, so row 22 still shows: the
  // focus routine itself must blank it.
  Form().styleChoice = c.style;
  Form().focusRow = c.fromRow;
  form.Press(Ext(c.scan));

  EXPECT_EQ(Form().focusRow, c.toRow);
  EXPECT_EQ(form.HighlightedLabelRow(), c.toRow);
  for (const LabelText& label : kLabels) {
    if (label.row == 22 && c.style == 4) continue;
    const int len = static_cast<int>(std::string(label.text).size());
    EXPECT_EQ(form.pc.Text(label.row, label.col, len), label.text);
    const std::string expected(static_cast<std::size_t>(len), label.row == c.toRow ? 'H' : '.');
    EXPECT_EQ(form.Attrs(label.row, label.col, len), expected) << "row " << label.row;
  }
  if (c.style == 4) {
    EXPECT_EQ(form.pc.Row(22), "");
    EXPECT_EQ(form.Attrs(22), std::string(80, color ? '.' : ' '));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FocusKeys,
                         ::testing::Combine(::testing::ValuesIn(kFocusCases), ::testing::Bool()),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "Color" : "Mono");
                         });

// Going round the form with the style None never lands on row 22 and never
// prints its label there.
TEST(Focus, StyleNoneRowStaysBlankThroughEveryFocusKey) {
  FormPc form;
  form.BindTraps();
  Form().focusRow = 12;
  Form().styleChoice = 4;
  StyleField();
  const std::uint8_t keys[] = {scan::kUp,   scan::kUp,  scan::kUp,   scan::kDown, scan::kDown,
                               scan::kHome, scan::kEnd, scan::kPgUp, scan::kPgDn, scan::kDown};
  for (std::uint8_t k : keys) {
    form.Press(Ext(k));
    EXPECT_NE(Form().focusRow, 22);
    EXPECT_EQ(form.pc.Row(22), "") << "after scan " << int{k};
    EXPECT_EQ(form.HighlightedLabelRow(), Form().focusRow);
  }
}

// A full round of Down visits every row in order; the first paint's sweep
// from row 8 ends on row 10.
TEST(Focus, DownVisitsEveryRowAndWraps) {
  FormPc form;
  const int expected[] = {12, 14, 16, 18, 20, 22, 10};
  for (int row : expected) {
    FocusDown();
    EXPECT_EQ(Form().focusRow, row);
    EXPECT_EQ(form.HighlightedLabelRow(), row);
  }
  for (int start = kFirstFieldRow - kRowStep; start <= kLastFieldRow; start += kRowStep) {
    Form().focusRow = start;
    FocusDown();
  }
  EXPECT_EQ(Form().focusRow, 10);
  EXPECT_EQ(form.HighlightedLabelRow(), 10);
}

// Each pass of the focus routines hides the pointer once (the main loop
// shows it again); the pass over the hidden row hides it a second time.
TEST(Focus, HidesThePointerOncePerPass) {
  struct Case {
    int style;
    void (*routine)();
    int hides;
  };
  const Case cases[] = {{1, FocusUp, 1},   {4, FocusUp, 2},  {1, FocusDown, 1}, {1, FocusHome, 1},
                        {4, FocusHome, 2}, {1, FocusEnd, 1}, {1, StepRight, 1}, {1, StepLeft, 1}};
  for (const Case& c : cases) {
    FormPc form(true, 2);
    Form().styleChoice = c.style;
    Form().focusRow = 10;
    const int before = form.con().mouse().visibility();
    c.routine();
    EXPECT_EQ(before - form.con().mouse().visibility(), c.hides) << "style " << c.style;
  }
}

// Left and Right on every row: the choice rows step their value (wrapping),
// the directory rows open their entry without stepping anything, row 22
// steps the tagline file choice. No request is left behind.
struct StepCase {
  int row;
  std::uint8_t scan;
  int FormState::*value;  // the choice that steps; nullptr for an entry
  int expected;
  int taglineAfter = 0;  // the tagline file choice afterwards; 0: unchanged
};

constexpr StepCase kStepCases[] = {
    {10, scan::kRight, &FormState::readerChoice, 2},
    {10, scan::kLeft, &FormState::readerChoice, 6, 1},  // Other has no file of its own
    {12, scan::kRight, &FormState::styleChoice, 2},
    {12, scan::kLeft, &FormState::styleChoice, 4},
    {14, scan::kRight, &FormState::tearlineChoice, 2},
    {14, scan::kLeft, &FormState::tearlineChoice, 2},
    {16, scan::kRight, &FormState::monitorChoice, 2},
    {16, scan::kLeft, &FormState::monitorChoice, 3},
    {22, scan::kRight, &FormState::taglineFileChoice, 1},
    {22, scan::kLeft, &FormState::taglineFileChoice, 2},  // Other: the name prompt opens
    {18, scan::kRight, nullptr, 0},
    {18, scan::kLeft, nullptr, 0},
    {20, scan::kRight, nullptr, 0},
    {20, scan::kLeft, nullptr, 0},
};

class StepKeys : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepKeys, StepTheFocusedFieldOnly) {
  const StepCase& c = GetParam();
  FormPc form;
  form.BindTraps();
  Form().focusRow = c.row;
  const FormState before = Form();
  // The entries (and the Other file prompt) read what is typed.
  form.script().Text("ab").Char('\r');
  form.Press(Ext(c.scan));

  const FormState& f = Form();
  EXPECT_EQ(f.stepBack, 0);
  EXPECT_EQ(f.stepForward, 0);
  EXPECT_EQ(f.focusRow, c.row);
  int FormState::*choices[] = {&FormState::readerChoice, &FormState::styleChoice, &FormState::tearlineChoice,
                               &FormState::monitorChoice, &FormState::taglineFileChoice};
  for (auto choice : choices) {
    if (choice == c.value) {
      EXPECT_EQ(f.*choice, c.expected);
    } else if (choice == &FormState::taglineFileChoice && c.taglineAfter != 0) {
      EXPECT_EQ(f.*choice, c.taglineAfter);
    } else {
      EXPECT_EQ(f.*choice, before.*choice);
    }
  }
  const bool typed = c.value == nullptr || (c.row == 22 && c.expected == 2);
  EXPECT_EQ(form.script().ScriptDone(), typed);
  if (c.row == 18) {
    EXPECT_EQ(f.signatureDir, before.signatureDir + "ab");
  }
  if (c.row == 20) {
    EXPECT_EQ(f.workDir, "ab");
  }
  if (c.row == 22 && c.expected == 2) {
    EXPECT_EQ(f.otherTaglineFile, "ab");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, StepKeys, ::testing::ValuesIn(kStepCases), [](const auto& p) {
  return "Row" + std::to_string(p.param.row) + (p.param.scan == scan::kLeft ? "Left" : "Right");
});

// Without a mouse no pointer call is made by any focus key.
TEST(Focus, NoMouseCallWithoutAMouse) {
  FormPc form(true, 0);
  form.BindTraps();
  // Left and Right end on the Work directory row and open its entry.
  form.script().Char('\r').Char('\r');
  for (std::uint8_t k :
       {scan::kUp, scan::kDown, scan::kHome, scan::kEnd, scan::kPgUp, scan::kPgDn, scan::kLeft, scan::kRight})
    form.Press(Ext(k));
  EXPECT_EQ(form.con().mouse().calls(), 0);
}

}  // namespace
}  // namespace tav::test
