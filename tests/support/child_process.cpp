// Forked children for tests that change their namespace or user, and
// programs a test starts and ends.
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

namespace tav::test {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Only the returned text crosses back to the parent: a gtest failure recorded inside the child
// would be lost with its memory. Exceptions become text too, because one that escaped would run on
// into the child's copy of the test runner.
std::string InChild(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return Errno("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) return Errno("fork");
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    } catch (...) {
      report = "unexpected exception";
    }
    const char* p = report.data();
    std::size_t left = report.size();
    // write may take only part of a long report, so the rest is sent until nothing is left or the
    // pipe fails.
    while (left > 0) {
      const ssize_t n = ::write(pipeFds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // The parent has closed its own write end, so read meets the end of the data once the child is
  // gone. Reading comes before waitpid because a report larger than the pipe's buffer would
  // otherwise block both sides.
  std::string report;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "the child died with signal " + std::to_string(WTERMSIG(status));
  return report;
}

std::string MountPrivateTmpfs(const std::filesystem::path& dir, const std::string& options) {
  if (::unshare(CLONE_NEWNS) != 0) return "SKIP: no private mount namespace (" + Errno("unshare") + ")";
  // A new namespace may still share mount events with the old one, so everything is made private
  // before the tmpfs is mounted; otherwise the mount could spread outside.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "SKIP: mounts cannot be made private (" + Errno("mount") + ")";
  if (::mount("tavcfg-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return "SKIP: no tmpfs can be mounted (" + Errno("mount") + ")";
  return "";
}

std::string BecomeOrdinaryUser(const std::vector<gid_t>& groups) {
  if (::geteuid() != 0) return groups.empty() ? "" : "SKIP: only root can choose the user's groups";
  // setuid comes last: it gives up root for good, and both group calls need it.
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kOrdinaryGroup) != 0 ||
      ::setuid(kOrdinaryUser) != 0)
    return "SKIP: cannot become an ordinary user (" + Errno("setuid") + ")";
  return "";
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int keepFd) {
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    for (const std::string& e : env) {
      // Split at the first equals sign, so "A=b=c" sets A to "b=c".
      const auto eq = e.find('=');
      if (eq == std::string::npos) {
        ::unsetenv(e.c_str());
      } else {
        ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Descriptors inherited from the test process are closed up to 255, including the one just
    // opened on /dev/null.
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFd) ::close(fd);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  // True means only that the fork worked. If execvp fails, the child exits with 127 and Running
  // soon returns false.
  return true;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  // Once reaped, the number may go to another process, so pid_ is zeroed and never signalled
  // again.
  if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = 0;
  return pid_ > 0;
}

void ChildProcess::End() {
  // This also covers the -1 of a failed fork, since kill with -1 would signal every process it may
  // reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Waits up to 100 times 20 ms, about two seconds, before SIGKILL, which cannot be caught, so the
  // waitpid after it comes to an end.
  for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
}

}  // namespace tav::test
