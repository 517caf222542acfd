// Running a test's body in a forked child, where it may change what a test
// process must not: its mount namespace, its user, its current directory.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tav::test {

// "what: strerror(errno)".
std::string Errno(const char* what);

// Runs `body` in a forked child: "" when all went well, "SKIP: reason", or
// what went wrong.
std::string InChild(const std::function<std::string()>& body);

// In the child: a private mount namespace with a tmpfs mounted over `dir`.
std::string MountPrivateTmpfs(const std::filesystem::path& dir, const std::string& options);

// The ordinary user the tests become, and a group and user that are neither
// that user's nor root's, for files owned by someone else.
inline constexpr uid_t kOrdinaryUser = 65534;
inline constexpr gid_t kOrdinaryGroup = 65534;
inline constexpr uid_t kOtherUser = 4242;
inline constexpr gid_t kOtherGroup = 4243;

// A program started with execvp, its standard streams on /dev/null, ended
// (SIGTERM, then SIGKILL) and reaped when the object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { End(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // `env` sets "NAME=value" and unsets "NAME"; `keepFd` stays open in the
  // child (for Xvfb's -displayfd). False when it cannot fork.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1);
  // Whether it is still running (reaps it when it has ended).
  bool Running();
  void End();

 private:
  pid_t pid_ = 0;
};

// In the child: from here on an ordinary user, who has no way around file
// permissions, member of `groups` besides its own.
std::string BecomeOrdinaryUser(const std::vector<gid_t>& groups = {});

}  // namespace tav::test
