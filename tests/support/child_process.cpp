// Forked children for tests that change their namespace or user.
#include "support/child_process.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace tav::test {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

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
    while (left > 0) {
      const ssize_t n = ::write(pipeFds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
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
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "SKIP: mounts cannot be made private (" + Errno("mount") + ")";
  if (::mount("tavcfg-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return "SKIP: no tmpfs can be mounted (" + Errno("mount") + ")";
  return "";
}

std::string BecomeOrdinaryUser(const std::vector<gid_t>& groups) {
  if (::geteuid() != 0) return groups.empty() ? "" : "SKIP: only root can choose the user's groups";
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kOrdinaryGroup) != 0 ||
      ::setuid(kOrdinaryUser) != 0)
    return "SKIP: cannot become an ordinary user (" + Errno("setuid") + ")";
  return "";
}

}  // namespace tav::test
