// LineEntry, the one-line editor of the three typed fields: refused
// characters and end keys per use, the traps off while it reads keys, the
// length limit, the scrolling window and the cursor column.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "fields_support.h"
#include "form/traps.h"
#include "platform/keys.h"

namespace tav::test {
namespace {

enum class Outcome { kStored, kRefused, kEnds };
constexpr Outcome S = Outcome::kStored;
constexpr Outcome R = Outcome::kRefused;
constexpr Outcome E = Outcome::kEnds;

struct Use {
  const char* name;
  std::string FormState::*value;
  const LineEntrySettings* settings;
};
const std::array<Use, 3> kUses = {{
    {"SignatureDir", &FormState::signatureDir, &kSignatureDirSettings},
    {"WorkDir", &FormState::workDir, &kWorkDirSettings},
    {"OtherFile", &FormState::otherTaglineFile, &kOtherFileSettings},
}};

struct KeyCase {
  const char* name;
  PcKey key;
  std::array<Outcome, 3> outcome;  // signature directory, work directory, Other file
};

PcKey Ch(int c) { return PcKey::Char(static_cast<std::uint8_t>(c)); }

const KeyCase kKeyCases[] = {
    {"LowerLetter", Ch('a'), {S, S, S}},
    {"UpperLetter", Ch('Q'), {S, S, S}},
    {"Digit", Ch('7'), {S, S, S}},
    {"Colon", Ch(':'), {S, S, S}},
    {"FullStop", Ch('.'), {S, S, S}},
    {"Hyphen", Ch('-'), {S, S, S}},
    {"Underscore", Ch('_'), {S, S, S}},
    {"Backslash", Ch('\\'), {S, S, R}},
    {"Star", Ch('*'), {R, R, R}},
    {"Bar", Ch('|'), {R, R, R}},
    {"Semicolon", Ch(';'), {R, R, R}},
    {"Slash", Ch('/'), {R, R, R}},
    {"Less", Ch('<'), {R, R, R}},
    {"Greater", Ch('>'), {R, R, R}},
    {"Comma", Ch(','), {R, R, R}},
    {"Question", Ch('?'), {R, R, R}},
    {"DoubleQuote", Ch('"'), {R, R, R}},
    {"Equals", Ch('='), {R, R, R}},
    {"Plus", Ch('+'), {R, R, R}},
    {"Space", Ch(' '), {R, R, E}},
    {"Tab", Ch(9), {E, E, E}},
    {"Enter", Ch(13), {E, E, E}},
    {"Esc", Ch(27), {E, E, E}},
    {"CtrlA", Ch(1), {S, S, S}},
    {"CtrlJ", Ch(10), {S, S, S}},
    {"Code128", Ch(128), {S, S, S}},
    {"Code225", Ch(225), {S, S, S}},
    {"Code255", Ch(255), {S, S, S}},
    {"Up", Ext(scan::kUp), {R, R, E}},
    {"Down", Ext(scan::kDown), {R, R, E}},
    {"Left", Ext(scan::kLeft), {R, R, E}},
    {"Right", Ext(scan::kRight), {R, R, E}},
    {"Home", Ext(scan::kHome), {R, R, E}},
    {"End", Ext(scan::kEnd), {R, R, E}},
    {"PgUp", Ext(scan::kPgUp), {R, R, E}},
    {"PgDn", Ext(scan::kPgDn), {R, R, E}},
    {"Ins", Ext(scan::kIns), {R, R, E}},
    {"Del", Ext(scan::kDel), {R, R, E}},
    {"ShiftTab", Ext(scan::kShiftTab, shift::kShift), {R, R, E}},
    {"F1", Ext(scan::kF1), {R, R, E}},
    {"F12", Ext(scan::kF12), {R, R, E}},
    {"AltX", Ext(scan::kAltX, shift::kAlt), {R, R, E}},
};

class LineEntryKeys : public ::testing::TestWithParam<std::tuple<KeyCase, int>> {};

// The key, then "x" and Enter: a stored key is followed by "x", a refused one
// leaves "x" alone, an end key ends the entry before "x" is read. No trap
// routine runs, whatever the key.
TEST_P(LineEntryKeys, StoredRefusedOrEnds) {
  const auto& [c, useIndex] = GetParam();
  const Use& use = kUses[static_cast<std::size_t>(useIndex)];
  FormPc form;
  int saves = 0;
  form.BindTraps([&saves] { ++saves; });
  FormState& f = Form();
  f.focusRow = 14;
  std::string& value = f.*use.value;
  value.clear();
  form.script().Key(c.key).Char('x').Char('\r');
  LineEntry(value, *use.settings);

  switch (c.outcome[static_cast<std::size_t>(useIndex)]) {
    case Outcome::kStored:
      EXPECT_EQ(value, std::string(1, static_cast<char>(c.key.code)) + "x");
      EXPECT_TRUE(form.script().ScriptDone());
      break;
    case Outcome::kRefused:
      EXPECT_EQ(value, "x");
      EXPECT_TRUE(form.script().ScriptDone());
      break;
    case Outcome::kEnds:
      EXPECT_EQ(value, "");
      EXPECT_FALSE(form.script().ScriptDone());
      break;
  }
  EXPECT_EQ(f.focusRow, 14);
  EXPECT_EQ(f.stepBack + f.stepForward, 0);
  EXPECT_EQ(saves, 0);
  for (int k = trap::kFirst; k <= trap::kLast; ++k) EXPECT_TRUE(form.con().TrapEnabled(k)) << k;
}

INSTANTIATE_TEST_SUITE_P(Table, LineEntryKeys,
                         ::testing::Combine(::testing::ValuesIn(kKeyCases), ::testing::Values(0, 1, 2)),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  kUses[static_cast<std::size_t>(std::get<1>(p.param))].name;
                         });

// The rule that the TAV.CFG reader checks texts by is the entry's own: every
// character byte is stored exactly when TypedTextTakes says so.
TEST(LineEntry, StoresExactlyWhatTypedTextTakes) {
  for (std::size_t u = 0; u < kUses.size(); ++u) {
    const Use& use = kUses[u];
    const bool otherFileName = use.settings == &kOtherFileSettings;
    for (int ch = 0; ch <= 255; ++ch) {
      FormPc form;
      std::string& value = Form().*use.value;
      value.clear();
      form.script().Key(Ch(ch)).Char('x').Char('\r');
      LineEntry(value, *use.settings);
      const bool stored = value == std::string(1, static_cast<char>(ch)) + "x";
      EXPECT_EQ(stored, TypedTextTakes(static_cast<unsigned char>(ch), otherFileName))
          << use.name << ", byte " << ch;
    }
  }
}

// The traps are off from the first output of the entry, and on again after
// it, also when the entry is left by an exception while it waits.
TEST(LineEntry, TrapsOffWhileReadingAndOnAgainAfterAnException) {
  FormPc form;
  form.BindTraps();
  std::map<int, bool> during;
  form.script().When(
      [&during](const Console& c) {
        for (int k = trap::kFirst; k <= trap::kLast; ++k) during[k] = c.TrapEnabled(k);
        return true;
      },
      {});
  EXPECT_THROW(LineEntry(Form().workDir, kWorkDirSettings), InputExhausted);
  for (int k = trap::kFirst; k <= trap::kLast; ++k) {
    EXPECT_FALSE(during[k]) << k;
    EXPECT_TRUE(form.con().TrapEnabled(k)) << k;
  }
}

// An Up pressed while the Other file name is typed ends the typing only: the
// trap does not run, the focus stays.
TEST(LineEntry, TrappedKeyArrivingDuringTheWaitIsAnOrdinaryKey) {
  FormPc form;
  form.BindTraps();
  Form().focusRow = 22;
  form.script().Text("ab").Key(Ext(scan::kUp));
  LineEntry(Form().otherTaglineFile, kOtherFileSettings);
  EXPECT_EQ(Form().otherTaglineFile, "ab");
  EXPECT_EQ(Form().focusRow, 22);
  EXPECT_TRUE(form.script().ScriptDone());
}

// The Other file name holds 12 characters; the cursor stands behind the last
// one, in column 47 when it is full. Backspace makes room again.
TEST(LineEntry, OtherFileNameLimitAndCursor) {
  FormPc form;
  std::string& name = Form().otherTaglineFile;
  const std::string typed = "abcdefghijklmnop";
  for (std::size_t n = 0; n <= typed.size(); ++n) {
    name.clear();
    form.script().Text(typed.substr(0, n));
    EXPECT_THROW(LineEntry(name, kOtherFileSettings), InputExhausted);
    const std::size_t kept = std::min<std::size_t>(n, 12);
    EXPECT_EQ(name, typed.substr(0, kept));
    EXPECT_EQ(form.con().cursorRow(), 22);
    EXPECT_EQ(form.con().cursorCol(), 35 + static_cast<int>(kept));
    EXPECT_TRUE(form.con().cursorVisible());
    std::string shown = UpperCased(typed.substr(0, kept));
    EXPECT_EQ(form.pc.Text(22, 35, 12), shown.append(12 - kept, ' '));
  }
  form.script().Char('\b').Char('z').Char('Y').Char('\r');
  LineEntry(name, kOtherFileSettings);
  EXPECT_EQ(name, "abcdefghijkz");
}

// A directory of 60 characters scrolls: the window shows its last 57
// characters, the cursor stands in column 80 until the value is shorter than
// the window.
TEST(LineEntry, SixtyCharacterDirectoryScrollsTheWindow) {
  struct Case {
    int backspaces;
    std::size_t firstShown;  // index of the first character in column 23
    std::size_t shownLength;
    int cursorCol;
  };
  const Case cases[] = {{0, 3, 57, 80}, {1, 2, 57, 80}, {3, 0, 57, 80}, {4, 0, 56, 79}, {10, 0, 50, 73}};
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += static_cast<char>('a' + i % 26);
  for (const Use& use : {kUses[0], kUses[1]}) {
    for (bool color : {true, false}) {
      for (const Case& c : cases) {
        FormPc form(color, 2);
        std::string& value = Form().*use.value;
        value = sixty;
        for (int i = 0; i < c.backspaces; ++i) form.script().Char('\b');
        EXPECT_THROW(LineEntry(value, *use.settings), InputExhausted);
        SCOPED_TRACE(std::string(use.name) + " backspaces " + std::to_string(c.backspaces));
        const int row = use.settings->row;
        EXPECT_EQ(value, sixty.substr(0, 60 - static_cast<std::size_t>(c.backspaces)));
        std::string window = UpperCased(sixty.substr(c.firstShown, c.shownLength));
        window.append(57 - c.shownLength, ' ');
        EXPECT_EQ(form.pc.Text(row, 23, 57), window);
        EXPECT_EQ(form.Attrs(row, 23, 57), std::string(57, color ? 'E' : 'H'));
        EXPECT_EQ(form.pc.Attr(row, 80), form.GroundAttr());  // the window ends at 79
        EXPECT_EQ(form.con().cursorRow(), row);
        EXPECT_EQ(form.con().cursorCol(), c.cursorCol);
      }
    }
  }
}

// Backspace on an empty value does nothing; on one character it empties it.
TEST(LineEntry, BackspaceOnEmptyIsRefused) {
  for (const Use& use : kUses) {
    FormPc form;
    std::string& value = Form().*use.value;
    value.clear();
    form.script().Char('\b').Char('\b').Char('a').Char('\r');
    LineEntry(value, *use.settings);
    EXPECT_EQ(value, "a") << use.name;
    form.script().Char('\b').Char('\b').Char('\r');
    LineEntry(value, *use.settings);
    EXPECT_EQ(value, "") << use.name;
    EXPECT_EQ(form.pc.Text(use.settings->row, use.settings->firstCol, use.settings->width),
              std::string(static_cast<std::size_t>(use.settings->width), ' '));
  }
}

// A right-button press ends only the signature directory entry, after the
// key that follows it; the other entries end on their Enter.
TEST(LineEntry, RightButtonEndsOnlyTheSignatureDirectory) {
  for (std::size_t i = 0; i < kUses.size(); ++i) {
    const Use& use = kUses[i];
    FormPc form(true, 2);
    FormState& f = Form();
    std::string& value = f.*use.value;
    value.clear();
    form.script()
        .Char('a')
        .Add({ScriptedBackend::MouseButton{0, true}, ScriptedBackend::MouseButton{0, false},
              ScriptedBackend::MouseButton{1, true}, ScriptedBackend::MouseButton{1, false}})
        .Char('b')
        .Char('\r');
    LineEntry(value, *use.settings);
    EXPECT_EQ(value, "ab") << use.name;
    EXPECT_EQ(form.script().ScriptDone(), i != 0) << use.name;  // its Enter is still waiting
    if (i == 0) {  // both counts are used up by the press that ended it
      EXPECT_EQ(f.rightPresses, 0);
      EXPECT_EQ(f.leftPresses, 0);
    }
  }
}

// No mouse (mouseButtons 0): no mouse call, and a right press ends nothing.
TEST(LineEntry, NoMouseCallWithoutAMouse) {
  FormPc form(true, 2);
  Form().mouseButtons = 0;
  const long before = form.con().mouse().calls();
  form.script()
      .Char('a')
      .Add({ScriptedBackend::MouseButton{1, true}, ScriptedBackend::MouseButton{1, false}})
      .Char('b')
      .Char('\r');
  LineEntry(Form().signatureDir, kSignatureDirSettings);
  EXPECT_TRUE(form.script().ScriptDone());
  EXPECT_EQ(form.con().mouse().calls(), before);
}

}  // namespace
}  // namespace tav::test
