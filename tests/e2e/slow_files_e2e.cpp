// A save on a slow disk: strace, attached to the running program, delays
// each call on a file (open, read, fsync, rename, the date stamp) by most
// of a second. Every row 8 message of the save must reach the terminal
// while the calls of its step wait: "Counting taglines...", the running
// count after it, "Saving configuration...", in that order.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;

// The process that traces `pid`, 0 for none.
int TracerOf(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("TracerPid:", 0) == 0) return std::stoi(line.substr(10));
  }
  return 0;
}

std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

using SlowFiles = TmuxTest;

TEST_F(SlowFiles, EachRow8MessageIsOnTheTerminalWhileItsStepWaits) {
  int status = 0;
  RunCommand("command -v strace >/dev/null 2>&1", &status);
  if (status != 0) {
    NoteSkipped();
    GTEST_SKIP() << "strace is not installed (Debian: strace)";
  }
  ProgramRun run;
  run.Put("TAGLINES.MR", "one\r\n;note\r\ntwo\r\nthree\r\n");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), ".");
  const int pid = run.Pid();
  ASSERT_GT(pid, 0);

  const std::string calls = "openat,read,fsync,fdatasync,rename,renameat,renameat2,utimensat";
  RunCommand("strace -f -qq -o /dev/null -p " + std::to_string(pid) + " -e trace=" + calls +
             " -e inject=" + calls + ":delay_enter=800000 >/dev/null 2>&1 &");
  if (!Tmux::WaitUntil([&] { return TracerOf(pid) != 0; }, 5s)) {
    NoteSkipped();
    GTEST_SKIP() << "strace cannot attach to the program here (ptrace not permitted)";
  }

  run.tmux().Keys("M-x");
  const std::string counting = std::string(26, ' ') + "Counting taglines...";
  const std::string saving = std::string(29, ' ') + "Saving configuration...";
  const std::vector<std::string> want = {counting, counting + " 3", saving};
  std::vector<std::string> seen;
  Tmux::WaitUntil(
      [&] {
        const std::vector<std::string> lines = Lines(run.tmux().Text());
        if (lines.size() >= 8 && lines[0] != "TavCfg 3.0") {
          const std::string row8 = Trimmed(lines[7]);
          if (!row8.empty() && (seen.empty() || seen.back() != row8)) seen.push_back(row8);
        }
        return run.Ended();
      },
      60s);
  ASSERT_TRUE(run.Ended()) << "the save did not end:\n" << run.tmux().Text();
  EXPECT_EQ(seen, want) << "row 8 as the terminal showed it during the save";
  EXPECT_EQ(run.ConfigAfter(), SavedConfig(".", 3));
}

}  // namespace
}  // namespace tav::e2e
