// Trap keys that arrive while a field routine runs wait for it to end: the
// routine finishes in its own colours and places, then the key's routine runs.
#include <gtest/gtest.h>

#include <ostream>

#include "fields_support.h"
#include "form/traps.h"
#include "platform/keys.h"

namespace tav::test {
namespace {

// A key that arrives at the first dispatch point after `armed` is set.
void ArriveWhenArmed(FormPc& form, const bool& armed, PcKey key) {
  form.script().When([&armed](const Console&) { return armed; }, {key});
}

struct Case {
  const char* name;
  void (*routine)();
  int focusRow;
  PcKey key;
  int focusAfter;
  int FormState::*stepped;  // the choice the key's routine steps, if any
  int steppedTo;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // Right during Down: the style (the new focus) steps, not the reader.
    {"RightDuringDown", FocusDown, 10, Ext(scan::kRight), 12, &FormState::styleChoice, 2},
    // Down during Left on the reader row: the reader steps, then the focus moves.
    {"DownDuringLeft", StepLeft, 10, Ext(scan::kDown), 12, &FormState::readerChoice, 6},
    // Up during a reader field run from the main loop.
    {"UpDuringReader", ReaderField, 10, Ext(scan::kUp), 22, nullptr, 0},
    // End during the tagline file row.
    {"EndDuringTaglineFile", TaglineFileField, 22, Ext(scan::kEnd), 20, nullptr, 0},
    // Home during the style field.
    {"HomeDuringStyle", StyleField, 12, Ext(scan::kHome), 22, nullptr, 0},
};

class TrapDuringRoutine : public ::testing::TestWithParam<Case> {};

TEST_P(TrapDuringRoutine, RunsAfterTheRoutine) {
  const Case& c = GetParam();
  FormPc reference;  // the same routine and key, one after the other
  reference.BindTraps();
  Form().focusRow = c.focusRow;
  FocusUp();
  FocusDown();
  c.routine();
  reference.Press(c.key);
  const FormState want = Form();
  std::string wantRows;
  for (int row = 10; row <= 22; row += 2) wantRows += reference.pc.Text(row) + reference.Attrs(row);

  FormPc form;
  form.BindTraps();
  Form().focusRow = c.focusRow;
  FocusUp();
  FocusDown();
  bool armed = false;
  ArriveWhenArmed(form, armed, c.key);
  armed = true;
  c.routine();
  for (int k = trap::kFirst; k <= trap::kLast; ++k) EXPECT_TRUE(form.con().TrapEnabled(k)) << k;
  form.con().Dispatch();  // the first dispatch point after the routine
  EXPECT_TRUE(form.script().ScriptDone()) << "the key has arrived";

  EXPECT_EQ(Form().focusRow, c.focusAfter);
  EXPECT_EQ(Form().focusRow, want.focusRow);
  if (c.stepped != nullptr) {
    EXPECT_EQ(Form().*c.stepped, c.steppedTo);
  }
  EXPECT_EQ(Form().readerChoice, want.readerChoice);
  EXPECT_EQ(Form().styleChoice, want.styleChoice);
  EXPECT_EQ(Form().taglineFileChoice, want.taglineFileChoice);
  EXPECT_EQ(form.HighlightedLabelRow(), c.focusAfter);
  std::string rows;
  for (int row = 10; row <= 22; row += 2) rows += form.pc.Text(row) + form.Attrs(row);
  EXPECT_EQ(rows, wantRows);
}

INSTANTIATE_TEST_SUITE_P(Table, TrapDuringRoutine, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The signature directory entry redraws row 22 after its typing: a key that
// arrives then still waits, and the traps are on again when it returns.
TEST(TrapDuringRoutine, SignatureDirectoryFinishesBeforeADownRuns) {
  FormPc form;
  form.BindTraps();
  Form().focusRow = 16;
  FocusDown();
  form.script().Char('\r').When([](const Console& c) { return c.cursorRow() == 22 && !c.TrapEnabled(14); },
                                {Ext(scan::kDown)});
  SignatureDirEntry();
  EXPECT_EQ(Form().focusRow, 18);
  for (int k = trap::kFirst; k <= trap::kLast; ++k) EXPECT_TRUE(form.con().TrapEnabled(k)) << k;
  form.con().Dispatch();
  EXPECT_EQ(Form().focusRow, 20);
  EXPECT_EQ(form.HighlightedLabelRow(), 20);
}

}  // namespace
}  // namespace tav::test
