// The typed fields through the whole program: how an entry is opened from
// the form, what it stores and shows when it ends, and the show-only rules
// of the Other file name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "form/form_state.h"
#include "form/form_text.h"
#include "form/traps.h"
#include "platform/keys.h"

namespace tav {
namespace {

using test::HeadlessPc;
using test::RunApp;
using test::ScratchDir;

constexpr std::uint8_t kFormText = 0x3F;
constexpr std::uint8_t kColorEdit = 0x1F;

std::string Pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

struct DirectoryCase {
  const char* name;
  int row;
  std::string typed;
  PcKey endKey;
  std::string stored;
  std::string shown;
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class AppDirectoryEntry : public ::testing::TestWithParam<DirectoryCase> {};

// Trailing backslashes go however the entry ends; the field then shows the
// value upper-cased, and the program goes on with the focus on the row.
TEST_P(AppDirectoryEntry, StoresWithoutTrailingBackslashes) {
  const DirectoryCase& c = GetParam();
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  pc.backend.Ext(scan::kEnd);
  if (c.row == 18) pc.backend.Ext(scan::kUp);
  pc.backend.Char('\r').Text(c.typed).Key(c.endKey);
  ASSERT_EQ(RunApp(), std::nullopt) << "an end key of the entry does not leave the program";
  const std::string& value = c.row == 18 ? Form().signatureDir : Form().workDir;
  EXPECT_EQ(value, c.stored);
  EXPECT_EQ(pc.Text(c.row, 23, 58), Pad(c.shown, 58));
  for (int col = 23; col <= 79; ++col) ASSERT_EQ(pc.Attr(c.row, col), kFormText) << col;
  EXPECT_EQ(Form().focusRow, c.row);
  EXPECT_EQ(pc.Attr(c.row, c.row == 18 ? 1 : 6), 0x70) << "the label keeps the focus";
  EXPECT_FALSE(pc.console.cursorVisible());
}

constexpr PcKey kEnter = PcKey::Char('\r');
constexpr PcKey kEsc = PcKey::Char('\x1b');
constexpr PcKey kTab = PcKey::Char('\t');

INSTANTIATE_TEST_SUITE_P(
    Values, AppDirectoryEntry,
    ::testing::Values(DirectoryCase{"DriveRoot", 18, "c:\\", kEnter, "c:", "C:"},
                      DirectoryCase{"OnlyABackslash", 18, "\\", kEnter, "", ""},
                      DirectoryCase{"SeveralBackslashes", 20, "dir\\\\\\", kEnter, "dir", "DIR"},
                      DirectoryCase{"InnerBackslashStays", 20, "a\\b\\", kTab, "a\\b", "A\\B"},
                      DirectoryCase{"AfterEsc", 18, "c:\\Mail\\", kEsc, "c:\\Mail", "C:\\MAIL"},
                      DirectoryCase{"WorkAfterEsc", 20, "tmp\\", kEsc, "tmp", "TMP"},
                      DirectoryCase{"RefusedCharacters", 20, "a b*c?d+e=f;g,h<i>j|k/l\"m:n.o", kEnter,
                                    "abcdefghijklm:n.o", "ABCDEFGHIJKLM:N.O"},
                      DirectoryCase{"BackspaceOnEmpty", 18, "\b\bxy\b", kEnter, "x", "X"}),
    [](const auto& param) { return std::string(param.param.name); });

// A 60-character work directory: while typing the window shows its last 57
// characters with the cursor in column 80; afterwards the field shows the
// first 57.
TEST(AppEntry, LongDirectoryScrollsWhileTypingAndShowsItsStartAfterwards) {
  ScratchDir dir;
  HeadlessPc pc(true, 0);
  std::string value;
  for (int i = 0; i < 60; ++i) value += static_cast<char>('a' + i % 26);
  const std::string upper = UpperCased(value);
  std::string window;
  int cursorCol = 0;
  std::uint8_t attr = 0;
  pc.backend.Ext(scan::kEnd).Char(' ').Text(value);
  pc.backend.When(
      [&](const Console& c) {
        // The cursor stands behind the value while the entry waits for a key.
        if (Form().workDir.size() != 60 || !c.cursorVisible() || c.cursorRow() != 20) return false;
        window = c.screen().RowText(20).substr(22, 58);
        cursorCol = c.cursorCol();
        attr = c.screen().at(20, 23).attr;
        return true;
      },
      {kEnter});
  ASSERT_EQ(RunApp(), std::nullopt);
  EXPECT_EQ(window, upper.substr(3) + " ");
  EXPECT_EQ(cursorCol, 80);
  EXPECT_EQ(attr, kColorEdit);
  EXPECT_EQ(Form().workDir, value);
  EXPECT_EQ(pc.Text(20, 23, 58), upper.substr(0, 57) + " ");
}

// While a directory is typed the traps are off: the focus keys and Alt-X do
// nothing at all there.
TEST(AppEntry, NavigationKeysAndAltXDoNothingInADirectory) {
  ScratchDir dir;
  HeadlessPc pc(true, 2);
  pc.backend.Click(18, 30).Char('a');
  for (std::uint8_t sc : {scan::kDown, scan::kUp, scan::kHome, scan::kEnd, scan::kPgUp, scan::kPgDn,
                          scan::kLeft, scan::kRight, scan::kAltX, scan::kF1}) {
    pc.backend.Ext(sc, sc == scan::kAltX ? shift::kAlt : shift::kNone);
  }
  pc.backend.Char('b').Char('\r');
  ASSERT_EQ(RunApp(), std::nullopt);
  EXPECT_EQ(Form().signatureDir, "ab");
  EXPECT_EQ(Form().focusRow, 18);
  EXPECT_EQ(pc.backend.beeps(), 0) << "no save was tried";
  for (int k = trap::kFirst; k <= trap::kLast; ++k) EXPECT_TRUE(pc.console.TrapEnabled(k)) << "trap " << k;
}

// In the Other file entry an extended key ends the typing; the focus stays.
TEST(AppEntry, ExtendedKeyEndsTheOtherFileEntry) {
  for (std::uint8_t sc : {scan::kDown, scan::kAltX}) {
    ScratchDir dir;
    HeadlessPc pc(true, 0);
    pc.backend.Ext(scan::kUp).Ext(scan::kLeft).Text("tag");
    pc.backend.Ext(sc, sc == scan::kAltX ? shift::kAlt : shift::kNone).Text("x");
    ASSERT_EQ(RunApp(), std::nullopt);
    EXPECT_EQ(Form().otherTaglineFile, "tag");
    EXPECT_EQ(Form().focusRow, 22);
    EXPECT_EQ(Form().taglineFileChoice, 2);
    EXPECT_EQ(pc.Text(22, 37, 7), " Other ");
    EXPECT_EQ(pc.backend.beeps(), 0);
  }
}

// Whether choosing Other opens the name prompt: at once after start-up;
// only the second time after a change of reader or of the signature
// directory, whose request the first choice of Other uses up.
TEST(AppEntry, OtherFilePromptAndShowOnlyRequests) {
  constexpr PcKey kUp = PcKey::Extended(scan::kUp);
  constexpr PcKey kDown = PcKey::Extended(scan::kDown);
  constexpr PcKey kLeft = PcKey::Extended(scan::kLeft);
  constexpr PcKey kRight = PcKey::Extended(scan::kRight);
  struct Case {
    const char* name;
    std::vector<PcKey> toRow22;
    bool promptAtOnce;
  };
  const Case cases[] = {
      {"after start-up", {kUp}, true},
      {"after a reader change", {kRight, kUp}, false},
      {"after a click on the reader already chosen", {}, false},
      {"after a signature directory entry",
       {kDown, kDown, kDown, kDown, PcKey::Char('\r'), PcKey::Char('d'), PcKey::Char('\r'), kDown, kDown},
       false},
  };
  // Runs until the script is used up; true when it stops in the name prompt.
  auto promptOpen = [](const Case& c, std::vector<PcKey> then) {
    ScratchDir dir;
    HeadlessPc pc(true, 2);
    if (c.toRow22.empty()) pc.backend.Click(10, 25).Ext(scan::kUp);
    for (const PcKey& k : c.toRow22) pc.backend.Key(k);
    for (const PcKey& k : then) pc.backend.Key(k);
    EXPECT_EQ(RunApp(), std::nullopt) << c.name;
    EXPECT_EQ(Form().focusRow, 22) << c.name;
    EXPECT_EQ(Form().taglineFileChoice, 2) << c.name;
    const bool open = pc.Text(22, 23, 12) == "Other file: ";
    EXPECT_EQ(open, pc.console.cursorVisible()) << c.name;
    return open;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(promptOpen(c, {kLeft}), c.promptAtOnce) << c.name;
    if (!c.promptAtOnce) {
      EXPECT_EQ(Form().otherShowOnly, 0) << c.name << ": the first choice of Other took the request";
      EXPECT_TRUE(promptOpen(c, {kLeft, kRight, kLeft})) << c.name << ": the second choice";
    }
  }
}

// An entry opened by Left or Right runs inside the trap routine; the loop
// hides the cursor again before it waits for the next key.
TEST(AppEntry, CursorHiddenAgainAfterAnEntryOpenedByATrapKey) {
  for (int buttons : {0, 2}) {
    for (std::uint8_t sc : {scan::kLeft, scan::kRight}) {
      ScratchDir dir;
      HeadlessPc pc(true, buttons);
      pc.backend.Ext(scan::kEnd).Ext(scan::kUp).Ext(sc).Text("x\r");
      ASSERT_EQ(RunApp(), std::nullopt);
      EXPECT_EQ(Form().signatureDir, "x");
      EXPECT_FALSE(pc.console.cursorVisible()) << "mouse buttons " << buttons;
    }
  }
}

}  // namespace
}  // namespace tav
