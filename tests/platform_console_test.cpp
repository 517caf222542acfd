/*
 * Drives the console of a test::HeadlessPc and checks where text and the cursor land, which
 * attribute a cell gets, and who receives a key. Rows and columns count from 1, on a screen of 25
 * by 80. Keys reach the one queue either through the scripted backend (Key, Ext, When) or straight
 * through PushKey. From there a key goes to the routine of an enabled trap when it is dispatched,
 * or to PollKey or WaitKey as a string. Trap routines write to a log vector, so most trap tests
 * check order by comparing that log after the call that ran them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/errors.h"
#include "support/harness.h"

namespace tav {
namespace {

// The flag after the text asks for a line end. "ab" from column 5 leaves the cursor at column 7,
// and "cd" with a line end moves it to column 1 of row 25. On row 25 a line end only goes back to
// column 1, so "X" overwrites the first letter of "row 25".
TEST(ConsolePrint, LineEndsMoveToColumnOneOfTheNextRowAndNeverScrollRow25) {
  test::HeadlessPc pc;
  pc.console.Locate(24, 5);
  pc.console.Print("ab", false);
  EXPECT_EQ(pc.console.cursorRow(), 24);
  EXPECT_EQ(pc.console.cursorCol(), 7);
  pc.console.Print("cd", true);
  EXPECT_EQ(pc.console.cursorRow(), 25);
  EXPECT_EQ(pc.console.cursorCol(), 1);
  pc.console.Print("row 25", true);
  pc.console.Print("X", true);
  EXPECT_EQ(pc.Row(24), "    abcd");
  EXPECT_EQ(pc.Row(25), "Xow 25") << "a line end on row 25 stays on row 25";
  EXPECT_EQ(pc.console.cursorRow(), 25);
}

// 58 characters from column 23 end exactly in column 80 (23 + 58 - 1). The line end after them
// must not add a second row to a wrap already made there, so the cursor is on row 23, not 24. The
// same fill on row 25 must not scroll.
TEST(ConsolePrint, FillingColumn80ThenALineEndAdvancesOneRowOnly) {
  test::HeadlessPc pc;
  pc.console.Locate(22, 23);
  pc.console.Print(std::string(58, '-'), true);  // columns 23..80
  EXPECT_EQ(pc.console.cursorRow(), 23);
  EXPECT_EQ(pc.console.cursorCol(), 1);
  pc.console.Locate(25, 1);
  pc.console.Print(std::string(80, '='), true);
  EXPECT_EQ(pc.Row(25), std::string(80, '='));
  EXPECT_EQ(pc.console.cursorRow(), 25);
  EXPECT_EQ(pc.Row(24), "") << "nothing scrolled up";
}

// From column 79, "a" and "b" take columns 79 and 80 of row 3, and "c" starts row 4 at column 1.
TEST(ConsolePrint, TextPastColumn80WrapsToTheNextRow) {
  test::HeadlessPc pc;
  pc.console.Locate(3, 79);
  pc.console.Print("abcd", false);
  EXPECT_EQ(pc.Text(3, 79, 2), "ab");
  EXPECT_EQ(pc.Text(4, 1, 2), "cd");
}

// The expected attribute is blink in bit 7, background in bits 4 to 6 and foreground in the low
// four bits. A foreground of 16 or more is the colour less 16, blinking: 28 on 3 is 12 blinking,
// 0x80 + 0x30 + 0x0C = 0xBC.
struct ColorCase {
  int fg;
  int bg;
  std::uint8_t attr;
};

class ConsoleColors : public ::testing::TestWithParam<ColorCase> {};

// The two opposite corners stand for the whole screen after the clear, which also sends the cursor
// home.
TEST_P(ConsoleColors, PrintAndClearUseTheAttributeOfTheColours) {
  test::HeadlessPc pc;
  const ColorCase c = GetParam();
  pc.console.SetColor(c.fg, c.bg);
  pc.console.Locate(10, 10);
  pc.console.Print("x", false);
  EXPECT_EQ(pc.Attr(10, 10), c.attr);
  pc.console.ClearScreen();
  EXPECT_EQ(pc.Attr(1, 1), c.attr);
  EXPECT_EQ(pc.Attr(25, 80), c.attr);
  EXPECT_EQ(pc.console.cursorRow(), 1);
  EXPECT_EQ(pc.console.cursorCol(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleColors,
                         ::testing::Values(ColorCase{15, 3, 0x3F}, ColorCase{0, 7, 0x70},
                                           ColorCase{31, 7, 0xFF}, ColorCase{28, 3, 0xBC},
                                           ColorCase{7, 0, 0x07}, ColorCase{14, 1, 0x1E}));

// 31 over the kept background 3 gives 0xBF; 7 then gives 0x37, so blink comes from the foreground
// of the latest call and does not linger.
TEST(ConsoleColors, AnOmittedBackgroundIsKept) {
  test::HeadlessPc pc;
  pc.console.SetColor(15, 3);
  pc.console.SetColor(31);
  EXPECT_EQ(pc.console.attr(), 0xBF);
  pc.console.SetColor(7);
  EXPECT_EQ(pc.console.attr(), 0x37);
}

// The third argument of Locate is the cursor's visibility. Giving it alone leaves the position,
// and giving a row alone leaves both the column and a hidden cursor.
TEST(ConsoleCursor, OmittedValuesKeepTheirsAndVisibilityIsSeparate) {
  test::HeadlessPc pc;
  pc.console.Locate(8, 2, 1);
  pc.console.Locate(std::nullopt, std::nullopt, 0);
  EXPECT_EQ(pc.console.cursorRow(), 8);
  EXPECT_EQ(pc.console.cursorCol(), 2);
  EXPECT_FALSE(pc.console.cursorVisible());
  pc.console.Locate(12);
  EXPECT_EQ(pc.console.cursorRow(), 12);
  EXPECT_EQ(pc.console.cursorCol(), 2);
  EXPECT_FALSE(pc.console.cursorVisible());
}

// An extended key polls as two characters, NUL and the scan code, but a wait returns the NUL
// alone. The expected strings carry an explicit length because a plain literal would end at that
// NUL.
struct KeyCase {
  PcKey key;
  std::string poll;
  std::string wait;
};

class ConsoleKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeys, PollGivesCodeOrZeroAndScanWaitGivesOneCharacter) {
  const KeyCase c = GetParam();
  {
    // Poll and wait each get a console of their own, since reading a key takes it off the queue.
    test::HeadlessPc pc;
    pc.backend.Key(c.key);
    EXPECT_EQ(pc.console.PollKey(), c.poll);
    EXPECT_EQ(pc.console.PollKey(), "") << "nothing waits any more";
  }
  {
    test::HeadlessPc pc;
    pc.backend.Key(c.key);
    EXPECT_EQ(pc.console.WaitKey(), c.wait);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleKeys,
    ::testing::Values(KeyCase{PcKey::Char('a'), "a", "a"}, KeyCase{PcKey::Char(27), "\x1b", "\x1b"},
                      KeyCase{PcKey::Char(0xE9), "\xE9", "\xE9"},
                      KeyCase{PcKey::Extended(15), std::string("\0\x0F", 2), std::string(1, '\0')},
                      KeyCase{PcKey::Extended(45, 8), std::string("\0\x2D", 2), std::string(1, '\0')},
                      KeyCase{PcKey::Extended(72), std::string("\0\x48", 2), std::string(1, '\0')}));

// A wait on an exhausted script throws instead of blocking, so a test that types too little ends
// rather than hangs.
TEST(ConsoleKeys, WaitWithNothingLeftToTypeEndsTheHeadlessRun) {
  test::HeadlessPc pc;
  EXPECT_EQ(pc.console.PollKey(), "");
  EXPECT_THROW(pc.console.WaitKey(), InputExhausted);
}

// A console with the program's nine traps defined, each routine logging its key.
struct TrapPc : test::HeadlessPc {
  // The trap numbers in the order their routines ran. The routines hold a pointer to this object,
  // so it must not be copied or moved once built.
  std::vector<int> ran;
  TrapPc() {
    // Traps 15 and 19 need a key defined before they can match one; 11 to 14 are used for the
    // cursor keys Up, Left, Right and Down with no definition here.
    console.DefineUserKey(15, 0, scan::kEnd);
    console.DefineUserKey(19, shift::kAlt, scan::kAltX);
    for (int k : {11, 12, 13, 14, 15, 19}) {
      console.EnableTrap(k);
      console.BindTrap(k, [this, k] { ran.push_back(k); });
    }
  }
};

struct TrapCase {
  PcKey key;
  int trap;  // 0: not trapped
};

class ConsoleTraps : public ::testing::TestWithParam<TrapCase> {};

// A key goes to one side only: either its routine runs and the poll comes back empty, or no
// routine runs and the poll returns the key. The shift state must match as well as the scan code.
TEST_P(ConsoleTraps, AnEnabledTrapRunsItsRoutineAndThePollNeverSeesTheKey) {
  const TrapCase c = GetParam();
  TrapPc pc;
  pc.backend.Key(c.key);
  std::string got = pc.console.PollKey();
  if (c.trap == 0) {
    EXPECT_TRUE(pc.ran.empty());
    EXPECT_FALSE(got.empty());
  } else {
    EXPECT_EQ(pc.ran, std::vector<int>{c.trap});
    EXPECT_EQ(got, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleTraps,
    ::testing::Values(TrapCase{PcKey::Extended(scan::kUp), 11}, TrapCase{PcKey::Extended(scan::kLeft), 12},
                      TrapCase{PcKey::Extended(scan::kRight), 13}, TrapCase{PcKey::Extended(scan::kDown), 14},
                      TrapCase{PcKey::Extended(scan::kEnd), 15},
                      TrapCase{PcKey::Extended(scan::kAltX, shift::kAlt), 19},
                      // X without Alt, or End with Alt, is another key.
                      TrapCase{PcKey::Extended(scan::kAltX), 0},
                      TrapCase{PcKey::Extended(scan::kEnd, shift::kAlt), 0},
                      TrapCase{PcKey::Extended(scan::kHome), 0}, TrapCase{PcKey::Char('x'), 0}));

// With trap 14 off, the first Down polls as NUL and 0x50, and the second gives the wait its NUL.
// Enabling the trap again brings back the routine bound earlier, without a new BindTrap.
TEST(ConsoleTraps, ADisabledTrapHandsItsKeyToThePollAndTheWait) {
  TrapPc pc;
  pc.console.DisableTrap(14);
  pc.backend.Ext(scan::kDown).Ext(scan::kDown);
  EXPECT_EQ(pc.console.PollKey(), std::string("\0\x50", 2));
  EXPECT_EQ(pc.console.WaitKey(), std::string(1, '\0'));
  EXPECT_TRUE(pc.ran.empty());
  pc.console.EnableTrap(14);
  pc.backend.Ext(scan::kDown);
  EXPECT_EQ(pc.console.PollKey(), "");
  EXPECT_EQ(pc.ran, std::vector<int>{14});
}

TEST(ConsoleTraps, AKeyArrivingDuringOutputRunsAtTheNextDispatchPoint) {
  TrapPc pc;
  // The Up key is scripted to arrive once the top left cell shows "A", so it cannot be waiting
  // before Print has written.
  pc.backend.When([](const Console& c) { return c.screen().at(1, 1).ch == 'A'; },
                  {PcKey::Extended(scan::kUp)});
  pc.console.Print("A", false);
  EXPECT_EQ(pc.ran, std::vector<int>{11}) << "print is a dispatch point";
}

TEST(ConsoleTraps, ARoutinesOwnKeyIsHeldUntilItReturnsWhileOthersRun) {
  test::HeadlessPc pc;
  std::vector<std::string> log;
  int ups = 0;
  pc.console.EnableTrap(11);
  pc.console.EnableTrap(14);
  pc.console.BindTrap(14, [&] { log.push_back("down"); });
  pc.console.BindTrap(11, [&] {
    // Each run keeps its own copy of the count, so its closing log line names the right run even
    // if the counter has moved on.
    const int n = ++ups;
    log.push_back("up " + std::to_string(n) + " begins");
    // Only the first run presses keys; otherwise every run would queue another Up and the test
    // would not end.
    if (n == 1) {
      // Up and Down pressed while Up's routine runs.
      pc.console.PushKey(PcKey::Extended(scan::kUp));
      pc.console.PushKey(PcKey::Extended(scan::kDown));
      pc.console.Dispatch();
      EXPECT_EQ(pc.console.PollKey(), "") << "a held trap key is never handed to the poll";
    }
    log.push_back("up " + std::to_string(n) + " ends");
  });
  pc.backend.Ext(scan::kUp);
  // The second run of Up's routine is also over when this one poll returns, as the log is compared
  // straight after it.
  pc.console.PollKey();
  EXPECT_EQ(log, (std::vector<std::string>{"up 1 begins", "down", "up 1 ends", "up 2 begins", "up 2 ends"}));
}

// One queue in arrival order: a trapped key behind an ordinary one waits
// until the poll has taken that one.
TEST(ConsoleTraps, OnlyTheKeyAtTheHeadOfTheQueueRunsItsTrap) {
  TrapPc pc;
  for (PcKey k : {PcKey::Char('x'), PcKey::Extended(scan::kDown), PcKey::Char('y'),
                  PcKey::Extended(scan::kUp), PcKey::Extended(scan::kEnd)})
    pc.console.PushKey(k);
  pc.console.Dispatch();
  EXPECT_TRUE(pc.ran.empty()) << "Down waits behind x";
  EXPECT_EQ(pc.console.PollKey(), "x");
  EXPECT_TRUE(pc.ran.empty()) << "taken x, Down runs at the next dispatch point, not inside the poll";
  pc.console.Dispatch();
  EXPECT_EQ(pc.ran, (std::vector<int>{14}));
  EXPECT_EQ(pc.console.WaitKey(), "y");
  // With y gone nothing ordinary stands in the way, so both Up and End have run, in arrival order,
  // by the end of this call.
  pc.console.Dispatch();
  EXPECT_EQ(pc.ran, (std::vector<int>{14, 11, 15}));
  EXPECT_EQ(pc.console.queuedKeys(), 0u);
}

// A press of a routine's own key, held while it runs, keeps no key behind
// it from the routine's own wait; it runs when the routine has returned.
TEST(ConsoleTraps, AHeldOwnKeyDoesNotBlockTheKeysBehindIt) {
  test::HeadlessPc pc;
  std::vector<std::string> log;
  int saves = 0;
  pc.console.DefineUserKey(19, shift::kAlt, scan::kAltX);
  pc.console.EnableTrap(19);
  pc.console.BindTrap(19, [&] {
    const int n = ++saves;
    log.push_back("save " + std::to_string(n));
    if (n == 1) {
      // The routine's own key is queued ahead of "z" on purpose: the wait has to pass over it and
      // leave it in the queue for the second run.
      pc.console.PushKey(PcKey::Extended(scan::kAltX, shift::kAlt));
      pc.console.PushKey(PcKey::Char('z'));
      log.push_back("waited for " + pc.console.WaitKey());
    }
  });
  pc.console.PushKey(PcKey::Extended(scan::kAltX, shift::kAlt));
  pc.console.Dispatch();
  EXPECT_EQ(log, (std::vector<std::string>{"save 1", "waited for z", "save 2"}));
}

// While input is held the queue keeps its keys: no trap, no key for the
// poll. Released, they act in order.
TEST(ConsoleTraps, HeldInputKeepsTheQueueUntilReleased) {
  TrapPc pc;
  pc.console.HoldInput(true);
  pc.console.PushKey(PcKey::Extended(scan::kDown));
  pc.console.PushKey(PcKey::Char('a'));
  pc.console.Dispatch();
  EXPECT_EQ(pc.console.PollKey(), "");
  EXPECT_TRUE(pc.ran.empty());
  EXPECT_EQ(pc.console.queuedKeys(), 2u);
  pc.console.HoldInput(false);
  // Down stands ahead of "a", so its trap has to run before the poll can return "a".
  pc.console.Dispatch();
  EXPECT_EQ(pc.ran, (std::vector<int>{14}));
  EXPECT_EQ(pc.console.PollKey(), "a");
}

// The error passes from the routine out through the PollKey that ran it. A key left marked as held
// would make the second Down log nothing, which is what the last check would show.
TEST(ConsoleErrorTrap, AFailureInsideATrapRoutineUnwindsToTheTopWithItsNumber) {
  TrapPc pc;
  pc.console.BindTrap(14, [] { throw DosError(61); });
  pc.backend.Ext(scan::kDown);
  try {
    pc.console.PollKey();
    FAIL() << "the error did not leave the poll";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), 61);
  }
  // The routine's key is not left held: the trap runs again next time.
  pc.console.BindTrap(14, [&pc] { pc.ran.push_back(14); });
  pc.backend.Ext(scan::kDown);
  pc.console.PollKey();
  EXPECT_EQ(pc.ran, std::vector<int>{14});
}

TEST(ConsoleBeep, ReachesTheBackend) {
  test::HeadlessPc pc;
  pc.console.Beep();
  pc.console.Beep();
  EXPECT_EQ(pc.backend.beeps(), 2);
}

}  // namespace
}  // namespace tav
