// The signal actions of the terminal backend: what Install takes over, what
// it leaves ignored, and that Uninstall gives every signal back the action
// it had. Each case runs in a forked child, whose signal actions are its own.
#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/leftover_file.h"
#include "support/child_process.h"
#include "support/harness.h"

namespace tav {
namespace {

// "ignored", "default" or "handled".
std::string ActionOf(int sig) {
  struct sigaction sa {};
  sigaction(sig, nullptr, &sa);
  return sa.sa_handler == SIG_IGN ? "ignored" : sa.sa_handler == SIG_DFL ? "default" : "handled";
}

struct Expected {
  const char* name;
  int sig;
  const char* before;  // set before Install
  const char* installed;
};

TEST(TerminalSignals, IgnoredSignalsStayIgnoredAndUninstallRestoresEveryAction) {
  const Expected cases[] = {
      {"SIGHUP left ignored (nohup)", SIGHUP, "ignored", "ignored"},
      {"SIGINT left ignored (a background job)", SIGINT, "ignored", "ignored"},
      {"SIGQUIT left ignored", SIGQUIT, "ignored", "ignored"},
      {"SIGTERM", SIGTERM, "default", "handled"},
      {"SIGUSR1", SIGUSR1, "default", "handled"},
      {"SIGALRM", SIGALRM, "default", "handled"},
      {"SIGXCPU", SIGXCPU, "default", "handled"},
      {"SIGRTMIN", SIGRTMIN, "default", "handled"},
      {"SIGSEGV", SIGSEGV, "default", "handled"},
      {"SIGTSTP", SIGTSTP, "default", "handled"},
      {"SIGPIPE", SIGPIPE, "default", "ignored"},
      {"SIGXFSZ", SIGXFSZ, "default", "ignored"},
      // Resizes are the program's business even where the parent ignored them.
      {"SIGWINCH left ignored", SIGWINCH, "ignored", "handled"},
  };
  const std::string report = test::InChild([&]() -> std::string {
    for (const Expected& c : cases) signal(c.sig, std::string(c.before) == "ignored" ? SIG_IGN : SIG_DFL);
    termios modes{};
    termsig::Install(0, 1, modes, "");
    std::string wrong;
    for (const Expected& c : cases) {
      if (ActionOf(c.sig) != c.installed)
        wrong += std::string(c.name) + ": " + ActionOf(c.sig) + " while installed; ";
    }
    // After a suspend the backend installs again: the actions kept are still the first ones.
    termsig::Install(0, 1, modes, "");
    termsig::Uninstall();
    for (const Expected& c : cases) {
      if (ActionOf(c.sig) != c.before) wrong += std::string(c.name) + ": " + ActionOf(c.sig) + " after Uninstall; ";
    }
    return wrong;
  });
  EXPECT_EQ(report, "");
}

// A crash while a named temporary file exists: the handler removes it
// before the signal takes its course.
TEST(TerminalSignals, ACrashRemovesTheTemporaryFileLeft) {
  test::ScratchDir dir;
  const std::filesystem::path temp = dir.path() / "TAV.CFG.abc123";
  const std::string report = test::InChild([&]() -> std::string {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return test::Errno("open");
    ::close(fd);
    NoteLeftoverFile(temp.c_str());
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int null = ::open("/dev/null", O_RDWR);
    termios modes{};
    termsig::Install(null, null, modes, "restore");
    raise(SIGABRT);
    return "the crash signal did not end the program";
  });
  EXPECT_EQ(report, "the child died with signal " + std::to_string(SIGABRT));
  EXPECT_FALSE(std::filesystem::exists(temp)) << "left behind: " << temp;
}

}  // namespace
}  // namespace tav
