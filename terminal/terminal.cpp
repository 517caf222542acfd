#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "terminal/terminal_input_drain.h"
#include "terminal/terminal_signals.h"

namespace tav {
namespace {

using namespace std::chrono_literals;

// Presenting and looking for input at dispatch points: about 60 times a second.
constexpr auto kTick = 16ms;
// How often a wait looks for signals when it has no wake-up pipe to sleep on.
constexpr int kNoWakePipeWaitMs = 250;
// How long giving the terminal back waits for a terminal that does not read.
constexpr int kLeaveWaitMs = 1000;
// The fewest rows the form is shown on: rows 1 and 24 left out.
constexpr int kFewestRows = Screen::kRows - 2;

// Press, release and motion reports, SGR encoding (the older one as fallback).
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

int Millis(std::chrono::steady_clock::duration d) {
  return static_cast<int>(
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(d + 999us).count()));
}

// The driver's button for the terminal's: left 0, right 1; the middle has none.
int DriverButton(int terminalButton) { return terminalButton == 0 ? 0 : terminalButton == 2 ? 1 : -1; }

// Its own file description of the terminal, to be non-blocking without
// changing the mode of the one the shell shares; else `outFd`, made
// non-blocking while the program has the terminal.
int WriteDescriptor(int outFd) {
  const char* tty = ttyname(outFd);
  const int fd = tty != nullptr ? ::open(tty, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK) : -1;
  return fd >= 0 ? fd : outFd;
}

}  // namespace

TerminalBackend::TerminalBackend(int inFd, int outFd, Palette palette)
    : in_(inFd),
      out_(outFd),
      underScreen_(UnderGnuScreen(std::getenv("STY"), std::getenv("TMUX"), std::getenv("TERM"))),
      charset_(LocaleCharset::OfLocale()),
      info_(LoadTermInfo(outFd, charset_, palette)),
      presenter_(info_.caps),
      decoder_(charset_),
      write_(WriteDescriptor(outFd)),
      output_(write_) {
  for (const auto& [sequence, key] : info_.keys) decoder_.AddKeyString(sequence, key);
  presenter_.SetSkipLastCell(info_.autoMargins && !info_.eatNewline && info_.marginsOff.empty());
  decoder_.SetEscWaitMs(EscWaitFromEnvironment(
      std::getenv("ESCDELAY"), underScreen_ || UnderTmux(std::getenv("TMUX"), std::getenv("TERM"))));
  std::error_code ec;
  mouseButtons_ = MouseButtonsFor(info_.name, info_.hasMouseKey, std::filesystem::exists("/dev/gpmctl", ec));
  // GNU screen holds a lone ESC for as long as any mouse tracking mode is
  // on, until the next key comes: ESC would do nothing, and ESC then x would
  // arrive as Alt-X and save. ESC wins: no mouse under screen.
  if (underScreen_) mouseButtons_ = 0;
}

TerminalBackend::~TerminalBackend() {
  Leave();
  RestoreSignals();
  if (OwnWrite()) ::close(write_);
}

int TerminalBackend::endSignal() const { return termsig::EndSignal(); }

void TerminalBackend::EndByEndSignal() const { termsig::TakeDefaultAction(termsig::EndSignal()); }

void TerminalBackend::Enter(Console& console) {
  if (tcgetattr(in_, &saved_) != 0) throw TerminalError("cannot read the terminal's modes");
  restore_.clear();
  if (mouseButtons_ > 0) restore_ += kMouseOff;
  restore_ += info_.caps.acsOff + info_.caps.reset + info_.caps.showCursor + info_.marginsOn +
              info_.keypadOff + info_.exitAltScreen;
  termsig::Install(in_, out_, saved_, restore_);
  SharedWriteNonBlocking(true);
  TakeTerminal();
  console.mouse().Install(mouseButtons_);
  // The program clears and draws its screen at once: the blank screen of
  // the console before it is not worth sending.
  CheckSize(console, false);
}

void TerminalBackend::TakeTerminal() {
  termios raw = saved_;
  // Keys arrive one by one and unechoed; the terminal's own signal keys
  // Ctrl-C and Ctrl-Z stay, and so do Ctrl-S and Ctrl-Q as plain keys. The
  // quit character is off: Ctrl-\ is a key (byte 28), not SIGQUIT.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  termsig::TtyStopsHeld held;
  tcsetattr(in_, TCSANOW, &raw);
  active_ = true;
  Write(info_.enterAltScreen);
  Write(info_.enableAcs);
  Write(info_.keypadOn);
  Write(info_.marginsOff);
  Write(info_.caps.hideCursor);
  if (mouseButtons_ > 0) {
    Write(kMouseOn);
    // Whether the terminal answers, for the way out, which waits for an
    // answer behind the last mouse report.
    Write(kDeviceAttributesRequest);
    answersAtTake_ = decoder_.deviceAnswers();
  }
  output_.Flush();
  presenter_.Invalidate();
  shown_ = {};
}

void TerminalBackend::ReleaseTerminal(bool leaving) {
  if (!active_) return;
  active_ = false;
  termsig::TtyStopsHeld held;
  Write(restore_);
  // Leaving, the program keeps the terminal until it ends: the answer to a
  // request sent after the mouse modes went off comes behind the last of
  // the reports on their way, and reading stops there. It is waited for
  // long only from a terminal that has answered the request sent when the
  // program took it; one that has not may never answer, and costs no more
  // than the wait for a lone ESC. Suspending, the
  // shell may take the terminal at any moment (under a wrapper shell at
  // once), and an answer would reach the shell: reports are read only
  // while they keep coming, and only while the program has the terminal.
  const auto ours = [this] { return InForeground(); };
  const bool ask = mouseButtons_ > 0 && leaving && InForeground();
  if (ask) Write(kDeviceAttributesRequest);
  output_.FlushWithin(kLeaveWaitMs);
  if (ask) {
    const int answers = decoder_.deviceAnswers();
    DrainUntilDeviceAnswers(in_, LeaveDrainWait(answers > answersAtTake_, answers > 0, decoder_.escWaitMs()),
                            decoder_.held(), ours);
  } else if (mouseButtons_ > 0) {
    char buf[256];
    for (int i = 0; i < 20 && ours(); ++i) {
      pollfd p{in_, POLLIN, 0};
      if (poll(&p, 1, 30) <= 0 || !ours() || read(in_, buf, sizeof buf) <= 0) break;
    }
  }
  std::vector<TermInput> dropped;
  decoder_.Flush(dropped);
  tcsetattr(in_, InForeground() ? TCSAFLUSH : TCSANOW, &saved_);
}

void TerminalBackend::Leave() {
  ReleaseTerminal(true);
  SharedWriteNonBlocking(false);
}

void TerminalBackend::RestoreSignals() { termsig::Uninstall(); }

void TerminalBackend::SharedWriteNonBlocking(bool on) const {
  if (OwnWrite()) return;
  const int flags = fcntl(write_, F_GETFL);
  if (flags >= 0) fcntl(write_, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void TerminalBackend::PrintOnShell(const Screen& screen, int cursorRow) {
  // GNU screen ignores the alternate screen unless its altscreen setting is
  // on, which the program cannot ask.
  if (info_.exitAltScreen.empty() || underScreen_) Write(info_.caps.reset + info_.caps.clear);
  Write(presenter_.RowsForShell(screen, cursorRow));
  output_.FlushWithin(kLeaveWaitMs);
}

void TerminalBackend::HandleSignals(Console& console) {
  if (!termsig::Pending()) return;
  termsig::ClearPending();
  termsig::DrainWake();
  // Once the save is done, an ending signal waits for the closing screen.
  if (const int sig = termsig::EndSignal(); sig != 0 && !endHeld_) throw ProgramEnd{128 + sig, false};
  if (termsig::TakeSuspend()) Suspend(console);
  if (termsig::TakeContinue()) {
    if (awaitingForeground_) {
      Resume(console);
    } else if (active_ && InForeground()) {
      // Stopped and continued from outside: the terminal may have been used meanwhile.
      TakeTerminal();
      CheckSize(console);
    }
  }
  if (termsig::TakeResize() && active_) CheckSize(console);
}

bool TerminalBackend::InForeground() const { return tcgetpgrp(in_) == getpgrp(); }

void TerminalBackend::Suspend(Console& console) {
  if (!active_) return;
  termsig::TakeContinue();
  ReleaseTerminal(false);
  // A continue after the suspend key means the stop is over already (the
  // shell's fg reached the program first): stopping now would stop it again.
  if (!termsig::TakeContinue()) termsig::StopSelf();
  termsig::TakeContinue();
  // A second suspend key pressed before the stop belongs to this one.
  termsig::TakeSuspend();
  Resume(console);
}

void TerminalBackend::Resume(Console& console) {
  // Continued in the background (bg): the terminal is the shell's. Reading
  // it stops the program until fg continues it, and then it resumes.
  awaitingForeground_ = !InForeground();
  if (awaitingForeground_) return;
  {
    // The shell may have changed the modes meanwhile; keep those.
    termsig::TtyStopsHeld held;
    tcgetattr(in_, &saved_);
  }
  termsig::Install(in_, out_, saved_, restore_);
  TakeTerminal();
  CheckSize(console);
}

void TerminalBackend::CheckSize(Console& console, bool present) {
  winsize ws{};
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size_.rows = ws.ws_row;
    size_.cols = ws.ws_col;
  } else {
    size_.rows = Screen::kRows;  // a terminal that does not tell: take it at its word
    size_.cols = Screen::kCols;
  }
  // Up to two rows short, the form leaves out rows that only ever hold the
  // ground; in a larger terminal it is centred.
  size_.tooSmall = size_.rows < kFewestRows || size_.cols < Screen::kCols;
  presenter_.SetTerminalSize(size_.rows, size_.cols);
  presenter_.Invalidate();
  shown_ = {};
  // Keys typed while the form was shown wait for it to be shown again.
  console.HoldInput(size_.tooSmall);
  if (!size_.tooSmall) {
    if (present) Present(console, true);
    return;
  }
  ShowTooSmall();
}

void TerminalBackend::ShowTooSmall() {
  const TermCaps& c = info_.caps;
  Write(c.acsOff + c.reset + c.clear + c.hideCursor);
  const auto lines = TooSmallMessage(size_.rows, size_.cols);
  for (int i = 0; i < static_cast<int>(lines.size()) && i < size_.rows; ++i) {
    Write(c.moveTo(i, 0));
    Write(lines[i].substr(0, static_cast<std::size_t>(size_.cols)));
  }
  output_.Flush();
}

TerminalBackend::Shown TerminalBackend::Shown::Of(const Console& console, bool idle) {
  return {console.screen().version(), console.cursorRow(), console.cursorCol(), console.cursorVisible(),
          idle ? RestingPlace{console.focusRow(), console.focusCol()} : RestingPlace{}};
}

void TerminalBackend::Present(Console& console, bool wait, bool idle) {
  if (size_.tooSmall || !active_) return;
  // A frame still on its way: the terminal is behind. The next frame is
  // made once it has gone, from the screen as it is then.
  if (!output_.Send() && !wait) return;
  // A frame on the way leaves the hidden cursor wherever its last cell
  // left it; only the program's wait for input puts it to rest.
  Shown now = Shown::Of(console, idle);
  if (!idle) now.rest = shown_.rest;
  if (now != shown_) {
    Write(
        presenter_.Update(console.screen(), now.row, now.col, now.visible, idle ? now.rest : RestingPlace{}));
    shown_ = now;
    if (!idle) shown_.rest = {};
  }
  if (wait) {
    output_.Flush();
  } else {
    output_.Send();
  }
}

void TerminalBackend::DeliverMouse(Console& console, const TermMouse& m) {
  MouseDriver& mouse = console.mouse();
  int row = 0, col = 0;
  const bool onForm = presenter_.ScreenCellAt(m.row, m.col, row, col);
  const int button = DriverButton(m.button);
  // Beside a centred form a report moves nothing and presses nothing; a
  // release still lets go of what was pressed on it.
  if (onForm) mouse.MoveTo(col * 8, row * 8);
  if (m.kind == TermMouse::Kind::kPress && button >= 0 && onForm) {
    mouse.Press(button);
  } else if (m.kind == TermMouse::Kind::kRelease) {
    if (button >= 0) {
      mouse.Release(button);
    } else if (m.button < 0) {
      mouse.Release(0);
      mouse.Release(1);
    }
  }
}

bool TerminalBackend::Deliver(Console& console) {
  if (events_.empty()) return false;
  bool any = false;
  MouseDriver& mouse = console.mouse();
  for (const TermInput& e : events_) {
    if (const auto* key = std::get_if<PcKey>(&e)) {
      if (size_.tooSmall) {
        // The form is not shown: no key may change it or save it. ESC still
        // leaves without saving, wherever the program is.
        if (*key == PcKey::Char(27) && !console.ending()) {
          events_.clear();
          throw QuitRequest{};
        }
        continue;
      }
      console.PushKey(*key);
      any = true;
      continue;
    }
    const auto& m = std::get<TermMouse>(e);
    // While the form is not shown a click would hit what the user cannot see.
    if (size_.tooSmall || !mouse.installed()) continue;
    DeliverMouse(console, m);
    any = true;
  }
  events_.clear();
  return any;
}

bool TerminalBackend::ResolvePending(Console& console, Clock::time_point now) {
  if (!decoder_.pending()) return false;
  if (now - lastByte_ < std::chrono::milliseconds(decoder_.pendingWaitMs())) return false;
  decoder_.Flush(events_);
  return Deliver(console);
}

bool TerminalBackend::ReadInput(Console& console, bool wait) {
  for (;;) {
    // Nothing but a key sequence still waiting for its next byte bounds the
    // wait: keys, mouse reports, resizes and every other signal are events
    // that end it (the signals through the wake-up pipe). Without that pipe
    // a signal between the check and the poll would sleep unseen, so the
    // wait then looks again now and then.
    int timeout = !wait ? 0 : termsig::WakeFd() >= 0 ? -1 : kNoWakePipeWaitMs;
    if (decoder_.pending()) {
      const int left = Millis(lastByte_ + std::chrono::milliseconds(decoder_.pendingWaitMs()) - Clock::now());
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    pollfd fds[2] = {{in_, POLLIN, 0}, {termsig::WakeFd(), POLLIN, 0}};
    const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
    const bool signalled = (n > 0 && (fds[1].revents & POLLIN)) || (n < 0 && errno == EINTR);
    if (signalled) HandleSignals(console);
    // What waits for more bytes is resolved first once its time has run
    // out, whatever came meanwhile: the program was only late to read it,
    // and a lone ESC followed by x must stay ESC and x, never Alt-X.
    bool got = ResolvePending(console, Clock::now());
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t r = read(in_, buf, sizeof buf);
      if (r > 0) {
        lastByte_ = Clock::now();
        decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(r)), events_);
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone away: the program ends as on a hang-up.
        throw ProgramEnd{128 + SIGHUP, false};
      }
    }
    if (Deliver(console)) got = true;
    if (ResolvePending(console, Clock::now())) got = true;
    // A handled signal ends the wait too: it may have let held keys go
    // (the window grew large enough), which the caller takes next.
    if (got || !wait || signalled || (n == 0 && !decoder_.pending())) return got;
  }
}

void TerminalBackend::AtDispatchPoint(Console& console) {
  HandleSignals(console);
  const auto now = Clock::now();
  if (now - lastTick_ < kTick) return;
  lastTick_ = now;
  ReadInput(console, false);
  if (!console.presentHeld()) Present(console, false);
}

void TerminalBackend::PollInput(Console& console) {
  HandleSignals(console);
  ReadInput(console, false);
}

void TerminalBackend::WaitInput(Console& console) {
  HandleSignals(console);
  Present(console, true, true);
  HandleSignals(console);  // what came while the terminal was behind
  ReadInput(console, true);
}

void TerminalBackend::Beep() {
  Write(info_.bellString);
  output_.Flush();
}

void TerminalBackend::PaceBoxStep(Console& console) {
  HandleSignals(console);
  Present(console, true);
  pollfd p{termsig::WakeFd(), POLLIN, 0};
  poll(&p, p.fd >= 0 ? 1 : 0, static_cast<int>(boxStepPace_.count()));
}

void TerminalBackend::BeforeBlockingCall(Console& console) {
  Shown now = Shown::Of(console, false);
  now.rest = shown_.rest;
  if (console.presentHeld() || (now == shown_ && output_.empty())) return;
  HandleSignals(console);
  Present(console, true);
}

}  // namespace tav
