// The Signature directory and Work directory entries: trailing backslashes,
// the case of what is stored and shown, long values, ESC keeping what was
// typed, and what the signature directory redraws on row 22.
#include <gtest/gtest.h>

#include <ostream>

#include "fields_support.h"

namespace tav::test {
namespace {

struct Entry {
  const char* name;
  void (*routine)();
  std::string FormState::*value;
  int row;
};
constexpr Entry kEntries[] = {
    {"SignatureDir", SignatureDirEntry, &FormState::signatureDir, 18},
    {"WorkDir", WorkDirEntry, &FormState::workDir, 20},
};

struct BackslashCase {
  const char* typed;
  const char* stored;
};
void PrintTo(const BackslashCase& c, std::ostream* os) { *os << "'" << c.typed << "'"; }

constexpr BackslashCase kBackslashCases[] = {
    {"C:\\", "C:"},   {"\\", ""},   {"\\\\\\", ""}, {"tav\\\\\\", "tav"}, {"c:\\tav\\sig\\", "c:\\tav\\sig"},
    {"a\\b", "a\\b"}, {"d:", "d:"}, {"", ""},
};

class TrailingBackslashes : public ::testing::TestWithParam<std::tuple<BackslashCase, int, char>> {};

// Stored without trailing backslashes however the typing ended; shown
// upper-cased in the normal colours from column 23, blanks to column 79.
TEST_P(TrailingBackslashes, AreRemovedAfterTheEntry) {
  const auto& [c, entryIndex, endKey] = GetParam();
  const Entry& entry = kEntries[entryIndex];
  FormPc form;
  std::string& value = Form().*entry.value;
  value.clear();
  form.script().Text(c.typed).Char(endKey);
  entry.routine();
  EXPECT_EQ(value, c.stored);
  std::string shown = UpperCased(c.stored);
  EXPECT_EQ(form.pc.Text(entry.row, 23, 57), shown.append(57 - shown.size(), ' '));
  EXPECT_EQ(form.Attrs(entry.row, 23, 57), std::string(57, '.'));
  EXPECT_TRUE(form.script().ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Table, TrailingBackslashes,
                         ::testing::Combine(::testing::ValuesIn(kBackslashCases), ::testing::Values(0, 1),
                                            ::testing::Values('\r', '\x1b', '\t')));

// Lower case is stored as typed and shown upper-cased, while typing and after.
TEST(DirectoryEntry, LowerCaseStoredUpperCaseShown) {
  for (const Entry& entry : kEntries) {
    for (bool color : {true, false}) {
      FormPc form(color);
      std::string& value = Form().*entry.value;
      value.clear();
      form.script().Text("c:\\Tav\\\x84");  // a CP437 letter stays as it is
      EXPECT_THROW(entry.routine(), InputExhausted);
      EXPECT_EQ(form.pc.Text(entry.row, 23, 8), "C:\\TAV\\\x84");
      EXPECT_EQ(form.Attrs(entry.row, 23, 57), std::string(57, color ? 'E' : 'H'));
      form.script().Char('\r');
      entry.routine();
      EXPECT_EQ(value, "c:\\Tav\\\x84");
      EXPECT_EQ(form.pc.Text(entry.row, 23, 8), "C:\\TAV\\\x84");
      EXPECT_EQ(form.Attrs(entry.row, 23, 57), std::string(57, '.'));
    }
  }
}

// ESC ends the typing and keeps what was typed.
TEST(DirectoryEntry, EscKeepsWhatWasTyped) {
  for (const Entry& entry : kEntries) {
    FormPc form;
    std::string& value = Form().*entry.value;
    value = "old";
    form.script().Text("\b\b\bnew").Char('\x1b');
    entry.routine();
    EXPECT_EQ(value, "new") << entry.name;
    EXPECT_EQ(form.pc.Text(entry.row, 23, 4), "NEW ");
  }
}

// 70 characters: the last 57 while typing, the first 57 afterwards.
TEST(DirectoryEntry, LongValueShowsItsEndWhileTypingAndItsStartAfter) {
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += static_cast<char>('a' + i % 26);
  for (const Entry& entry : kEntries) {
    FormPc form;
    std::string& value = Form().*entry.value;
    value.clear();
    form.script().Text(seventy);
    EXPECT_THROW(entry.routine(), InputExhausted);
    EXPECT_EQ(form.pc.Text(entry.row, 23, 57), UpperCased(seventy.substr(13)));
    EXPECT_EQ(form.con().cursorCol(), 80);
    form.script().Char('\r');
    entry.routine();
    EXPECT_EQ(value, seventy);
    EXPECT_EQ(form.pc.Text(entry.row, 23, 57), UpperCased(seventy.substr(0, 57)));
    // Nothing beyond the field's 57 columns: column 80 and the next row stay blank.
    EXPECT_EQ(form.pc.Text(entry.row, 80, 1), " ");
    EXPECT_EQ(form.pc.Row(entry.row + 1), "");
  }
}

// The key that opened the entry leaves no request behind and steps nothing;
// the focused label keeps its highlight.
TEST(DirectoryEntry, OpeningRequestIsDroppedAndLabelStaysFocused) {
  for (const Entry& entry : kEntries) {
    for (int back : {0, 1}) {
      FormPc form;
      FormState& f = Form();
      f.focusRow = entry.row - 2;
      FocusDown();
      const FormState before = f;
      (back ? f.stepBack : f.stepForward) = 1;
      form.script().Char('\r');
      entry.routine();
      EXPECT_EQ(f.stepBack, 0);
      EXPECT_EQ(f.stepForward, 0);
      EXPECT_EQ(f.taglineFileChoice, before.taglineFileChoice);
      EXPECT_EQ(f.readerChoice, before.readerChoice);
      EXPECT_EQ(f.focusRow, entry.row);
      EXPECT_EQ(form.HighlightedLabelRow(), entry.row) << entry.name;
    }
  }
}

// After a new signature directory the chosen tagline file is looked for
// there: highlighted when found, blinking and recorded as missing when not.
// The style None keeps row 22 blank.
TEST(SignatureDirEntry, LooksForTheTaglineFileInTheNewDirectory) {
  struct Case {
    const char* typed;
    int choice;
    int style;
    bool missing;
  };
  const Case cases[] = {
      {"sig", 1, 1, false}, {"SIG\\", 1, 2, false}, {"nosuch", 1, 1, true},
      {"sig", 3, 3, false}, {"nosuch", 3, 1, true}, {"sig", 1, 4, false},
  };
  for (const Case& c : cases) {
    FormPc form;
    form.dir.Write("SIG/TAGLINES.TAV", "x\n");
    form.dir.Write("SIG/TAGLINES.MR", "x\n");
    FormState& f = Form();
    f.signatureDir.clear();
    f.taglineFileChoice = c.choice;
    f.styleChoice = c.style;
    f.taglineFileMissing = 7;  // not looked for while the row is hidden
    if (c.style == 4) {
      f.focusRow = 12;
      StyleField();
    }
    form.script().Text(c.typed).Char('\r');
    SignatureDirEntry();
    SCOPED_TRACE(c.typed);
    if (c.style == 4) {
      EXPECT_EQ(form.pc.Row(22), "");
      EXPECT_EQ(f.taglineFileMissing, 7);
      EXPECT_EQ(f.otherShowOnly, 1);
      continue;
    }
    EXPECT_EQ(f.taglineFileMissing, c.missing ? 1 : 0);
    const int col = c.choice == 1 ? 23 : 44;
    EXPECT_EQ(form.Attrs(22, col, 13), std::string(13, c.missing ? 'B' : 'H'));
    EXPECT_EQ(f.otherShowOnly, 1);  // waits for the next Other file entry
  }
}

// The work directory changes nothing else: no request for the Other file
// entry, row 22 untouched.
TEST(WorkDirEntry, LeavesTheTaglineFileRowAlone) {
  FormPc form;
  Form().taglineFileChoice = 2;
  Form().otherShowOnly = 1;
  TaglineFileField();
  const std::string row22 = form.pc.Text(22) + form.Attrs(22);
  form.script().Text("work").Char('\r');
  WorkDirEntry();
  EXPECT_EQ(Form().workDir, "work");
  EXPECT_EQ(Form().otherShowOnly, 0);
  EXPECT_EQ(form.pc.Text(22) + form.Attrs(22), row22);
}

}  // namespace
}  // namespace tav::test
