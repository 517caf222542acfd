#include "app/terminal_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "terminal/terminal.h"

namespace tav {

namespace {

// The controlling terminal, opened where standard input or output is not a
// terminal (as dialog does); closed when the program is done with it.
class ControllingTerminal {
 public:
  ControllingTerminal() {
    if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0) {
      in_ = STDIN_FILENO;
      out_ = STDOUT_FILENO;
      return;
    }
    own_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (own_ >= 0 && isatty(own_) == 0) {
      ::close(own_);
      own_ = -1;
    }
    in_ = out_ = own_;
  }
  ~ControllingTerminal() {
    if (own_ >= 0) ::close(own_);
  }
  ControllingTerminal(const ControllingTerminal&) = delete;
  ControllingTerminal& operator=(const ControllingTerminal&) = delete;

  bool found() const { return in_ >= 0; }
  int in() const { return in_; }
  int out() const { return out_; }

 private:
  int in_ = -1, out_ = -1, own_ = -1;
};

}  // namespace

int RunInTerminal(const char* name, std::optional<std::chrono::milliseconds> boxStepPace, Palette palette,
                  const FormStart& start) {
  const ControllingTerminal tty;
  if (!tty.found()) {
    // Redirected input or output is fine as long as /dev/tty opens: say what is missing.
    std::fprintf(stderr, "%s: needs a terminal: there is no controlling terminal (/dev/tty)\n", name);
    return 1;
  }
  std::setlocale(LC_CTYPE, "");

  std::unique_ptr<TerminalBackend> terminal;
  try {
    terminal = std::make_unique<TerminalBackend>(tty.in(), tty.out(), palette);
  } catch (const TerminalError& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
  if (boxStepPace) terminal->SetBoxStepPace(*boxStepPace);

  Console console(*terminal);
  ConsoleScope scope(console);
  int status = 0;
  bool showScreen = true;
  std::string failure;
  try {
    terminal->Enter(console);
    RunProgram(start);
  } catch (const ProgramEnd& end) {
    status = end.status;
    showScreen = end.showScreen;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unexpected failure";
  }
  terminal->Leave();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, failure.c_str());
    return 1;
  }
  if (showScreen) terminal->PrintOnShell(console.screen(), console.cursorRow());
  // Up to here a signal was only noted: the report is out before it acts.
  terminal->RestoreSignals();
  if (const int sig = terminal->endSignal(); sig != 0) {
    // Ended by a signal (after the closing screen, if the save was done):
    // the parent learns so, as from a program without handlers.
    terminal->EndByEndSignal();
    return 128 + sig;
  }
  return status;
}

}  // namespace tav
