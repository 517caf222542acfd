// The real console backend: the program in a terminal. It presents the
// screen cells on the terminal's alternate screen, decodes the terminal's
// input into PC keys and mouse events, waits in poll() when the program is
// idle, and turns signals, resizes and suspends into what the program sees.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "terminal/output_queue.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_present.h"

namespace tav {

class Console;

class TerminalBackend : public Backend {
 public:
  // Reads the terminal's description; throws TerminalError when the terminal
  // cannot run the program. Nothing is sent to the terminal yet.
  TerminalBackend(int inFd = 0, int outFd = 1, Palette palette = Palette::kPc);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Takes over the terminal for `console`: input modes, the alternate
  // screen, mouse reporting and the signal handlers; installs the mouse into
  // the console's driver. The user's window keeps its size: a terminal of
  // 24 rows shows the form without its row 24 (see Presenter::SetFolded).
  void Enter(Console& console);
  // Gives the terminal back as it was found: modes, cursor, mouse reporting
  // off (and what the terminal still sends of it drained). Safe to repeat.
  // The signal handlers stay until RestoreSignals: a signal that comes while
  // the report is printed is noted, and ends the program after it.
  void Leave();
  // After the report: every signal gets back the action it had before
  // Enter. Safe to repeat.
  void RestoreSignals();
  // After Leave: the report the program ended on, for the user to read, with
  // the cursor left where the console's stands. Where the form had the
  // alternate screen, the rows come on the normal screen after what the
  // shell shows; where it had none (or may not have had: GNU screen keeps
  // one only when configured to), the screen is cleared first.
  void PrintOnShell(const Screen& screen, int cursorRow);

  // How long each step of a growing box stays on screen. Zero still shows
  // every step but does not wait: the start-up benchmark measures the
  // program without the effect's pacing this way.
  static constexpr std::chrono::milliseconds kDefaultBoxStepPace{12};
  void SetBoxStepPace(std::chrono::milliseconds pace) { boxStepPace_ = pace; }

  int mouseButtons() const { return mouseButtons_; }
  // The ending signal that came while the terminal was taken (0 for none).
  int endSignal() const override;
  // After Leave: ends the program by that signal's default action.
  void EndByEndSignal() const;

  // --- Backend
  void AtDispatchPoint(Console& console) override;
  void PollInput(Console& console) override;
  void WaitInput(Console& console) override;
  void Beep() override;
  bool IsColor() const override { return info_.caps.colors >= 8; }
  void PaceBoxStep(Console& console) override;
  void BeforeBlockingCall(Console& console) override;
  void HoldEndSignals() override { endHeld_ = true; }

 private:
  using Clock = std::chrono::steady_clock;

  void TakeTerminal();
  // `leaving`: the program ends next (else it suspends).
  void ReleaseTerminal(bool leaving);
  void Write(std::string_view bytes) { output_.Write(bytes); }
  // Signals noted since the last look: an ending one ends the program here.
  void HandleSignals(Console& console);
  void Suspend(Console& console);
  // Reads the terminal's size and shows the form (unless `present` is
  // false: it comes at the next presenting) or the too-small message.
  void CheckSize(Console& console, bool present = true);
  // After a stop: takes the terminal again once the program is in the
  // foreground.
  void Resume(Console& console);
  bool InForeground() const;
  // Whether write_ is the program's own file description of the terminal.
  bool OwnWrite() const { return write_ != out_; }
  // Where it is not, the shared one is non-blocking only while the program
  // has the terminal.
  void SharedWriteNonBlocking(bool on) const;
  // Brings the terminal up to date. `wait`: the frame must be on the
  // terminal before returning; otherwise a terminal that is behind keeps
  // its queued frame and this one is left for later. `idle`: the program
  // waits for input next, and the hidden cursor goes to rest on the focus
  // (only then: the frames of a step would each send it there again).
  void Present(Console& console, bool wait, bool idle = false);
  // Shows the too-small message in place of the form.
  void ShowTooSmall();
  // Hands a mouse report to the console's driver, in screen cells.
  void DeliverMouse(Console& console, const TermMouse& m);
  // Reads what the terminal has sent and hands it to the console; true when
  // something was handed over. `wait`: sleeps until input or a signal comes
  // first (or a started key sequence times out); otherwise never blocks.
  bool ReadInput(Console& console, bool wait);
  bool ResolvePending(Console& console, Clock::time_point now);
  bool Deliver(Console& console);

  int in_, out_;
  // GNU screen is the terminal (see UnderGnuScreen): read once at start.
  bool underScreen_;
  // The locale's character set, for typed text and for the screen.
  std::shared_ptr<const LocaleCharset> charset_;
  TermInfo info_;
  Presenter presenter_;
  InputDecoder decoder_;
  // The descriptor written to: a non-blocking file description of the
  // terminal of its own, so that the shell's descriptors keep their mode.
  // Opened after the terminal's description is read, which needs a
  // descriptor of its own for a moment.
  int write_ = -1;
  OutputQueue output_;
  termios saved_{};
  bool active_ = false;
  int mouseButtons_ = 0;
  // The terminal's size, and whether the form fits.
  struct Size {
    int rows = 0, cols = 0;
    bool tooSmall = false;
  } size_;
  bool endHeld_ = false;
  bool awaitingForeground_ = false;
  std::string restore_;  // what gives the terminal back
  std::vector<TermInput> events_;
  // The decoder's count of device attributes answers when the request was
  // sent on taking the terminal.
  int answersAtTake_ = 0;
  Clock::time_point lastTick_{};
  Clock::time_point lastByte_{};
  // What the terminal shows: the screen's version and the cursor, so that
  // an unchanged console costs no presenting.
  struct Shown {
    std::uint64_t version = ~std::uint64_t{0};
    int row = 0, col = 0;
    bool visible = false;
    RestingPlace rest;
    static Shown Of(const Console& console, bool idle);
    bool operator==(const Shown&) const = default;
  } shown_;
  std::chrono::milliseconds boxStepPace_ = kDefaultBoxStepPace;
};

}  // namespace tav
