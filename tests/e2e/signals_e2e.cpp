// End-to-end tests of signals, suspend and the keys that once were signals,
// with the built program in tmux: every catchable signal that ends the
// program gives the terminal back (modes, mouse reporting, normal screen)
// and leaves no file; a signal the parent left ignored stays ignored; a
// signal after TAV.CFG is in place still shows the closing screen; Ctrl-Z
// and fg under a wrapper shell bring the form back; Ctrl-\ is a key; tagline
// files that are FIFOs or devices neither hang nor fool the save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;
using Signals = TmuxTest;

bool Alive(int pid) {
  const char state = ProcessState(pid);
  return state != '?' && state != 'Z';
}

// The form is still there and takes keys: a signature directory typed.
void ExpectFormStillWorks(ProgramRun& run) {
  Tmux& t = run.tmux();
  OpenSignatureDir(t);
  t.Literal("x");
  t.Keys("Enter");
  Capture cap;
  EXPECT_TRUE(WaitForSettled(
      t, [](const Capture& c) { return SignatureDirShows(c, "X", false); }, &cap, 5s))
      << cap.Text();
  EXPECT_FALSE(run.Ended()) << "the program ended:\n" << t.Text();
}

// ESC on the form: the not-saved screen, aborted by the user, status 0.
void QuitWithEsc(ProgramRun& run) {
  run.tmux().Keys("Escape");
  ASSERT_TRUE(run.WaitForEnd()) << run.tmux().Text();
  EXPECT_EQ(run.Status(), 0);
  ExpectNotSaved(run.tmux(), "Configuration not saved - aborted by user.");
}

// --- every catchable signal that ends the program

struct SignalCase {
  const char* name;
  int signo;
  bool crash;  // the program's own fault: a core file is the user's choice, not made here
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EverySignal : public Signals, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EverySignal, TerminalGivenBackNothingLeftAndTheSignalsStatus) {
  const SignalCase& c = GetParam();
  ProgramRun run;
  run.Put("TAV.CFG", kOldConfig);
  if (c.crash) run.SetLauncher("ulimit -c 0");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const int pid = run.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, c.signo), 0) << std::strerror(errno);
  ASSERT_TRUE(run.WaitForEnd()) << "the program did not end:\n" << run.tmux().Text();
  EXPECT_EQ(run.Status(), 128 + c.signo);
  ExpectTerminalRestored(run);
  EXPECT_EQ(run.ConfigAfter(), kOldConfig);
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore()) << "no file left behind (a core file, a temporary file)";
  EXPECT_TRUE(FinalScreen(run.tmux()).empty()) << run.tmux().Text();
}

INSTANTIATE_TEST_SUITE_P(
    Each, EverySignal,
    ::testing::Values(SignalCase{"hup", SIGHUP, false}, SignalCase{"int", SIGINT, false},
                      SignalCase{"quit", SIGQUIT, false}, SignalCase{"term", SIGTERM, false},
                      SignalCase{"usr1", SIGUSR1, false}, SignalCase{"usr2", SIGUSR2, false},
                      SignalCase{"alrm", SIGALRM, false}, SignalCase{"vtalrm", SIGVTALRM, false},
                      SignalCase{"prof", SIGPROF, false}, SignalCase{"io", SIGIO, false},
                      SignalCase{"pwr", SIGPWR, false}, SignalCase{"stkflt", SIGSTKFLT, false},
                      SignalCase{"xcpu", SIGXCPU, false}, SignalCase{"rtmin", SIGRTMIN, false},
                      SignalCase{"rtmax", SIGRTMAX, false}, SignalCase{"segv", SIGSEGV, true},
                      SignalCase{"bus", SIGBUS, true}, SignalCase{"fpe", SIGFPE, true},
                      SignalCase{"ill", SIGILL, true}, SignalCase{"abrt", SIGABRT, true},
                      SignalCase{"trap", SIGTRAP, true}, SignalCase{"sys", SIGSYS, true}),
    [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

// SIGPIPE and SIGXFSZ do not end the program: the call that raised them fails.
TEST_F(Signals, PipeAndFileSizeSignalsLeaveTheProgramRunning) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const int pid = run.Pid();
  for (int sig : {SIGPIPE, SIGXFSZ}) ASSERT_EQ(kill(pid, sig), 0);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(Alive(pid));
  ExpectFormStillWorks(run);
  QuitWithEsc(run);
  ExpectTerminalRestored(run);
}

// --- signals the parent left ignored (nohup, trap '' in a script)

TEST_F(Signals, WhatTheParentIgnoredStaysIgnored) {
  ProgramRun run;
  run.SetLauncher("trap '' HUP INT QUIT");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const int pid = run.Pid();
  for (int sig : {SIGHUP, SIGINT, SIGQUIT}) ASSERT_EQ(kill(pid, sig), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(Alive(pid)) << "an ignored signal ended the program";
  ExpectFormStillWorks(run);
  QuitWithEsc(run);
  ExpectTerminalRestored(run);
}

// --- a signal once TAV.CFG is in place

TEST_F(Signals, ASignalAfterTavCfgIsInPlaceStillShowsTheClosingScreen) {
  if (RunCommand("command -v strace").empty()) GTEST_SKIP() << "strace is not installed";
  for (int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo == SIGTERM ? "SIGTERM" : "SIGHUP");
    ProgramRun run;
    run.Put("TAV.CFG", kOldConfig);  // so that the date stamp is set, after the rename
    run.Put("sig/TAGLINES.MR", "one\r\ntwo\r\n");
    // The date stamp waits two seconds: the signal comes while it waits.
    run.SetLauncher("",
                    "strace -qq -f -o /dev/null -e trace=utimensat -e inject=utimensat:delay_enter=2000000");
    run.Start();
    ASSERT_TRUE(WaitForForm(run));
    EnterSignatureDir(run.tmux(), "sig");
    const std::string saved = SavedConfig("SIG", 2);
    run.tmux().Keys("M-x");
    ASSERT_TRUE(Tmux::WaitUntil([&] { return ReadBytes(run.Files("TAV.CFG")) == saved; }, 10s))
        << "TAV.CFG was not written:\n"
        << run.tmux().Text();
    const int program = ChildOf(run.Pid());
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, signo), 0);
    ASSERT_TRUE(run.WaitForEnd()) << run.tmux().Text();
    // The closing screen, then the shell's word on how the program ended.
    const std::vector<std::string> screen = FinalScreen(run.tmux());
    ASSERT_GE(screen.size(), 5u) << run.tmux().Text();
    EXPECT_EQ(screen[4], "Your configuration has been saved.") << run.tmux().Text();
    EXPECT_EQ(run.Status(), 128 + signo);
    EXPECT_EQ(run.ConfigAfter(), saved);
    ExpectTerminalRestored(run);
  }
}

// kill -9 while the new file is written: nothing to clean up, since the new
// file has no name until it is complete.
TEST_F(Signals, KillWhileWritingLeavesNoFile) {
  if (RunCommand("command -v strace").empty()) GTEST_SKIP() << "strace is not installed";
  ProgramRun run;
  run.Put("TAV.CFG", kOldConfig);
  run.Put("sig/TAGLINES.MR", "one\r\ntwo\r\n");
  // The flush of the new file waits two seconds: the kill comes while it waits.
  run.SetLauncher("", "strace -qq -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=2000000");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), "sig");
  run.tmux().Keys("M-x");
  const int program = ChildOf(run.Pid());
  ASSERT_GT(program, 0);
  // The new file is open: a descriptor in the program's directory that is
  // neither TAV.CFG nor the directory.
  const std::string dir = std::filesystem::canonical(run.Files()).string() + "/";
  auto writingNewFile = [&] {
    std::error_code ec;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/fd", ec)) {
      const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
      if (target.rfind(dir, 0) == 0 && target != dir + "TAV.CFG") return true;
    }
    return false;
  };
  ASSERT_TRUE(Tmux::WaitUntil(writingNewFile, 10s)) << run.tmux().Text();
  ASSERT_EQ(kill(program, SIGKILL), 0);
  ASSERT_TRUE(run.WaitForEnd()) << run.tmux().Text();
  EXPECT_EQ(run.ConfigAfter(), kOldConfig);
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore()) << "no temporary file left";
}

// --- Ctrl-Z and fg under a wrapper shell

TEST_F(Signals, CtrlZAndFgUnderAWrapperShellBringTheFormBack) {
  const bool bash = !RunCommand("command -v bash").empty();
  Tmux t("suspend");
  const std::string shell = bash ? "bash" : "sh";
  t.Start("env PS1='$ ' " + shell + (bash ? " --norc --noprofile -i" : " -i"));
  ASSERT_TRUE(t.WaitForText("$")) << t.Text();
  // The wrapper does not exec the program: it stops first when Ctrl-Z comes.
  t.Literal("sh -c " +
            Quote("env LC_ALL=C.UTF-8 TERM=xterm-256color " + Quote(TAVCFG_BIN) + "; echo wrapper ended $?"));
  t.Keys("Enter");
  auto formShown = [&] {
    const std::string text = t.Text();
    return text.find("ESC  Quit and lose changes") != std::string::npos && t.Format("#{alternate_on}") == "1";
  };
  ASSERT_TRUE(Tmux::WaitUntil(formShown)) << t.Text();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("suspend " + std::to_string(round));
    t.Keys("C-z");
    // Stopped: the shell has the terminal back. (Its "Stopped" report may
    // have gone to the form's screen, which the program left after it.)
    ASSERT_TRUE(Tmux::WaitUntil([&] {
      return t.Format("#{alternate_on}") == "0" && t.Format("#{pane_current_command}") == shell;
    })) << "not suspended:\n"
        << t.Text();
    t.Do("clear-history -t e2e");
    t.Keys("C-l");
    t.Literal("fg");
    t.Keys("Enter");
    ASSERT_TRUE(Tmux::WaitUntil(formShown, 5s)) << "the form did not come back:\n" << t.Text();
  }
  // It takes keys again.
  t.Keys("Escape");
  EXPECT_TRUE(t.WaitForText("wrapper ended 0")) << t.Text();
  EXPECT_NE(t.Text().find("Configuration not saved - aborted by user."), std::string::npos) << t.Text();
  EXPECT_EQ(t.Format(kPaneModes), kPaneModesRestored);
}

// --- Ctrl-\ is a key

TEST_F(Signals, CtrlBackslashIsIgnoredOnTheForm) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const Capture before = run.tmux().Screen();
  run.tmux().Hex("\x1c");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(run.Ended()) << "Ctrl-\\ ended the program:\n" << run.tmux().Text();
  EXPECT_EQ(run.tmux().Screen().Text(), before.Text()) << "Ctrl-\\ changed the form";
  QuitWithEsc(run);
  ExpectTerminalRestored(run);
}

TEST_F(Signals, CtrlBackslashInATypedFieldIsTheControlCharacter) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  Tmux& t = run.tmux();
  OpenSignatureDir(t);
  t.Literal("ab");
  t.Hex("\x1c");
  t.Literal("c");
  t.Keys("Enter");
  Capture cap;
  // CP437 28 is shown as U+221F, the right angle.
  EXPECT_TRUE(WaitForSettled(
      t, [](const Capture& c) { return c.RowText(18).find("AB\u221fC") != std::string::npos; }, &cap))
      << cap.Text();
  EXPECT_FALSE(run.Ended());
  QuitWithEsc(run);
  ExpectTerminalRestored(run);
}

// --- tagline files that are no files

struct OddFile {
  const char* name;
  const char* make;  // shell commands in sig/ that make TAGLINES.MR
};

struct OddEnd {
  const char* name;
  int signo;  // 0: ESC
};

void PrintTo(const std::tuple<OddFile, OddEnd>& p, std::ostream* os) {
  *os << std::get<0>(p).name << "_" << std::get<1>(p).name;
}

class OddTaglineFile : public Signals, public ::testing::WithParamInterface<std::tuple<OddFile, OddEnd>> {};
class OddTaglineFileSaved : public Signals, public ::testing::WithParamInterface<OddFile> {};

void PrintTo(const OddFile& f, std::ostream* os) { *os << f.name; }

TEST_P(OddTaglineFile, ShownMissingAndTheProgramEndsAtOnce) {
  const auto& [file, end] = GetParam();
  ProgramRun run;
  run.Put("TAV.CFG", kOldConfig);
  run.Start(std::string("mkdir -p sig && cd sig && ") + file.make + " && cd ..");
  ASSERT_TRUE(WaitForForm(run));
  const Capture form = EnterSignatureDir(run.tmux(), "sig");
  EXPECT_TRUE(TaglineFileBlinks(form)) << "no tagline file there:\n" << form.Text();
  if (end.signo == 0) {
    run.tmux().Keys("Escape");
  } else {
    ASSERT_EQ(kill(run.Pid(), end.signo), 0);
  }
  ASSERT_TRUE(run.WaitForEnd(5s)) << "the program did not end:\n" << run.tmux().Text();
  EXPECT_EQ(run.Status(), end.signo == 0 ? 0 : 128 + end.signo);
  EXPECT_EQ(run.ConfigAfter(), kOldConfig);
  ExpectTerminalRestored(run);
}

// The save warns of a missing file and writes a count of 0: nothing is read.
TEST_P(OddTaglineFileSaved, TheSaveWarnsAndCountsNothing) {
  const OddFile& file = GetParam();
  ProgramRun run;
  run.Start(std::string("mkdir -p sig && cd sig && ") + file.make + " && cd ..");
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), "sig");
  Capture warning;
  ASSERT_TRUE(SaveWithAltX(run, &warning));
  EXPECT_TRUE(ShowsWarning(warning));
  ExpectSaved(run.tmux());
  EXPECT_EQ(run.ConfigAfter(), SavedConfig("SIG", 0));
}

const OddFile kOddFiles[] = {
    // The shell keeps the FIFO open for writing and never writes.
    {"fifo_with_an_idle_writer", "mkfifo FIFO && exec 7<>FIFO && ln -s FIFO TAGLINES.MR"},
    {"dev_zero", "ln -s /dev/zero TAGLINES.MR"},
    {"dev_tty", "ln -s /dev/tty TAGLINES.MR"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, OddTaglineFileSaved, ::testing::ValuesIn(kOddFiles),
                         [](const ::testing::TestParamInfo<OddFile>& p) {
                           return std::string(p.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Kinds, OddTaglineFile,
                         ::testing::Combine(::testing::ValuesIn(kOddFiles),
                                            ::testing::Values(OddEnd{"esc", 0}, OddEnd{"sigterm", SIGTERM})),
                         [](const ::testing::TestParamInfo<std::tuple<OddFile, OddEnd>>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// The file the form found becomes a FIFO (with a writer that never writes)
// or a link to a device before the save counts it.
TEST_F(Signals, ATaglineFileSwappedForAFifoOrADeviceEndsOnTheNotSavedScreen) {
  for (const char* swap : {"fifo", "dev_zero"}) {
    SCOPED_TRACE(swap);
    ProgramRun run;
    run.Put("TAV.CFG", kOldConfig);
    run.Put("sig/TAGLINES.MR", "one\r\ntwo\r\n");
    run.Start();
    ASSERT_TRUE(WaitForForm(run));
    const Capture form = EnterSignatureDir(run.tmux(), "sig");
    ASSERT_FALSE(TaglineFileBlinks(form)) << form.Text();
    const std::filesystem::path file = run.Files("sig/TAGLINES.MR");
    std::filesystem::remove(file);
    int writer = -1;
    if (std::string(swap) == "fifo") {
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
      writer = open(file.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(writer, 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", file);
    }
    run.tmux().Keys("M-x");
    const bool ended = run.WaitForEnd(5s);
    if (writer >= 0) close(writer);
    ASSERT_TRUE(ended) << "the save hangs on the file:\n" << run.tmux().Text();
    EXPECT_EQ(run.Status(), 1);
    ExpectNotSaved(run.tmux(), "Configuration not saved -");
    EXPECT_EQ(run.ConfigAfter(), kOldConfig);
    EXPECT_EQ(run.ListingAfter(), run.ListingBefore());
    ExpectTerminalRestored(run);
  }
}

}  // namespace
}  // namespace tav::e2e
