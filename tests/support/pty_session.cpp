/*
 * Starts a program on a new pseudo-terminal and plays the terminal for it, typing, reading,
 * resizing and waiting for its end. The constructor opens the terminal and spawns the child, after
 * which the session owns the master descriptor and the child's pid until the destructor.
 * ReadUntilQuiet, ReadFor and WaitExit all take their output through ReadSome, which also answers
 * the program's device attributes request, so a program waiting for that answer gets it only while
 * someone is reading. Both exit waits share one flag that records the reaping. CPU sampling and
 * the quiet run work on processes without a session.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tav::pty {
namespace {

// Rounds down and never goes below 0: 0.9 ms left gives 0, and so does a time already past. A
// negative value passed to poll would wait without end.
int MillisUntil(Clock::time_point t) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// This process's environment with the terminal's and the locale's settings
// replaced: the program meets the same terminal on every machine.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("TERM=") || v.starts_with("LANG=") || v.starts_with("LC_") || v.starts_with("LINES=") ||
        v.starts_with("COLUMNS=")) {
      continue;
    }
    env.emplace_back(v);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  return env;
}

// The pointers lead into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged until the spawn. The closing null ends the list, as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// posix_spawn's objects, destroyed however the spawn ends.
struct Spawn {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  explicit Spawn(short flags = 0) {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The mask and the default set filled in below take effect only because these two flags are
    // set.
    posix_spawnattr_setflags(&attr,
                             static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    // The child starts with no signal blocked and every signal at its default.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
  }
  ~Spawn() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;
};

}  // namespace

void RequireForm(const std::string& out, const std::string& what) {
  if (out.find("Offline reader:") != std::string::npos) return;
  std::string shown;
  // Unsigned, so that a byte of 0x80 or more prints as two hex digits: ESC becomes \x1b and 0xC4
  // becomes \xc4. A signed char would be widened to a negative int.
  for (unsigned char c : out.substr(0, 600)) {
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  throw std::runtime_error(what + ": no form on the terminal; it sent " + std::to_string(out.size()) +
                           " bytes: " + shown);
}

// Each part that cannot be read leaves its fields at 0, so a process that has gone gives zeros
// rather than an exception.
CpuSample SampleCpu(pid_t pid) {
  CpuSample s;
  const std::string dir = "/proc/" + std::to_string(pid) + "/";
  // Every thread's time on the processor, should the program have more than one.
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(dir + "task", ec)) {
    std::ifstream f(task.path() / "schedstat");
    std::uint64_t ns = 0;
    if (f >> ns) s.onCpuNs += ns;
  }
  {
    std::ifstream f(dir + "stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks: the fields are counted after it.
    const auto close = all.rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(all.substr(close + 1));
      std::string field;
      std::uint64_t utime = 0, stime = 0;
      // Counting starts at 3 because the pid and the name are fields 1 and 2. In "42 (a b) S 1
      // ..." the text after the last parenthesis begins with S, the third field; 14 and 15 are
      // utime and stime.
      for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
      }
      s.ticks = utime + stime;
    }
  }
  {
    std::ifstream f(dir + "status");
    std::string line;
    while (std::getline(f, line)) {
      // The label is 24 characters long with its colon, and stoull skips the tab after it.
      // Matching at the start of the line keeps out the nonvoluntary count.
      if (line.starts_with("voluntary_ctxt_switches:")) s.wakeups = std::stoull(line.substr(24));
    }
  }
  return s;
}

PtySession::PtySession(const std::vector<std::string>& argv, int rows, int cols, const std::string& dir,
                       const std::vector<std::string>& extraEnv) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  // The child must not inherit the master: a copy held there would keep the terminal open after
  // this side closes it. It opens its own end by name instead.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  const std::string slaveName = ttyname(slave) != nullptr ? ttyname(slave) : "";

  // In a new session, the first terminal the child opens becomes its
  // controlling terminal, and its process group the terminal's foreground.
  Spawn sp(POSIX_SPAWN_SETSID);
  // The actions run in the order they are added, and 0 must be open before it is copied to 1 and
  // 2.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&sp.actions, dir.c_str());
  posix_spawn_file_actions_addopen(&sp.actions, 0, slaveName.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&sp.actions, 0, 1);
  posix_spawn_file_actions_adddup2(&sp.actions, 0, 2);

  std::vector<std::string> args = argv;
  // The program is named from here, not from the directory it runs in.
  if (!args.empty()) args[0] = std::filesystem::absolute(args[0]).string();
  std::vector<std::string> env = ChildEnvironment();
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // Taken only once both lists are complete, since adding a string could move the others and leave
  // these pointers dangling.
  auto argp = Pointers(args);
  auto envp = Pointers(env);
  started_ = Clock::now();
  lastByte_ = started_;
  const int rc = posix_spawn(&pid_, argp[0], &sp.actions, &sp.attr, argp.data(), envp.data());
  // With this copy still open, the master would never report that the program's side has closed.
  close(slave);
  // posix_spawn returns its error code instead of setting errno. The destructor does not run when
  // a constructor throws, so the master is closed here.
  if (rc != 0) {
    close(master_);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
}

PtySession::~PtySession() {
  // Once reaped, the pid may belong to another process, so it is signalled only before that. The
  // wait after the kill leaves no zombie.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::ReadSome(int ms, std::string& out) {
  pollfd p{master_, POLLIN, 0};
  const int n = poll(&p, 1, ms);
  if (n <= 0) return false;
  if ((p.revents & POLLIN) == 0) {
    // The program's side is closed: nothing more will come. Do not spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 1)));
    return false;
  }
  char buf[65536];
  const ssize_t r = read(master_, buf, sizeof buf);
  if (r <= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 1)));
    return false;
  }
  lastByte_ = Clock::now();
  // The request is three bytes long and may be split between two reads. If `out` ends in ESC [ and
  // the next read starts with c, searching from two bytes back finds it. A request already
  // answered is not found again, as at most its last two bytes are in range.
  const std::size_t from = out.size() >= 2 ? out.size() - 2 : 0;
  out.append(buf, static_cast<std::size_t>(r));
  // A terminal answers the request for its device attributes (the program
  // sends it on the way out and waits for the answer): as a VT100 would.
  for (std::size_t at = out.find("\x1b[c", from); at != std::string::npos; at = out.find("\x1b[c", at + 1))
    Send("\x1b[?1;2c");
  return true;
}

std::string PtySession::ReadUntilQuiet(int quietMs, int limitMs) {
  std::string out;
  const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
  // Silence counts from the call, so a program that writes nothing gives an empty string after
  // `quietMs`. With 50 and a limit of 200, a last byte at 30 ms ends the read at about 80 ms.
  auto quietFrom = Clock::now();
  for (;;) {
    const int toQuiet = MillisUntil(quietFrom + std::chrono::milliseconds(quietMs));
    const int wait = std::min(toQuiet, MillisUntil(limit));
    if (wait <= 0) return out;
    if (ReadSome(wait, out)) quietFrom = Clock::now();
  }
}

std::string PtySession::ReadFor(int ms) {
  std::string out;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (int wait = ms; wait > 0; wait = MillisUntil(end)) ReadSome(wait, out);
  return out;
}

int PtySession::Unread() const {
  int n = 0;
  return ioctl(master_, FIONREAD, &n) == 0 ? n : 0;
}

void PtySession::Send(std::string_view bytes) {
  // A write may take only part of the bytes; the rest goes out on the next round.
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::Resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The kernel sends SIGWINCH only when the size differs from the current one.
  ioctl(master_, TIOCSWINSZ, &ws);
}

ExitReport PtySession::WaitExit(int limitMs, std::string* output) {
  ExitReport report;
  // The status is handed out once: after either wait has reaped the program, a further call
  // reports `exited` as false.
  if (reaped_) return report;
  std::string sink;
  std::string& out = output != nullptr ? *output : sink;
  const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    const pid_t got = wait4(pid_, &report.status, WNOHANG, &report.usage);
    if (got == pid_) {
      reaped_ = true;
      report.exited = true;
      // What the program wrote just before it ended may still be in the terminal, so it is drained
      // without waiting.
      while (ReadSome(0, out)) {
      }
      return report;
    }
    // Looked for every millisecond, so that the time to the end is exact.
    const int wait = std::min(MillisUntil(limit), 1);
    if (wait <= 0) return report;
    ReadSome(wait, out);
  }
}

// Output stays unread in the terminal, so a program blocked on a full one remains blocked until
// the limit. The end is noticed to within about 10 ms, more coarsely than in WaitExit.
ExitReport PtySession::WaitExitUnread(int limitMs) {
  ExitReport report;
  if (reaped_) return report;
  const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (wait4(pid_, &report.status, WNOHANG, &report.usage) == pid_) {
      reaped_ = true;
      report.exited = true;
      return report;
    }
    if (Clock::now() >= limit) return report;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Finds the program through PATH, passes this process's environment unchanged and waits with no
// time limit. Standard error is not redirected, so its messages still appear.
ExitReport RunQuietly(const std::vector<std::string>& argv) {
  ExitReport report;
  Spawn sp;
  posix_spawn_file_actions_addopen(&sp.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&sp.actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = argv;
  auto argp = Pointers(args);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argp[0], &sp.actions, &sp.attr, argp.data(), environ);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  report.exited = wait4(pid, &report.status, 0, &report.usage) == pid;
  return report;
}

}  // namespace tav::pty
