// The four choice fields: the chosen option's place on each row, the wrap at
// both ends, the style None hiding row 22 and the reader's own tagline file.
#include <gtest/gtest.h>

#include "fields_support.h"

namespace tav::test {
namespace {

struct ChoiceField {
  const char* name;
  int row;
  void (*routine)();
  int FormState::*value;
  const char* optionRow;
  std::vector<std::pair<int, std::string>> options;  // column and chosen text
};

const std::vector<ChoiceField>& Fields() {
  static const std::vector<ChoiceField> fields = {
      {"Reader",
       10,
       ReaderField,
       &FormState::readerChoice,
       " SLMR  OLX  OFFLINE  Blue Wave  Jabber  Other ",
       {{23, " SLMR "},
        {29, " OLX "},
        {34, " OFFLINE "},
        {43, " Blue Wave "},
        {54, " Jabber "},
        {62, " Other "}}},
      {"Style",
       12,
       StyleField,
       &FormState::styleChoice,
       " Normal  Blue Wave  Fidonet  None ",
       {{23, " Normal "}, {31, " Blue Wave "}, {42, " Fidonet "}, {51, " None "}}},
      {"Tearline", 14, TearlineField, &FormState::tearlineChoice, " Yes  No ", {{23, " Yes "}, {28, " No "}}},
      {"Monitor",
       16,
       MonitorField,
       &FormState::monitorChoice,
       " VGA/EGA  CGA  Monochrome ",
       {{23, " VGA/EGA "}, {32, " CGA "}, {37, " Monochrome "}}},
  };
  return fields;
}

// The attribute letters of a row from column 23: the option row in form text
// colour with exactly the chosen text highlighted.
std::string ExpectedOptionAttrs(const ChoiceField& field, int value) {
  std::string s(std::string(field.optionRow).size(), '.');
  const auto& [col, text] = field.options[static_cast<std::size_t>(value - 1)];
  s.replace(static_cast<std::size_t>(col - 23), text.size(), std::string(text.size(), 'H'));
  return s;
}

// Every option of every field, chosen directly (as a click does) and with
// each request: the step, the wrap, the highlight's place and the row text.
TEST(ChoiceFields, EveryOptionAndStepShowsTheChosenOptionOnly) {
  struct Step {
    const char* name;
    int stepBack, stepForward, delta;
  };
  const Step steps[] = {{"none", 0, 0, 0}, {"back", 1, 0, -1}, {"forward", 0, 1, 1}, {"both", 1, 1, 0}};
  for (const ChoiceField& field : Fields()) {
    const int n = static_cast<int>(field.options.size());
    for (int start = 1; start <= n; ++start) {
      for (const Step& step : steps) {
        FormPc form;
        FormState& f = Form();
        f.*field.value = start;
        f.stepBack = step.stepBack;
        f.stepForward = step.stepForward;
        field.routine();
        const int expected = (start - 1 + step.delta + n) % n + 1;
        SCOPED_TRACE(std::string(field.name) + " from " + std::to_string(start) + " step " + step.name);
        EXPECT_EQ(f.*field.value, expected);
        EXPECT_EQ(f.stepBack, 0);
        EXPECT_EQ(f.stepForward, 0);
        const int len = static_cast<int>(std::string(field.optionRow).size());
        EXPECT_EQ(form.pc.Text(field.row, 23, len), field.optionRow);
        EXPECT_EQ(form.Attrs(field.row, 23, len), ExpectedOptionAttrs(field, expected));
      }
    }
  }
}

// The first paint runs each field with one value past its last option: the
// field lands on its first option.
TEST(ChoiceFields, OnePastTheLastOptionIsTheFirst) {
  for (const ChoiceField& field : Fields()) {
    FormPc form;
    Form().*field.value = static_cast<int>(field.options.size()) + 1;
    field.routine();
    EXPECT_EQ(Form().*field.value, 1) << field.name;
    EXPECT_EQ(form.Attrs(field.row, 23, 3), "HHH") << field.name;
  }
}

// The style None blanks row 22 from column 1; another style draws it again
// with the current choice, and without the Other name prompt.
TEST(ChoiceFields, StyleNoneBlanksTaglineRowAndAnotherStyleRedrawsIt) {
  for (bool color : {true, false}) {
    for (int choice : {1, 2, 3}) {
      FormPc form(color);
      FormState& f = Form();
      f.taglineFileChoice = choice;
      f.otherShowOnly = 1;  // shows Other without a prompt
      TaglineFileField();
      const std::string shown = form.pc.Text(22);
      const std::string attrs = form.Attrs(22);

      f.focusRow = 12;
      f.styleChoice = 4;
      StyleField();
      EXPECT_EQ(form.pc.Row(22), "");
      EXPECT_EQ(form.Attrs(22), std::string(80, color ? '.' : ' '));

      for (int style : {1, 2, 3}) {
        f.styleChoice = 4;
        StyleField();
        f.styleChoice = style;
        EXPECT_NO_THROW(StyleField()) << "no prompt";
        EXPECT_EQ(form.pc.Text(22), shown) << "style " << style << " choice " << choice;
        EXPECT_EQ(form.Attrs(22), attrs);
        EXPECT_EQ(f.styleShowOnly, 0);
        EXPECT_EQ(f.taglineFileChoice, choice);
      }
    }
  }
}

// The reader's own file follows the reader; the reader Other has none, which
// shows as two blanks at column 44 and moves a chosen third choice to
// "TAGLINES.TAV".
TEST(ChoiceFields, ReaderSetsItsTaglineFile) {
  struct Case {
    int reader;
    const char* file;
  };
  const Case cases[] = {{1, "TAGLINES.MR"}, {2, "TAGLINES.OLX"}, {3, "OFFLINE.TAG"},
                        {4, "TAGLINES.BW"}, {5, "TAGLINES.TAG"}, {6, ""}};
  for (const Case& c : cases) {
    FormPc form;
    form.dir.Write("TAGLINES.TAV", "x\n");
    form.dir.Write("OFFLINE.TAG", "x\n");
    Form().readerChoice = c.reader;
    ReaderField();
    const std::string file = c.file;
    SCOPED_TRACE(file);
    EXPECT_EQ(Form().readerTaglineFile, file);
    EXPECT_EQ(form.pc.Text(22, 44, 14), (" " + file + " ").append(12 - file.size(), ' '));
    if (file.empty()) {
      EXPECT_EQ(Form().taglineFileChoice, 1);
      EXPECT_EQ(form.Attrs(22, 23, 14), std::string(14, 'H'));  // TAGLINES.TAV, found
      EXPECT_EQ(Form().taglineFileMissing, 0);
    } else {
      EXPECT_EQ(Form().taglineFileChoice, 3);
      const bool found = file == "OFFLINE.TAG";
      EXPECT_EQ(form.Attrs(22, 44, static_cast<int>(file.size()) + 2),
                std::string(file.size() + 2, found ? 'H' : 'B'));
      EXPECT_EQ(Form().taglineFileMissing, found ? 0 : 1);
    }
    EXPECT_EQ(Form().otherShowOnly, 1);  // left for the next Other file entry
  }
}

// With the Other choice on row 22, a reader change redraws it and does not
// open the name prompt; the request is used up by that redraw.
TEST(ChoiceFields, ReaderChangeWithOtherChosenOnlyShowsTheRow) {
  FormPc form;
  FormState& f = Form();
  f.otherShowOnly = 1;
  f.taglineFileChoice = 2;
  TaglineFileField();
  f.stepForward = 1;
  EXPECT_NO_THROW(ReaderField());  // a prompt would wait for a key that never comes
  EXPECT_EQ(f.readerChoice, 2);
  EXPECT_EQ(f.taglineFileChoice, 2);
  EXPECT_EQ(f.otherShowOnly, 0);
  EXPECT_EQ(form.pc.Text(22, 23, 35), " TAGLINES.TAV  Other  TAGLINES.OLX ");
}

}  // namespace
}  // namespace tav::test
