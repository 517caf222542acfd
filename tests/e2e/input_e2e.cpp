// End-to-end tests of the input side in real terminals: bursts of keys in
// tmux compared with the same keys typed one at a time, the too-small
// message holding every key back from the form, an idle program that
// makes no wake-ups, and ESC under GNU screen (run inside tmux, as a
// user's screen runs inside their terminal).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "support/bursts.h"
#include "support/key_forms.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;
using test::Burst;
using InputE2E = TmuxTest;

const std::string kNotSaved = "Configuration not saved - aborted by user.";

// The tagline files the save cases count, in the directory they type.
void PutTaglineFiles(const ProgramRun& run) {
  run.Put(std::string(test::kBurstTagDir) + "/TAGLINES.MR", "one\r\ntwo\r\n");
  run.Put(std::string(test::kBurstTagDir) + "/TAGLINES.OLX", "one\r\n;comment\r\ntwo\r\n");
}

std::string BytesOf(const std::vector<PcKey>& keys) {
  std::string bytes;
  for (const PcKey& key : keys) bytes += test::BytesOf(key);
  return bytes;
}

// Types each key on its own and lets the program take it before the next.
void TypeOneByOne(const Tmux& t, const std::vector<PcKey>& keys) {
  for (const PcKey& key : keys) {
    const std::string bytes = test::BytesOf(key);
    ASSERT_FALSE(bytes.empty()) << "no byte form for key " << int{key.code} << "/" << int{key.scan};
    t.Hex(bytes);
    std::this_thread::sleep_for(80ms);
    WaitForSettled(
        t, [](const Capture&) { return true; }, nullptr, 5s);
  }
}

// What a run shows: the form while it runs, or how it ended.
struct Seen {
  bool ended = false;
  int status = -1;
  std::optional<std::string> config;
  std::vector<std::string> finalScreen;
  std::vector<std::vector<TermCell>> form;
};

Seen RunInTmux(const Burst& b, bool together) {
  ProgramRun run;
  PutTaglineFiles(run);
  run.Start();
  Seen seen;
  if (!WaitForForm(run)) return seen;
  const Tmux& t = run.tmux();
  TypeOneByOne(t, b.before);
  if (together) {
    t.Hex(BytesOf(b.keys));
  } else {
    TypeOneByOne(t, b.keys);
  }
  if (b.ends) {
    EXPECT_TRUE(run.WaitForEnd()) << "the program did not end:\n" << t.Text();
    seen.ended = run.Ended();
    seen.status = run.Status();
    seen.config = run.ConfigAfter();
    seen.finalScreen = FinalScreen(t);
  } else {
    Capture cap;
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(WaitForSettled(
        t, [](const Capture&) { return true; }, &cap));
    seen.ended = run.Ended();
    seen.form = cap.rows;
  }
  return seen;
}

class Bursts : public TmuxTest, public ::testing::WithParamInterface<Burst> {};

TEST_P(Bursts, ActAsTheSameKeysTypedOneAtATime) {
  const Burst& b = GetParam();
  const Seen oneByOne = RunInTmux(b, false);
  const Seen together = RunInTmux(b, true);
  EXPECT_EQ(oneByOne.ended, b.ends);
  EXPECT_EQ(together.ended, oneByOne.ended);
  EXPECT_EQ(together.status, oneByOne.status);
  EXPECT_EQ(together.config, oneByOne.config);
  EXPECT_EQ(together.finalScreen, oneByOne.finalScreen);
  EXPECT_TRUE(together.form == oneByOne.form) << "the forms differ";
  if (b.ends) {
    EXPECT_EQ(oneByOne.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Bursts, ::testing::ValuesIn(test::Bursts()),
                         [](const auto& p) { return std::string(p.param.name); });

// --- a large paste

// Letters and digits in no repeating order, a backslash now and then: a
// directory the entry takes whole, whose first 57 characters appear nowhere
// else in it; on the form none of it does anything.
std::string PasteText(std::size_t bytes, bool backslashes) {
  std::string s;
  std::uint32_t x = 99;
  const std::string alphabet =
      backslashes ? "abcdefghijklmnopqrstuvwxyz0123456789" : "abcdefghijklmnopqrstuvwxyz";
  while (s.size() < bytes) {
    x = x * 1103515245u + 12345u;
    s += backslashes && s.size() % 9 == 8 ? '\\' : alphabet[(x >> 16) % alphabet.size()];
  }
  return s;
}

// Pastes `text` into the pane as tmux pastes its buffer.
void Paste(ProgramRun& run, const std::string& text) {
  const std::filesystem::path file = run.Files("paste.txt");
  WriteBytes(file, text);
  run.tmux().Do("load-buffer " + Quote(file.string()));
  run.tmux().Do("paste-buffer -d -t e2e");
}

TEST_F(InputE2E, ALargePasteIntoTheSignatureDirectoryIsTakenWhole) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const std::string text = PasteText(100 * 1024, true);
  OpenSignatureDir(run.tmux());
  Paste(run, text);
  run.tmux().Keys("Enter");
  Capture cap;
  EXPECT_TRUE(WaitForSettled(
      run.tmux(),
      [&](const Capture& c) { return SignatureDirShows(c, UpperCased(text.substr(0, 57)), false); }, &cap,
      60s))
      << "row 18 does not show the first 57 characters:\n"
      << cap.Text();
  EXPECT_FALSE(run.Ended());
}

TEST_F(InputE2E, ALargePasteOnTheFormThenEscEnds) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  Paste(run, PasteText(100 * 1024, false));
  run.tmux().Keys("Escape");
  ASSERT_TRUE(run.WaitForEnd(60s)) << run.tmux().Text();
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.ConfigAfter(), std::nullopt);
  EXPECT_NE(run.tmux().Text().find(kNotSaved), std::string::npos) << run.tmux().Text();
}

// --- the too-small message

bool ShowsTooSmall(const Tmux& t) {
  const std::string text = t.Text();
  return text.find("needs 80x23") != std::string::npos && text.find("ESC quits") != std::string::npos;
}

void MakeTooSmall(const Tmux& t) {
  t.Resize(60, 20);
  EXPECT_TRUE(Tmux::WaitUntil([&] { return ShowsTooSmall(t); })) << t.Text();
}

TEST_F(InputE2E, NoKeyReachesTheFormWhileItIsTooSmall) {
  ProgramRun run;
  PutTaglineFiles(run);
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const Tmux& t = run.tmux();
  // A directory with the reader's file in it: Alt-X would save at once.
  const Capture before = EnterSignatureDir(t, test::kBurstTagDir);
  MakeTooSmall(t);
  using namespace test::burst_detail;
  t.Hex(BytesOf({kDown, kRight, kEnter, PcKey::Char('a'), kEnter, kAltX, PcKey::Char('\t'), kUp, kLeft, kHome,
                 kShiftTab, PcKey::Char(' '), kAltX}));
  t.Keys("M-x");
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(run.Ended()) << "the keys ended the program:\n" << t.Text();
  EXPECT_TRUE(ShowsTooSmall(t)) << t.Text();

  t.Resize(80, 25);
  Capture after;
  EXPECT_TRUE(WaitForSettled(
      t, [&](const Capture& c) { return c.rows == before.rows; }, &after))
      << "before:\n"
      << before.Text() << "after:\n"
      << after.Text();
  EXPECT_FALSE(std::filesystem::exists(run.Files("TAV.CFG")));
  t.Keys("Escape");
  ASSERT_TRUE(run.WaitForEnd()) << t.Text();
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.ConfigAfter(), std::nullopt);
}

// --- an idle program sleeps

// How often process `pid` has gone to sleep (its voluntary context
// switches); -1 when /proc does not say.
long long Sleeps(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stoll(line.substr(24));
  }
  return -1;
}

struct IdleCase {
  const char* name;
  void (*enter)(const Tmux& t);  // brings the program to where it idles
};
void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class IdleSleeps : public TmuxTest, public ::testing::WithParamInterface<IdleCase> {};

// Waiting with no key, mouse report or signal on its way the program sleeps
// until one comes: no timer wakes it. Each sleep ends with a wake-up, so
// the count of sleeps does not move while it waits (a count, not a time:
// load on the machine changes nothing about it). A program that woke every
// so often would never settle.
TEST_P(IdleSleeps, NoWakeUpsWhileNothingHappens) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const Tmux& t = run.tmux();
  GetParam().enter(t);
  const int pid = run.Pid();
  ASSERT_GT(pid, 0);
  if (Sleeps(pid) < 0) GTEST_SKIP() << "/proc does not count the program's context switches";
  // Settled: what it still had to do (a repaint, the terminal's replies) is done.
  long long before = Sleeps(pid);
  const bool settled = Tmux::WaitUntil(
      [&] {
        std::this_thread::sleep_for(600ms);
        const long long now = Sleeps(pid);
        return std::exchange(before, now) == now;
      },
      20s);
  ASSERT_TRUE(settled) << "the program kept waking up: " << before << " sleeps so far";
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Sleeps(pid), before) << "the program woke up with nothing to do";
  EXPECT_FALSE(run.Ended());
}

void StayOnTheForm(const Tmux&) {}

INSTANTIATE_TEST_SUITE_P(Where, IdleSleeps,
                         ::testing::Values(IdleCase{"AtTheForm", StayOnTheForm},
                                           IdleCase{"InATextEntry", OpenSignatureDir},
                                           IdleCase{"WhileTooSmall", MakeTooSmall}),
                         [](const ::testing::TestParamInfo<IdleCase>& c) {
                           return std::string(c.param.name);
                         });

struct LeaveCase {
  const char* name;
  std::string first;  // tmux keys typed while the form is shown
  std::string leave;  // tmux keys typed while it is too small
  int status;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveWhileTooSmall : public TmuxTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveWhileTooSmall, EndsWithoutSaving) {
  const LeaveCase& c = GetParam();
  ProgramRun run;
  PutTaglineFiles(run);
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const Tmux& t = run.tmux();
  if (!c.first.empty()) {
    t.Keys(c.first);
    WaitForSettled(
        t, [](const Capture&) { return true; }, nullptr);
  }
  MakeTooSmall(t);
  t.Keys(c.leave);
  ASSERT_TRUE(run.WaitForEnd()) << "the program did not end:\n" << t.Text();
  EXPECT_EQ(run.Status(), c.status);
  EXPECT_EQ(run.ConfigAfter(), std::nullopt);
  ExpectTerminalRestored(run);
  if (c.status == 0) {
    const std::vector<std::string> screen = FinalScreen(t);
    ASSERT_FALSE(screen.empty()) << t.Text();
    EXPECT_EQ(screen.back(), kNotSaved) << t.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveWhileTooSmall,
                         ::testing::Values(LeaveCase{"EscOnTheForm", "", "Escape", 0},
                                           LeaveCase{"EscInTheSignatureEntry", "End Up Enter a", "Escape", 0},
                                           LeaveCase{"EscAtThePressAKeyOfARefusedSave", "M-x", "Escape", 0},
                                           LeaveCase{"CtrlC", "", "C-c", 130}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- GNU screen

struct ScreenCase {
  const char* name;
  const char* screenrc;  // the user's .screenrc, or null for none
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class GnuScreen : public TmuxTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override {
    TmuxTest::SetUp();
    if (IsSkipped()) return;
    if (!HaveCommand("screen")) {
      NoteSkipped();
      GTEST_SKIP() << "GNU screen is not installed (Debian: apt-get install screen); "
                      "the GNU screen tests need it";
    }
    // The program runs in screen, screen in tmux; screen's own settings come
    // from a home directory of the test's own, with or without a .screenrc.
    run_.Put("home/.keep", "");
    if (GetParam().screenrc != nullptr) run_.Put("home/.screenrc", GetParam().screenrc);
    PutTaglineFiles(run_);
    run_.SetTerminal("screen");
    run_.UnderGnuScreen("", "HOME=" + Quote(run_.Files("home").string()));
    run_.Start();
    ASSERT_TRUE(WaitForForm(run_));
  }
  // Waits for the end after `sent`, says how long it took.
  void ExpectEndedWithoutSaving(std::chrono::steady_clock::time_point sent, const char* what) {
    ASSERT_TRUE(run_.WaitForEnd(10s)) << "the program did not end:\n" << run_.tmux().Text();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    std::printf("under GNU screen (%s): ended %lld ms after %s\n", GetParam().name,
                static_cast<long long>(took.count()), what);
    EXPECT_EQ(run_.Status(), 0);
    EXPECT_EQ(run_.ConfigAfter(), std::nullopt) << "nothing was saved";
    EXPECT_NE(run_.tmux().Text().find(kNotSaved), std::string::npos) << run_.tmux().Text();
  }
  ProgramRun run_;
};

TEST_P(GnuScreen, EscQuits) {
  const auto sent = std::chrono::steady_clock::now();
  run_.tmux().Keys("Escape");
  ExpectEndedWithoutSaving(sent, "the ESC");
}

// With mouse tracking on, screen would hold the ESC back and send it with
// the x: Alt-X, and the save.
TEST_P(GnuScreen, EscThenXNeverSaves) {
  EnterSignatureDir(run_.tmux(), test::kBurstTagDir);
  const auto sent = std::chrono::steady_clock::now();
  run_.tmux().Keys("Escape");
  std::this_thread::sleep_for(350ms);
  run_.tmux().Literal("x");
  ExpectEndedWithoutSaving(sent, "the ESC");
}

// A cursor key still moves the focus under screen.
TEST_P(GnuScreen, CursorKeysWork) {
  EnterSignatureDir(run_.tmux(), test::kBurstTagDir);
  run_.tmux().Keys("Down");
  Capture cap;
  EXPECT_TRUE(WaitForSettled(
      run_.tmux(), [](const Capture& c) { return c.at(20, 6).bg == 7; }, &cap))
      << "the Work directory label is not highlighted:\n"
      << cap.Text();
  EXPECT_FALSE(run_.Ended());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GnuScreen,
    ::testing::Values(ScreenCase{"NoScreenrc", nullptr},
                      ScreenCase{"WithScreenrc",
                                 "startup_message off\ndefscrollback 5000\naltscreen on\ndefbce on\n"
                                 "defutf8 on\nvbell off\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// --- ESC under tmux

// The timeouts of the waits for input (the polls on the terminal and the
// wake-up pipe) that the program made after it read a lone ESC, in the
// trace strace wrote of its reads and polls.
std::vector<int> WaitsAfterLoneEsc(const std::string& trace) {
  std::vector<int> waits;
  bool afterEsc = false;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("read(0, \"\\33\", ")) {
      afterEsc = true;
      waits.clear();
    } else if (afterEsc && line.starts_with("poll([{fd=0, events=POLLIN}, {fd=")) {
      const std::size_t close = line.find(')');
      const std::size_t comma = line.rfind(", ", close);
      if (close != std::string::npos && comma != std::string::npos) {
        waits.push_back(std::atoi(line.substr(comma + 2, close - comma - 2).c_str()));
      }
    }
  }
  return waits;
}

struct TmuxEscCase {
  const char* name;
  const char* term;      // as tmux (or a terminal started from a pane) sets it
  const char* escdelay;  // null: unset
  bool shortWait;
};
void PrintTo(const TmuxEscCase& c, std::ostream* os) { *os << c.name; }

class EscUnderTmux : public TmuxTest, public ::testing::WithParamInterface<TmuxEscCase> {};

// tmux holds a lone ESC back for its escape-time and passes a key's bytes
// on whole, so the program's own wait for the rest of a sequence is short
// in tmux's panes (TMUX set, TERM tmux's), and ESCDELAY still wins. The
// wait shows in the timeout of the program's poll after it read the ESC
// (traced by strace); the program's speed is not timed.
TEST_P(EscUnderTmux, TheWaitForALoneEscIsShortInTmuxsPanes) {
  if (!HaveCommand("strace")) {
    NoteSkipped();
    GTEST_SKIP() << "strace is not installed (Debian: apt-get install strace)";
  }
  const TmuxEscCase& c = GetParam();
  ProgramRun run;
  run.SetTerminal(c.term);
  const std::string trace = run.ReportFile("trace").string();
  run.SetLauncher("", "strace -qq -o " + Quote(trace) + " -e trace=read,poll" +
                          (c.escdelay ? std::string(" env ESCDELAY=") + c.escdelay : std::string()));
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  run.tmux().Keys("Escape");
  ASSERT_TRUE(run.WaitForEnd(10s)) << run.tmux().Text();
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.ConfigAfter(), std::nullopt) << "ESC leaves without saving";
  const std::vector<int> waits = WaitsAfterLoneEsc(ReadBytes(trace).value_or(""));
  ASSERT_FALSE(waits.empty()) << "no wait after the ESC in the trace:\n" << ReadBytes(trace).value_or("");
  int longest = -1;
  for (const int w : waits) longest = std::max(longest, w);
  if (c.shortWait) {
    EXPECT_LE(longest, 10) << "the short wait";
  } else {
    EXPECT_GT(longest, 10) << "the long wait";
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, EscUnderTmux,
                         ::testing::Values(TmuxEscCase{"TmuxTerm", "tmux-256color", nullptr, true},
                                           TmuxEscCase{"ScreenTerm", "screen", nullptr, true},
                                           TmuxEscCase{"EscdelayWins", "tmux-256color", "1000", false},
                                           TmuxEscCase{"InheritedByAnXterm", "xterm-256color", nullptr,
                                                       false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tav::e2e
