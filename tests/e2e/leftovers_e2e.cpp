// The check after each end-to-end test sees the processes a test starts,
// also those that leave their parent behind: a daemon, a job put in the
// background by a shell that has ended, a tmux server.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_test.h"
#include "leftovers.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;

// The running processes below this one whose command line holds `word`.
std::vector<int> Running(const std::string& word) {
  std::vector<int> pids;
  for (const std::string& p : RunningDescendants())
    if (p.find(word) != std::string::npos) pids.push_back(std::atoi(p.c_str()));
  return pids;
}

struct Detached {
  const char* name;
  const char* start;  // a shell command; $MARK is a word unique to the run
};
void PrintTo(const Detached& d, std::ostream* os) { *os << d.name; }

class LeftoverCheckSees : public ::testing::TestWithParam<Detached> {};

TEST_P(LeftoverCheckSees, AProcessThatLeftItsParent) {
  // A sleep of a length of its own, to find it by.
  const std::string mark = std::to_string(86400 + ::getpid() % 10000) + ".5";
  int status = -1;
  RunCommand(std::string("MARK=") + mark + "; " + GetParam().start, &status);
  ASSERT_EQ(status, 0);
  std::vector<int> pids;
  EXPECT_TRUE(Tmux::WaitUntil([&] { return !(pids = Running("sleep " + mark)).empty(); }))
      << "the check does not see the detached sleep";
  for (int pid : pids) ::kill(pid, SIGTERM);
  EXPECT_TRUE(Tmux::WaitUntil([&] { return Running("sleep " + mark).empty(); }, 20s));
}

INSTANTIATE_TEST_SUITE_P(Ways, LeftoverCheckSees,
                         ::testing::Values(Detached{"daemon",
                                                    "setsid -f sleep $MARK </dev/null >/dev/null 2>&1"},
                                           Detached{"background_job_of_an_ended_shell",
                                                    "(sleep $MARK </dev/null >/dev/null 2>&1 &)"}),
                         [](const auto& p) { return std::string(p.param.name); });

using LeftoverCheck = TmuxTest;

// tmux puts its server in the background: it is still the test's, and its
// temporary socket is in the binary's own directory.
TEST_F(LeftoverCheck, SeesATmuxServerAndItsPane) {
  const std::string mark = std::to_string(86400 + ::getpid() % 10000) + ".25";
  {
    Tmux t("leftover-check");
    t.Start("sleep " + mark);
    EXPECT_TRUE(Tmux::WaitUntil([&] { return !Running("sleep " + mark).empty(); }));
    EXPECT_FALSE(Running("tmux").empty()) << "the tmux server is not seen";
    const std::string socket = t.Format("#{socket_path}");
    EXPECT_EQ(socket.rfind(std::filesystem::temp_directory_path().string(), 0), 0u) << socket;
  }
  EXPECT_TRUE(
      Tmux::WaitUntil([&] { return Running("sleep " + mark).empty() && Running("tmux").empty(); }, 20s));
}

}  // namespace
}  // namespace tav::e2e
