// End-to-end tests of a signal that comes at each step of writing TAV.CFG,
// and of a save with hardly a descriptor left, with the built program in
// tmux. strace holds the program in the system call of the step (delay
// injection) and the test sends the signal once /proc shows it held there:
// nothing races. Before the new file is in place (the open, the write, the
// flush, the naming) the save ends on the not-saved screen and TAV.CFG
// stays as it was; from the exchange on it ends on the closing screen.
// Either way the status is 128 + the signal's number, no other file is left
// and the terminal is given back. As root and as a plain user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;
using SaveSignals = TmuxTest;

struct StepSignal {
  const char* name;
  const char* syscall;  // held by strace at the step
  long number;          // its number, as /proc/PID/syscall shows it
  const char* select;   // more strace words: which of its calls is held
  int signo;
  bool saved;  // TAV.CFG holds the new bytes after
};

void PrintTo(const StepSignal& s, std::ostream* os) { *os << s.name; }

// Whether `pid` is stopped in the system call `number`, as a tracer holds it.
bool HeldIn(int pid, long number) {
  std::ifstream sys("/proc/" + std::to_string(pid) + "/syscall");
  long seen = -1;
  if (!(sys >> seen) || seen != number) return false;
  return ProcessState(pid) == 't';
}

const StepSignal kSteps[] = {
    // The second open of TAV.CFG: the first is the date query at start-up.
    {"open", "openat", SYS_openat, "-P TAV.CFG -e inject=openat:delay_enter=4000000:when=2", SIGTERM, false},
    {"write", "pwrite64", SYS_pwrite64, "-e inject=pwrite64:delay_enter=4000000", SIGTERM, false},
    {"flush", "fsync", SYS_fsync, "-e inject=fsync:delay_enter=4000000:when=1", SIGINT, false},
    {"name", "linkat", SYS_linkat, "-e inject=linkat:delay_enter=4000000", SIGHUP, false},
    // The program's own fault while the name is made: the name is noted
    // before, so the handler removes it.
    {"name_crash", "linkat", SYS_linkat, "-e inject=linkat:delay_enter=4000000", SIGBUS, false},
    {"rename", "renameat2", SYS_renameat2, "-e inject=renameat2:delay_enter=4000000:when=1", SIGTERM, true},
    {"stamp", "utimensat", SYS_utimensat, "-e inject=utimensat:delay_enter=4000000", SIGTERM, true},
};

class SignalAtSaveStep : public SaveSignals,
                         public ::testing::WithParamInterface<std::tuple<StepSignal, bool>> {};

TEST_P(SignalAtSaveStep, BeforeTheNewFileIsInPlaceNothingIsSaved) {
  const auto [step, plainUser] = GetParam();
  if (RunCommand("command -v strace").empty()) GTEST_SKIP() << "strace is not installed";
  if (plainUser && (geteuid() != 0 || RunCommand("command -v setpriv").empty()))
    GTEST_SKIP() << "a run as a plain user needs root and setpriv";
  ProgramRun run;
  run.Put("TAV.CFG", kOldConfig);
  run.Put("sig/TAGLINES.MR", "one\r\ntwo\r\n");
  const std::string user = plainUser ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  run.SetLauncher(step.signo == SIGBUS ? "ulimit -c 0" : "",
                  user + "strace -qq -f -o /dev/null -e trace=" + step.syscall + " " + step.select);
  if (plainUser) run.OpenToOtherUsers();
  run.Start(plainUser ? "chmod 0777 . && chown 65534:65534 TAV.CFG && chmod 0644 TAV.CFG" : "");
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), "sig");
  run.tmux().Keys("M-x");
  int program = 0;
  ASSERT_TRUE(Tmux::WaitUntil(
      [&] {
        program = ChildOf(run.Pid());
        return program > 0 && HeldIn(program, step.number);
      },
      15s))
      << "the program was not held in " << step.syscall << ":\n"
      << run.tmux().Text();
  ASSERT_EQ(kill(program, step.signo), 0) << std::strerror(errno);
  ASSERT_TRUE(run.WaitForEnd(20s)) << run.tmux().Text();

  EXPECT_EQ(run.Status(), 128 + step.signo);
  ExpectTerminalRestored(run);
  ExpectNoTemporaryFile(run);
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore()) << "no other file left";
  EXPECT_EQ(run.TavCfgAfter().empty(), false);
  // The screen the program ended on, then the shell's word on the signal.
  const std::vector<std::string> screen = FinalScreen(run.tmux());
  if (step.saved) {
    EXPECT_EQ(run.ConfigAfter(), SavedConfig("SIG", 2));
    ASSERT_GE(screen.size(), 5u) << run.tmux().Text();
    EXPECT_EQ(screen[4], "Your configuration has been saved.") << run.tmux().Text();
    return;
  }
  EXPECT_EQ(run.ConfigAfter(), kOldConfig);
  EXPECT_EQ(run.TavCfgAfter(), run.TavCfgBefore()) << "TAV.CFG as it was: owner, mode, inode";
  if (step.signo == SIGBUS) return;  // a crash gives the terminal back and shows nothing
  ASSERT_GE(screen.size(), 5u) << run.tmux().Text();
  EXPECT_EQ(screen[4], "Configuration not saved - aborted by user.") << run.tmux().Text();
}

INSTANTIATE_TEST_SUITE_P(Steps, SignalAtSaveStep,
                         ::testing::Combine(::testing::ValuesIn(kSteps), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<StepSignal, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_as_a_plain_user" : "_as_root");
                         });

// With no descriptor to spare, the tagline file cannot be opened: the save
// says so with the reason instead of warning that the file was not found.
class NoFreeDescriptor : public SaveSignals, public ::testing::WithParamInterface<bool> {};

TEST_P(NoFreeDescriptor, TheSaveEndsWithTheReasonAndNoWarning) {
  const bool plainUser = GetParam();
  if (plainUser && (geteuid() != 0 || RunCommand("command -v setpriv").empty()))
    GTEST_SKIP() << "a run as a plain user needs root and setpriv";
  ProgramRun run;
  run.Put("TAV.CFG", kOldConfig);
  run.Put("sig/TAGLINES.MR", "one\r\ntwo\r\n");
  run.SetLauncher("ulimit -n 4", plainUser ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "");
  if (plainUser) run.OpenToOtherUsers();
  run.Start(plainUser ? "chmod 0777 . && chown 65534:65534 TAV.CFG" : "");
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), "sig");
  run.tmux().Keys("M-x");
  ASSERT_TRUE(run.WaitForEnd()) << "the program waits (for the warning's key?):\n" << run.tmux().Text();
  EXPECT_EQ(run.tmux().Text().find(kWarningText), std::string::npos) << run.tmux().Text();
  ExpectNotSaved(run.tmux(), "Configuration not saved - too many files in the root directory.");
  EXPECT_EQ(run.ConfigAfter(), kOldConfig);
  EXPECT_EQ(run.TavCfgAfter(), run.TavCfgBefore());
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore());
  ExpectTerminalRestored(run);
}

INSTANTIATE_TEST_SUITE_P(Users, NoFreeDescriptor, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "as_a_plain_user" : "as_root");
                         });

}  // namespace
}  // namespace tav::e2e
