// A save on a slow disk: strace, attached to the running program, delays
// each call on a file (open, read, fsync, rename, the date stamp) by most
// of a second. Every row 8 message of the save must reach the terminal
// while the calls of its step wait: "Counting taglines...", the running
// count after it, "Saving configuration...", in that order.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "support/text.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;

using test::Trimmed;

using SlowFiles = TmuxTest;

TEST_F(SlowFiles, EachRow8MessageIsOnTheTerminalWhileItsStepWaits) {
  ProgramRun run;
  run.Put("TAGLINES.MR", "one\r\n;note\r\ntwo\r\nthree\r\n");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), ".");
  const int pid = run.Pid();
  ASSERT_GT(pid, 0);

  const std::string why =
      DelayCalls(pid, "openat,read,fsync,fdatasync,rename,renameat,renameat2,utimensat", 800ms);
  if (!why.empty()) {
    NoteSkipped();
    GTEST_SKIP() << why;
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
