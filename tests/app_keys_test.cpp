// The keyboard side of the main loop and the key traps, driven through the
// whole program: the step keys on every row, the focus keys with and without
// the tagline style None, and Alt-X by its trap and by the poll.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "form/form_rows.h"
#include "form/form_state.h"
#include "platform/keys.h"

namespace tav {
namespace {

using test::HeadlessPc;
using test::InMainLoop;
using test::RunApp;
using test::ScratchDir;

constexpr PcKey kUp = PcKey::Extended(scan::kUp);
constexpr PcKey kDown = PcKey::Extended(scan::kDown);
constexpr PcKey kLeft = PcKey::Extended(scan::kLeft);
constexpr PcKey kRight = PcKey::Extended(scan::kRight);
constexpr PcKey kHome = PcKey::Extended(scan::kHome);
constexpr PcKey kEnd = PcKey::Extended(scan::kEnd);
constexpr PcKey kPgUp = PcKey::Extended(scan::kPgUp);
constexpr PcKey kPgDn = PcKey::Extended(scan::kPgDn);
constexpr PcKey kShiftTab = PcKey::Extended(scan::kShiftTab, shift::kShift);
constexpr PcKey kAltX = PcKey::Extended(scan::kAltX, shift::kAlt);

// The values a key or a click can change.
struct Values {
  int reader, style, tearline, monitor, taglineFile;
  std::string readerFile, signatureDir, workDir, otherFile;
  int focusRow, stepBack, stepForward, otherShowOnly, styleShowOnly;
  bool operator==(const Values&) const = default;
};
void PrintTo(const Values& v, std::ostream* os) {
  *os << "reader " << v.reader << ", style " << v.style << ", tearline " << v.tearline << ", monitor "
      << v.monitor << ", tagline file " << v.taglineFile << " ('" << v.readerFile << "'), signature '"
      << v.signatureDir << "', work '" << v.workDir << "', other '" << v.otherFile << "', focus "
      << v.focusRow << ", requests " << v.stepBack << "/" << v.stepForward << ", show-only "
      << v.otherShowOnly << "/" << v.styleShowOnly;
}
Values Now() {
  const FormState& f = Form();
  return {f.readerChoice,      f.styleChoice,  f.tearlineChoice, f.monitorChoice,    f.taglineFileChoice,
          f.readerTaglineFile, f.signatureDir, f.workDir,        f.otherTaglineFile, f.focusRow,
          f.stepBack,          f.stepForward,  f.otherShowOnly,  f.styleShowOnly};
}
const Values kStart{1, 1, 1, 1, 3, "TAGLINES.MR", "", "", "", 10, 0, 0, 0, 0};

// --- the step keys on every row

struct StepKey {
  const char* name;
  PcKey key;
  bool forward;
};
const StepKey kStepKeys[] = {
    {"Enter", PcKey::Char('\r'), true},
    {"Space", PcKey::Char(' '), true},
    {"Tab", PcKey::Char('\t'), true},
    {"Backspace", PcKey::Char('\b'), false},
    {"ShiftTab", kShiftTab, false},
    {"Left", kLeft, false},
    {"Right", kRight, true},
};

// What one step does on each row; the entries read "ab" and Enter.
struct RowStep {
  int row;
  std::function<void(Values&)> forward, back;
  int forwardCol, backCol;  // the option then highlighted (0: a typed row)
};
const RowStep kRowSteps[] = {
    {10, [](Values& v) { v.reader = 2, v.readerFile = "TAGLINES.OLX", v.otherShowOnly = 1; },
     // Other has no file of its own: the third tagline choice gives way.
     [](Values& v) { v.reader = 6, v.readerFile = "", v.taglineFile = 1, v.otherShowOnly = 1; }, 29, 62},
    {12, [](Values& v) { v.style = 2; }, [](Values& v) { v.style = 4; }, 31, 51},
    {14, [](Values& v) { v.tearline = 2; }, [](Values& v) { v.tearline = 2; }, 28, 28},
    {16, [](Values& v) { v.monitor = 2; }, [](Values& v) { v.monitor = 3; }, 32, 37},
    {18, [](Values& v) { v.signatureDir = "ab", v.otherShowOnly = 1; },
     [](Values& v) { v.signatureDir = "ab", v.otherShowOnly = 1; }, 0, 0},
    {20, [](Values& v) { v.workDir = "ab"; }, [](Values& v) { v.workDir = "ab"; }, 0, 0},
    // Back from the reader's own file reaches Other, which asks for its name.
    {22, [](Values& v) { v.taglineFile = 1; }, [](Values& v) { v.taglineFile = 2, v.otherFile = "ab"; }, 23,
     37},
};

class AppStepKeys : public ::testing::TestWithParam<std::tuple<int, StepKey>> {};

TEST_P(AppStepKeys, StepTheFocusedFieldAndKeepTheFocus) {
  const RowStep& r = kRowSteps[std::get<0>(GetParam())];
  const StepKey& k = std::get<1>(GetParam());
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  for (int row = kFirstFieldRow; row < r.row; row += kRowStep) pc.backend.Key(kDown);
  pc.backend.Key(k.key);
  const bool typed =
      r.row == kSignatureDirRow || r.row == kWorkDirRow || (r.row == kTaglineFileRow && !k.forward);
  if (typed) pc.backend.Text("ab").Char('\r');
  ASSERT_EQ(RunApp(), std::nullopt);

  Values want = kStart;
  want.focusRow = r.row;
  (k.forward ? r.forward : r.back)(want);
  EXPECT_EQ(Now(), want);
  const int col = k.forward ? r.forwardCol : r.backCol;
  if (col != 0) {
    EXPECT_EQ(pc.Attr(r.row, col) & 0x70, 0x70) << "the chosen option at column " << col;
  }
  if (Form().styleChoice == 4) {
    EXPECT_EQ(pc.Row(22), "") << "the style None hides row 22";
  }
  EXPECT_FALSE(pc.console.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(RowsAndKeys, AppStepKeys,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kRowSteps))),
                                            ::testing::ValuesIn(kStepKeys)),
                         [](const auto& param) {
                           return "Row" + std::to_string(kRowSteps[std::get<0>(param.param)].row) +
                                  std::get<1>(param.param).name;
                         });

// --- focus movement

struct FocusCase {
  const char* name;
  std::vector<PcKey> keys;
  int focusRow;
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class AppFocusKeys : public ::testing::TestWithParam<FocusCase> {};

TEST_P(AppFocusKeys, MoveTheFocusAndPassTheHiddenRow) {
  const FocusCase& c = GetParam();
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  for (const PcKey& key : c.keys) pc.backend.Key(key);
  ASSERT_EQ(RunApp(), std::nullopt);
  EXPECT_EQ(Form().focusRow, c.focusRow);
  const bool none = Form().styleChoice == 4;
  struct Label {
    int row, col;
  };
  const Label labels[] = {{10, 6}, {12, 7}, {14, 12}, {16, 13}, {18, 1}, {20, 6}, {22, 8}};
  for (const Label& l : labels) {
    EXPECT_EQ(pc.Attr(l.row, l.col) == 0x70, l.row == c.focusRow) << "label of row " << l.row;
  }
  if (none) {
    EXPECT_EQ(pc.Row(22), "") << "row 22 stays blank while the style is None";
  } else {
    EXPECT_EQ(pc.Text(22, 8, 14), " Tagline file:");
  }
}

// Down and Left from the first row choose the style None, with the focus on row 12.
std::vector<PcKey> StyleNone(std::vector<PcKey> then) {
  std::vector<PcKey> keys{kDown, kLeft};
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, AppFocusKeys,
    ::testing::Values(
        FocusCase{"UpFromTheFirstRow", {kUp}, 22}, FocusCase{"DownFromTheLastRow", {kUp, kDown}, 10},
        FocusCase{"DownRowByRow", {kDown, kDown, kDown, kDown, kDown}, 20}, FocusCase{"Home", {kHome}, 22},
        FocusCase{"PgUp", {kDown, kPgUp}, 22}, FocusCase{"End", {kEnd}, 20},
        FocusCase{"PgDn", {kUp, kPgDn}, 20}, FocusCase{"DownFromTheWorkDirectory", {kEnd, kDown}, 22},
        FocusCase{"NoneUpFromTheFirstRow", StyleNone({kUp, kUp}), 20},
        FocusCase{"NoneDownFromTheWorkDirectory", StyleNone({kEnd, kDown}), 10},
        FocusCase{"NoneHome", StyleNone({kHome}), 10}, FocusCase{"NonePgUp", StyleNone({kPgUp}), 10},
        FocusCase{"NoneEnd", StyleNone({kEnd}), 20}, FocusCase{"NonePgDn", StyleNone({kPgDn}), 20},
        FocusCase{"BackFromNone", StyleNone({kRight, kUp, kUp}), 22}),
    [](const auto& param) { return std::string(param.param.name); });

// --- what else a pass does with the key it read

// Disables trap 19 once the main loop runs, so that Alt-X reaches the poll.
ScriptedBackend::Condition AltXToThePoll() {
  return [](const Console& c) {
    if (!InMainLoop(c) || !c.TrapEnabled(19)) return false;
    Con().DisableTrap(19);
    return true;
  };
}

struct KeyWithClick {
  const char* name;
  PcKey key;
  bool altXToPoll;
  int reader;  // after a click on " Jabber " in the pass that reads the key
};
void PrintTo(const KeyWithClick& c, std::ostream* os) { *os << c.name; }

class AppKeyAndClickInOnePass : public ::testing::TestWithParam<KeyWithClick> {};

// A step key is handed to the focused field, and the mouse step is left out:
// the press is dropped at the end of the pass. Any other key leaves the
// mouse step to run as if no key had been read.
TEST_P(AppKeyAndClickInOnePass, OnlyAStepKeyLeavesTheMouseOut) {
  const KeyWithClick& c = GetParam();
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  if (c.altXToPoll) pc.backend.When(AltXToThePoll(), {});
  pc.backend.Add({c.key, ScriptedBackend::MouseMove{53 * 8, 9 * 8}, ScriptedBackend::MouseButton{0, true},
                  ScriptedBackend::MouseButton{0, false}});
  // A key for the save sequence to wait for once it refuses the empty directory.
  pc.backend.Char('z');
  ASSERT_EQ(RunApp(), std::nullopt);
  EXPECT_EQ(Form().readerChoice, c.reader);
  EXPECT_EQ(Form().focusRow, 10);
}

INSTANTIATE_TEST_SUITE_P(Keys, AppKeyAndClickInOnePass,
                         ::testing::Values(KeyWithClick{"Letter", PcKey::Char('q'), false, 5},
                                           KeyWithClick{"Digit", PcKey::Char('7'), false, 5},
                                           KeyWithClick{"FunctionKey", PcKey::Extended(scan::kF1), false, 5},
                                           KeyWithClick{"Insert", PcKey::Extended(scan::kIns), false, 5},
                                           KeyWithClick{"AltXByTrap", kAltX, false, 5},
                                           KeyWithClick{"AltXByPoll", kAltX, true, 5},
                                           KeyWithClick{"Enter", PcKey::Char('\r'), false, 2},
                                           KeyWithClick{"Backspace", PcKey::Char('\b'), false, 6}),
                         [](const auto& param) { return std::string(param.param.name); });

// Alt-X never reaches the poll while its trap is enabled; with the trap off
// the poll hands it to the loop, which runs the save from there.
TEST(AppAltX, ReachesTheLoopOnlyWithItsTrapOff) {
  for (bool toPoll : {false, true}) {
    ScratchDir dir;
    HeadlessPc pc(true, 0);
    const std::string altX = std::string(1, '\0') + '\x2d';
    bool loopSawAltX = false;
    bool seenZ = false;
    if (toPoll) pc.backend.When(AltXToThePoll(), {});
    pc.backend.AltX().When(
        [&](const Console&) {
          loopSawAltX = loopSawAltX || Form().keyPressed == altX;
          seenZ = seenZ || Form().keyPressed == "z";
          return false;
        },
        {});
    // The key that a refusing save waits for, and one for the loop.
    pc.backend.Char('z').Char('z');
    ASSERT_EQ(RunApp(), std::nullopt);
    EXPECT_EQ(loopSawAltX, toPoll);
    EXPECT_TRUE(seenZ) << "the loop went on";
    EXPECT_EQ(Form().readerChoice, 1) << "Alt-X is not a step key";
  }
}

// With the save sequence in place: Alt-X by trap, by poll and by the footer
// all reach it; with an empty signature directory it refuses and the form
// stays in use.
TEST(AppAltX, RunsTheSaveByTrapPollAndFooter) {
  struct Way {
    const char* name;
    std::function<void(ScriptedBackend&)> script;
    int beeps;
  };
  const Way ways[] = {
      {"trap", [](ScriptedBackend& b) { b.AltX(); }, 1},
      {"poll", [](ScriptedBackend& b) { b.When(AltXToThePoll(), {}).AltX(); }, 1},
      {"footer column 2", [](ScriptedBackend& b) { b.Click(25, 2); }, 1},
      {"footer column 30", [](ScriptedBackend& b) { b.Click(25, 30); }, 1},
      {"footer column 31", [](ScriptedBackend& b) { b.Click(25, 31); }, 0},
      {"footer column 1", [](ScriptedBackend& b) { b.Click(25, 1); }, 0},
      {"right click on the button", [](ScriptedBackend& b) { b.Click(25, 10, 1); }, 0},
  };
  for (const Way& w : ways) {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    w.script(pc.backend);
    pc.backend.Char('z');
    ASSERT_EQ(RunApp(), std::nullopt) << w.name;
    EXPECT_EQ(pc.backend.beeps(), w.beeps) << w.name;
    EXPECT_EQ(pc.Row(8), "") << w.name;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "TAV.CFG")) << w.name;
  }
}

}  // namespace
}  // namespace tav
