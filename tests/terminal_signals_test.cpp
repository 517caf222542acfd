// The signal actions of the terminal backend: what Install takes over, what
// it leaves ignored, that Uninstall gives every signal back the action it
// had, and that the backend keeps its handlers until the report the program
// ends on is out. Each case runs in a forked child, whose signal actions are
// its own.
#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/console.h"
#include "platform/leftover_file.h"
#include "support/child_process.h"
#include "support/harness.h"
#include "terminal/terminal.h"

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
      if (ActionOf(c.sig) != c.before)
        wrong += std::string(c.name) + ": " + ActionOf(c.sig) + " after Uninstall; ";
    }
    return wrong;
  });
  EXPECT_EQ(report, "");
}

// The report the program ends on goes to the shell after Leave. A signal
// that comes then is noted, not taken at once (which would end the program
// before the report is out, a saved configuration without its "saved"), and
// ends the program once it is.
TEST(TerminalSignals, ASignalAfterLeaveWaitsForTheReport) {
  const std::string report = test::InChild([]() -> std::string {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "SKIP: no pseudo-terminal";
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return test::Errno("open the pseudo-terminal");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(slave, TIOCSWINSZ, &size);
    ::setenv("TERM", "xterm-256color", 1);
    TerminalBackend terminal(slave, slave);
    Console console(terminal);
    ConsoleScope scope(console);
    terminal.Enter(console);
    terminal.Leave();
    ::raise(SIGTERM);
    if (terminal.endSignal() != SIGTERM) return "SIGTERM after Leave is not noted";
    terminal.PrintOnShell(console.screen(), 1);
    terminal.RestoreSignals();
    if (ActionOf(SIGTERM) != "default") return "SIGTERM has not got its action back: " + ActionOf(SIGTERM);
    return "";
  });
  if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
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
