// The way out in a terminal that the test plays itself, on a pseudo-
// terminal: one that never answers the device attributes request, and one
// that does. On the way out the program asks for the attributes and reads
// until the answer, so that no mouse report still on its way reaches the
// shell; a terminal that has not answered the same request sent at the
// start costs no more than the wait for a lone ESC. The waits show in the
// timeouts of the program's polls, traced by strace; the program's speed
// is not timed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_test.h"
#include "program_run.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kEscDelay = "50";
const std::string kRequest = "\x1b[c";

// The program under strace on a pseudo-terminal of the test's own, which
// is its controlling terminal; the test is the terminal on the other side.
class PlayedTerminal {
 public:
  PlayedTerminal(const std::string& dir, const std::string& trace) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      ioctl(fd, TIOCSCTTY, 0);
      winsize size{};
      size.ws_row = 25;
      size.ws_col = 80;
      ioctl(fd, TIOCSWINSZ, &size);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      const std::string escdelay = std::string("ESCDELAY=") + kEscDelay;
      execlp("strace", "strace", "-qq", "-o", trace.c_str(), "-e", "trace=poll", "env", escdelay.c_str(),
             "TERM=xterm-256color", "LC_ALL=C.UTF-8", TAVCFG_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PlayedTerminal() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads what the program sends until `done` holds for it, the program's
  // side closes or `timeout` passes; `answer` says whether the terminal
  // answers each device attributes request.
  bool ReadUntil(const std::function<bool(const std::string&)>& done, bool answer,
                 std::chrono::milliseconds timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    while (!done(out_)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return done(out_);  // the program's side is closed
      const std::size_t from = out_.size() >= kRequest.size() ? out_.size() - kRequest.size() + 1 : 0;
      out_.append(buf, static_cast<std::size_t>(n));
      for (std::size_t at = out_.find(kRequest, from); at != std::string::npos;
           at = out_.find(kRequest, at + 1)) {
        ++requests_;
        if (answer) Type("\x1b[?1;2c");
      }
    }
    return true;
  }
  void Type(const std::string& bytes) const {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ADD_FAILURE();
  }
  // Waits for the program to end, reading (and answering where `answer`
  // says) what it sends; its exit status, -1 on a timeout.
  int WaitForEnd(bool answer, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      ReadUntil([](const std::string&) { return false; }, answer, 50ms);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }
  int requests() const { return requests_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string out_;
  int requests_ = 0;
};

// The timeouts of the waits on the terminal's input alone: the way out's
// reading for the answer (the waits of the form also look at the wake-up
// pipe).
std::vector<int> InputOnlyWaits(const std::string& trace) {
  std::vector<int> waits;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("poll([{fd=0, events=POLLIN}], 1, ")) continue;
    waits.push_back(std::atoi(line.c_str() + std::string("poll([{fd=0, events=POLLIN}], 1, ").size()));
  }
  return waits;
}

struct LeaveCase {
  const char* name;
  bool answers;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class Leave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(Leave, WaitsForTheAnswerOnlyFromATerminalThatAnswers) {
  if (!HaveCommand("strace")) {
    NoteSkipped();
    GTEST_SKIP() << "strace is not installed (Debian: apt-get install strace)";
  }
  const LeaveCase& c = GetParam();
  TempDir dir("tavcfg-leave");
  ASSERT_FALSE(dir.path.empty());
  const std::string trace = (dir.path / "trace").string();
  std::filesystem::create_directory(dir.path / "run");
  PlayedTerminal term((dir.path / "run").string(), trace);
  ASSERT_TRUE(term.started()) << "no pseudo-terminal";
  ASSERT_TRUE(term.ReadUntil(
      [](const std::string& out) { return out.find("Quit and lose changes") != std::string::npos; },
      c.answers))
      << "the form did not appear";
  EXPECT_EQ(term.requests(), 1) << "the request on taking the terminal";
  term.Type("\x1b");
  EXPECT_EQ(term.WaitForEnd(c.answers), 0) << "ESC leaves without saving";
  EXPECT_EQ(term.requests(), 2) << "the request on the way out";
  EXPECT_FALSE(std::filesystem::exists(dir.path / "run" / "TAV.CFG"));

  const std::vector<int> waits = InputOnlyWaits(ReadBytes(trace).value_or(""));
  ASSERT_FALSE(waits.empty()) << "the way out read no answer:\n" << ReadBytes(trace).value_or("");
  const int longest = *std::max_element(waits.begin(), waits.end());
  if (c.answers) {
    EXPECT_GT(longest, std::atoi(kEscDelay)) << "a terminal that answers is waited for";
  } else {
    EXPECT_LE(longest, std::atoi(kEscDelay)) << "a terminal that does not answer costs the ESC wait at most";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, Leave,
                         ::testing::Values(LeaveCase{"NeverAnswers", false}, LeaveCase{"Answers", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tav::e2e
