#include "leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tav::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long the processes of a test get to end after it, and how long a
// test may run before the watchdog ends it (CTest gives each 120 s).
constexpr auto kEndWait = 20s;
constexpr int kDefaultTestSeconds = 110;

struct Proc {
  int pid = 0;
  int ppid = 0;
  char state = '?';
};

// A small file of /proc, whole; empty where it cannot be read. Plain
// read(): a process that ends while its file is read makes the read fail
// (ESRCH), which a C++ stream would throw from.
std::string ReadProcFile(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

std::vector<Proc> AllProcesses() {
  std::vector<Proc> all;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string line = ReadProcFile(entry.path() / "stat");
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) continue;
    Proc p;
    p.pid = std::atoi(name.c_str());
    std::istringstream rest(line.substr(close + 2));
    rest >> p.state >> p.ppid;
    all.push_back(p);
  }
  return all;
}

// The live processes below `root`, parents before their children.
std::vector<int> LiveDescendants(int root) {
  std::multimap<int, const Proc*> children;
  const std::vector<Proc> all = AllProcesses();
  for (const Proc& p : all) children.emplace(p.ppid, &p);
  std::vector<int> found;
  std::vector<int> todo = {root};
  while (!todo.empty()) {
    const int parent = todo.back();
    todo.pop_back();
    const auto [from, to] = children.equal_range(parent);
    for (auto it = from; it != to; ++it) {
      const Proc& p = *it->second;
      if (p.state != 'Z' && p.state != 'X') found.push_back(p.pid);
      todo.push_back(p.pid);
    }
  }
  return found;
}

void ReapZombies() {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

std::string CommandLine(int pid) {
  std::string s = ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline");
  while (!s.empty() && s.back() == '\0') s.pop_back();
  for (char& c : s)
    if (c == '\0') c = ' ';
  if (s.size() > 300) s = s.substr(0, 300) + "...";
  return s.empty() ? "(gone, or no command line)" : s;
}

// Kills every process below this one until none is left.
void KillDescendants() {
  for (int round = 0; round < 200; ++round) {
    ReapZombies();
    const std::vector<int> live = LiveDescendants(::getpid());
    if (live.empty()) return;
    for (int pid : live) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(10ms);
  }
}

// The binary's own temporary directory, and the GNU screen directory of
// the current test in it.
fs::path gRoot;
fs::path gScreenDir;
std::string gTmuxDir;  // tmux-UID, the directory tmux makes for its sockets
int gSerial = 0;

// The watchdog: a deadline for the running test, and a pipe on which the
// signal handler reports a signal.
std::atomic<long long> gDeadline{0};  // steady clock, nanoseconds; 0: none
std::mutex gTestMutex;
std::string gTestName;
int gSignalPipe[2] = {-1, -1};

long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void OnSignal(int signo) {
  const unsigned char b = static_cast<unsigned char>(signo);
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &b, 1);
}

void RemoveRoot() {
  std::error_code ec;
  if (!gRoot.empty()) fs::remove_all(gRoot, ec);
}

[[noreturn]] void EndEverything(const std::string& why, int signo) {
  std::string test;
  {
    std::lock_guard lock(gTestMutex);
    test = gTestName;
  }
  std::fprintf(stderr, "\n%s%s%s: ending every process the tests started\n", why.c_str(),
               test.empty() ? "" : " in ", test.c_str());
  std::fflush(stderr);
  KillDescendants();
  RemoveRoot();
  if (signo != 0) {
    ::signal(signo, SIG_DFL);
    ::raise(signo);
  }
  ::_exit(1);
}

void Watch(int seconds) {
  for (;;) {
    pollfd p{gSignalPipe[0], POLLIN, 0};
    if (::poll(&p, 1, 200) > 0) {
      unsigned char signo = 0;
      if (::read(gSignalPipe[0], &signo, 1) == 1)
        EndEverything(std::string("signal ") + ::strsignal(signo), signo);
    }
    const long long deadline = gDeadline.load();
    if (deadline != 0 && Now() > deadline)
      EndEverything("the test has run for more than " + std::to_string(seconds) + " s", 0);
  }
}

// What a test left in the binary's temporary directory, removed: its
// entries besides the test's screen directory and tmux's socket directory,
// and the sockets left in those two.
std::vector<std::string> TakeLeftFiles() {
  std::vector<std::string> left;
  std::error_code ec;
  auto take = [&](const fs::path& p) {
    left.push_back(p.string());
    std::error_code rec;
    fs::remove_all(p, rec);
  };
  for (const auto& entry : fs::directory_iterator(gRoot, ec)) {
    const fs::path& p = entry.path();
    if (p == gScreenDir || p.filename() == gTmuxDir) {
      std::error_code iec;
      for (const auto& inner : fs::directory_iterator(p, iec)) take(inner.path());
    } else {
      take(p);
    }
  }
  return left;
}

class LeftoverCheck : public ::testing::EmptyTestEventListener {
 public:
  explicit LeftoverCheck(int seconds) : seconds_(seconds) {}

  void OnTestStart(const ::testing::TestInfo& info) override {
    {
      std::lock_guard lock(gTestMutex);
      gTestName = std::string(info.test_suite_name()) + "." + info.name();
    }
    // GNU screen wants its directory to be the user's alone.
    gScreenDir = gRoot / ("screens-" + std::to_string(++gSerial));
    std::error_code ec;
    fs::create_directory(gScreenDir, ec);
    ::chmod(gScreenDir.c_str(), 0700);
    ::setenv("SCREENDIR", gScreenDir.c_str(), 1);
    gDeadline =
        Now() + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::seconds(seconds_)).count();
  }

  // Runs before the result printer's OnTestEnd (the end events go to the
  // listeners in reverse order), so a failure here is the test's.
  void OnTestEnd(const ::testing::TestInfo&) override {
    gDeadline = 0;
    std::vector<std::string> running;
    const auto until = std::chrono::steady_clock::now() + kEndWait;
    for (;;) {
      running = RunningDescendants();
      if (running.empty() || std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(50ms);
    }
    if (!running.empty()) {
      std::string list;
      for (const std::string& r : running) list += "\n  " + r;
      ADD_FAILURE() << "the test left " << running.size() << " process(es) running (killed now):" << list;
      KillDescendants();
    }
    const std::vector<std::string> files = TakeLeftFiles();
    if (!files.empty()) {
      std::string list;
      for (const std::string& f : files) list += "\n  " + f;
      ADD_FAILURE() << "the test left files in the temporary directory (removed now):" << list;
    }
    std::error_code ec;
    fs::remove_all(gScreenDir, ec);
  }

 private:
  int seconds_;
};

}  // namespace

std::vector<std::string> RunningDescendants() {
  ReapZombies();
  std::vector<std::string> running;
  for (int pid : LiveDescendants(::getpid())) running.push_back(std::to_string(pid) + " " + CommandLine(pid));
  return running;
}

void InstallLeftoverCheck() {
  // Orphans of the tests' processes come to this process, not to init.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    std::fprintf(stderr, "cannot become a child subreaper (%s): processes that detach go unchecked\n",
                 std::strerror(errno));

  std::string tmpl =
      (fs::temp_directory_path() / ("tavcfg-e2e-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a temporary directory under %s: %s\n",
                 fs::temp_directory_path().c_str(), std::strerror(errno));
    std::exit(1);
  }
  gRoot = tmpl;
  // Tests that run the program as another user open their own directories
  // in here to it; the names in here stay unlisted.
  ::chmod(gRoot.c_str(), 0711);
  gTmuxDir = "tmux-" + std::to_string(::getuid());
  ::setenv("TMPDIR", gRoot.c_str(), 1);
  ::setenv("TMUX_TMPDIR", gRoot.c_str(), 1);

  int seconds = kDefaultTestSeconds;
  if (const char* s = std::getenv("TAVCFG_E2E_TEST_SECONDS"); s != nullptr && std::atoi(s) > 0)
    seconds = std::atoi(s);

  if (::pipe2(gSignalPipe, O_CLOEXEC) == 0) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signo, &sa, nullptr);
    std::thread(Watch, seconds).detach();
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverCheck(seconds));
}

bool RemoveLeftovers() {
  gDeadline = 0;
  const bool clean = RunningDescendants().empty();
  KillDescendants();
  RemoveRoot();
  return clean;
}

}  // namespace tav::e2e
