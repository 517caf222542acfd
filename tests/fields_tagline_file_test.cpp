// The Tagline file field on row 22: steps and their wrap, the empty third
// choice passed over, the blinking missing file, the hidden row, and the
// show-only rules of the Other file entry.
#include <gtest/gtest.h>

#include <ostream>

#include "fields_support.h"

namespace tav::test {
namespace {

// Steps on row 22, with and without a reader file. Other is shown only
// (otherShowOnly set), so no prompt opens here.
struct StepCase {
  const char* readerFile;
  int start;
  int stepBack, stepForward;
  int expected;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << "reader file '" << c.readerFile << "', from " << c.start << ", back " << c.stepBack << ", forward "
      << c.stepForward;
}

constexpr StepCase kStepCases[] = {
    {"TAGLINES.MR", 1, 0, 1, 2},
    {"TAGLINES.MR", 2, 0, 1, 3},
    {"TAGLINES.MR", 3, 0, 1, 1},
    {"TAGLINES.MR", 1, 1, 0, 3},
    {"TAGLINES.MR", 3, 1, 0, 2},
    {"TAGLINES.MR", 2, 1, 0, 1},
    {"TAGLINES.MR", 2, 1, 1, 2},
    {"TAGLINES.MR", 3, 0, 0, 3},
    // No reader file: the third choice is passed over in the direction of travel.
    {"", 2, 0, 1, 1},
    {"", 1, 1, 0, 2},
    {"", 1, 0, 1, 2},
    {"", 3, 0, 0, 1},  // a click on the blank third place
    {"", 4, 1, 0, 2},  // a choice left unmapped while the row was hidden
};

class TaglineSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(TaglineSteps, StepWrapAndPassOver) {
  const StepCase& c = GetParam();
  FormPc form;
  FormState& f = Form();
  f.readerTaglineFile = c.readerFile;
  f.taglineFileChoice = c.start;
  f.otherShowOnly = 1;
  f.stepBack = c.stepBack;
  f.stepForward = c.stepForward;
  TaglineFileField();
  EXPECT_EQ(f.taglineFileChoice, c.expected);
  EXPECT_EQ(f.stepBack, 0);
  EXPECT_EQ(f.stepForward, 0);
  EXPECT_EQ(f.otherShowOnly, c.expected == 2 ? 0 : 1);
  // The chosen option, and only it, is highlighted (blinking: nothing exists
  // in the scratch directory).
  std::string attrs(58, '.');
  const int col = c.expected == 1 ? 23 : c.expected == 2 ? 37 : 44;
  const std::size_t len = c.expected == 1 ? 14 : c.expected == 2 ? 7 : std::string(c.readerFile).size() + 2;
  attrs.replace(static_cast<std::size_t>(col - 23), len, std::string(len, 'B'));
  EXPECT_EQ(form.Attrs(22, 23, 58), attrs);
}

INSTANTIATE_TEST_SUITE_P(Table, TaglineSteps, ::testing::ValuesIn(kStepCases));

// The chosen file is looked for in the signature directory and blinks when
// it is not there; `taglineFileMissing` records the answer.
TEST(TaglineFileField, MissingFileBlinks) {
  struct Case {
    int choice;
    const char* existing;  // file written into the signature directory
    const char* other;     // the typed Other name
    bool missing;
  };
  const Case cases[] = {
      {1, "TAGLINES.TAV", "", false},
      {1, "OTHER.TXT", "", true},
      {3, "TAGLINES.MR", "", false},
      {3, "TAGLINES.TAV", "", true},
      {3, "taglines.mr", "", false},  // the file system matches names as DOS does
      {2, "MINE.TXT", "MINE.TXT", false},
      {2, "MINE.TXT", "mine.txt", false},
      {2, "MINE.TXT", "YOURS.TXT", true},
      {2, "MINE.TXT", "", true},  // the directory itself is never a tagline file
  };
  for (bool color : {true, false}) {
    for (const Case& c : cases) {
      FormPc form(color);
      form.dir.Write(c.existing, "a tagline\n");
      FormState& f = Form();
      f.otherTaglineFile = c.other;
      f.otherShowOnly = 1;
      f.taglineFileChoice = c.choice;
      TaglineFileField();
      SCOPED_TRACE(std::string(c.existing) + " / " + c.other);
      EXPECT_EQ(f.taglineFileMissing, c.missing ? 1 : 0);
      const int col = c.choice == 1 ? 23 : c.choice == 2 ? 37 : 44;
      EXPECT_EQ(form.pc.Attr(22, col), c.missing ? kBlinking : kHighlight);
      EXPECT_EQ(form.pc.Attr(22, col + 5), c.missing ? kBlinking : kHighlight);
    }
  }
}

// The relative signature directory is joined with one backslash.
TEST(TaglineFileField, LooksInARelativeSignatureDirectory) {
  FormPc form;
  form.dir.Write("SIG/TAGLINES.TAV", "x\n");
  Form().taglineFileChoice = 1;
  for (const char* dir : {"sig", "SIG", ".\\sig", "c:sig"}) {
    Form().signatureDir = dir;
    TaglineFileField();
    EXPECT_EQ(Form().taglineFileMissing, 0) << dir;
  }
  Form().signatureDir = "nosuch";
  TaglineFileField();
  EXPECT_EQ(Form().taglineFileMissing, 1);
}

// The label of row 22 is highlighted by every run while it has the focus.
TEST(TaglineFileField, LabelHighlightFollowsTheFocus) {
  FormPc form;
  for (int row : {22, 10, 20}) {
    Form().focusRow = row;
    TaglineFileField();
    EXPECT_EQ(form.Attrs(22, 8, 15), row == 22 ? "HHHHHHHHHHHHHH." : "...............");
    EXPECT_EQ(form.pc.Text(22, 8, 15), " Tagline file: ");
  }
}

// While the style is None the row stays blank whatever reaches the routine;
// the steps change the stored choice, and the first run with another style
// maps it back into range.
TEST(TaglineFileField, HiddenRowKeepsStepsUntilShownAgain) {
  struct Case {
    int start;
    int forwardSteps;  // negative: steps back
    int shownAs;
  };
  const Case cases[] = {{3, 1, 1}, {1, -1, 3}, {2, -1, 1}, {3, 3, 3}, {1, 2, 3}, {1, -2, 2}};
  for (const Case& c : cases) {
    FormPc form;
    FormState& f = Form();
    f.otherShowOnly = 1;
    f.taglineFileChoice = c.start;
    f.focusRow = 12;
    f.styleChoice = 4;
    StyleField();
    for (int i = 0; i < std::abs(c.forwardSteps); ++i) {
      (c.forwardSteps > 0 ? f.stepForward : f.stepBack) = 1;
      TaglineFileField();
      EXPECT_EQ(form.pc.Row(22), "");
      EXPECT_EQ(f.stepBack + f.stepForward, 0);
    }
    EXPECT_EQ(f.taglineFileChoice, c.start + c.forwardSteps);
    f.styleChoice = 1;
    StyleField();
    EXPECT_EQ(f.taglineFileChoice, c.shownAs) << c.start << " " << c.forwardSteps;
    EXPECT_EQ(form.pc.Text(22, 8, 35), " Tagline file:  TAGLINES.TAV  Other");
  }
}

// --- the Other file entry's show-only requests

// Steps row 22 once in a direction; true when the name prompt opened (the
// typed name then is "x").
bool StepShowsPrompt(FormPc& form, bool forward) {
  FormState& f = Form();
  f.otherTaglineFile.clear();
  form.script().Char('x').Char('\r');
  (forward ? f.stepForward : f.stepBack) = 1;
  TaglineFileField();
  const bool prompted = f.otherTaglineFile == "x";
  if (!prompted) {
    // Take back the unused keys: a fresh script for the next step.
    EXPECT_FALSE(form.script().ScriptDone());
    form.con().WaitKey();
    form.con().WaitKey();
  }
  return prompted;
}

TEST(OtherFileEntry, ChoosingOtherOpensThePromptUnlessAShowOnlyRequestWaits) {
  struct Case {
    const char* name;
    void (*before)();  // runs with the choice on "TAGLINES.TAV"
    bool firstPrompts;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, true},
      {"reader changed",
       [] {
         Form().stepForward = 1;
         ReaderField();
       },
       false},
      {"same reader clicked again", [] { ReaderField(); }, false},
      {"signature directory entered", [] { SignatureDirEntry(); }, false},
      {"style changed",
       [] {
         Form().styleChoice = 2;
         StyleField();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormPc form;
    form.BindTraps();
    Form().focusRow = 22;
    Form().taglineFileChoice = 1;
    form.script().Char('\r');  // ends the signature directory entry
    c.before();
    if (std::string(c.name) != "signature directory entered") {
      form.con().WaitKey();  // the Enter was not needed
    }
    ASSERT_TRUE(form.script().ScriptDone());
    EXPECT_EQ(StepShowsPrompt(form, true), c.firstPrompts);
    EXPECT_EQ(Form().taglineFileChoice, 2);
    // Away and back: the prompt opens now in every case.
    Form().stepBack = 1;
    TaglineFileField();
    EXPECT_TRUE(StepShowsPrompt(form, true));
    EXPECT_EQ(Form().otherShowOnly, 0);
  }
}

// With Other chosen, the signature directory entry redraws row 22 and uses
// the request up; the next choice of Other prompts at once.
TEST(OtherFileEntry, SignatureDirectoryWithOtherChosenUsesTheRequestUp) {
  FormPc form;
  form.dir.Write("SIG/MINE.TAG", "x\n");
  FormState& f = Form();
  f.otherTaglineFile = "mine.tag";
  f.otherShowOnly = 1;
  f.taglineFileChoice = 2;
  TaglineFileField();
  EXPECT_EQ(f.taglineFileMissing, 1);  // not in the scratch directory itself

  f.signatureDir.clear();
  form.script().Text("sig").Char('\r');
  SignatureDirEntry();
  EXPECT_EQ(f.otherShowOnly, 0);
  EXPECT_EQ(f.taglineFileMissing, 0);
  EXPECT_EQ(form.Attrs(22, 37, 7), "HHHHHHH");
  EXPECT_EQ(f.otherTaglineFile, "mine.tag");

  f.stepForward = 1;
  TaglineFileField();  // to the reader's own file
  EXPECT_TRUE(StepShowsPrompt(form, false));
}

// Both requests set: one is used per run, otherShowOnly first.
TEST(OtherFileEntry, OneRequestPerRunOtherFirst) {
  FormPc form;
  FormState& f = Form();
  f.otherShowOnly = 1;
  f.styleShowOnly = 1;
  OtherFileEntry();
  EXPECT_EQ(f.otherShowOnly, 0);
  EXPECT_EQ(f.styleShowOnly, 1);
  OtherFileEntry();
  EXPECT_EQ(f.styleShowOnly, 0);
  form.script().Text("abc").Char('\r');
  OtherFileEntry();
  EXPECT_EQ(f.otherTaglineFile, "abc");
}

// The prompt while typing, and the row afterwards: the choices again, with
// Other highlighted or blinking, and the typed name no longer shown.
TEST(OtherFileEntry, PromptAndRowAfterTyping) {
  for (bool color : {true, false}) {
    FormPc form(color);
    form.dir.Write("TAGS.TXT", "x\n");
    FormState& f = Form();
    f.taglineFileChoice = 2;
    form.script().Text("tags");
    EXPECT_THROW(TaglineFileField(), InputExhausted);  // stopped while typing
    EXPECT_EQ(form.pc.Row(22), "        Tagline file: Other file: TAGS");
    // The row is cleared from column 23 in the colours found there.
    const std::string edit(12, color ? 'E' : 'H');
    EXPECT_EQ(form.Attrs(22, 23, 58), "............" + edit + std::string(34, '.'));
    EXPECT_EQ(form.con().cursorCol(), 39);
    EXPECT_TRUE(form.con().cursorVisible());

    form.script().Text(".txt").Char('\r');
    OtherFileEntry();  // the typing goes on from where it stopped
    EXPECT_EQ(f.otherTaglineFile, "tags.txt");
    EXPECT_EQ(f.taglineFileMissing, 0);
    EXPECT_EQ(form.pc.Text(22, 23, 58), " TAGLINES.TAV  Other  TAGLINES.MR " + std::string(24, ' '));
    EXPECT_EQ(form.Attrs(22, 23, 58), std::string(14, '.') + "HHHHHHH" + std::string(37, '.'));

    form.script().Char('\b').Char('\r');
    OtherFileEntry();
    EXPECT_EQ(f.taglineFileMissing, 1);
    EXPECT_EQ(form.Attrs(22, 37, 7), "BBBBBBB");
  }
}

}  // namespace
}  // namespace tav::test
