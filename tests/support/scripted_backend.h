// The headless console driven by a script, for the tests and the fuzzers.
// Plain items are handed over one at a time whenever the program asks for
// input and finds none (a poll, a wait, an idle pass), as if the user typed
// them one after another. Triggered items arrive at a dispatch point where
// their condition first holds: keys that come "during" a routine. When the
// program would block with the script used up, the backend throws
// InputExhausted, which ends a test run. It also notes what the program did
// with the backend: beeps, box steps, calls that can wait, end signals.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace tav {

class ScriptedBackend : public HeadlessBackend {
 public:
  struct MouseMove {
    int x, y;
  };
  struct MouseButton {
    int button;
    bool down;
  };
  using Event = std::variant<PcKey, MouseMove, MouseButton>;
  using Condition = std::function<bool(const Console&)>;

  using HeadlessBackend::HeadlessBackend;

  // --- the script
  ScriptedBackend& Key(PcKey key) { return Add({key}); }
  ScriptedBackend& Char(char c) { return Key(PcKey::Char(static_cast<std::uint8_t>(c))); }
  ScriptedBackend& Text(std::string_view text);
  ScriptedBackend& Ext(std::uint8_t scanCode, std::uint8_t flags = 0) {
    return Key(PcKey::Extended(scanCode, flags));
  }
  ScriptedBackend& AltX() { return Ext(45, 8); }
  // A click: the pointer moves to the cell (1-based), the button goes down and up.
  ScriptedBackend& Click(int row, int col, int button = 0);
  ScriptedBackend& Move(int row, int col) { return Add({MouseMove{(col - 1) * 8, (row - 1) * 8}}); }
  // Several events handed over together, as one item.
  ScriptedBackend& Add(std::vector<Event> events) {
    items_.push_back(std::move(events));
    return *this;
  }
  // Events that arrive at the first dispatch point where `when` holds.
  ScriptedBackend& When(Condition when, std::vector<Event> events) {
    triggered_.push_back({std::move(when), std::move(events)});
    return *this;
  }
  bool ScriptDone() const { return items_.empty() && triggered_.empty(); }

  // --- observation
  int beeps() const { return beeps_; }
  int boxSteps() const { return boxSteps_; }
  // Calls that can wait on a file or a device: how many came, how many of
  // them found a screen changed since the one before, and the last screen
  // on show before one.
  int blockingCalls() const { return blockingCalls_; }
  int changedBeforeBlocking() const { return changedBeforeBlocking_; }
  const Screen& shownBeforeBlocking() const { return shownBeforeBlocking_; }
  // Runs `observe` at every call that can wait, before the call.
  void OnBlockingCall(std::function<void(const Console&)> observe) { onBlocking_ = std::move(observe); }
  void SetColor(bool color) { color_ = color; }
  // As if a signal that ends the program had come (0: none came); whether
  // the program then held such signals off for its exit screen.
  void NoteEndSignal(int sig) { endSignal_ = sig; }
  bool endSignalsHeld() const { return endHeld_; }

  // --- Backend
  void AtDispatchPoint(Console& console) override;
  void PollInput(Console& console) override;
  void WaitInput(Console& console) override;
  void Beep() override { ++beeps_; }
  void PaceBoxStep(Console&) override { ++boxSteps_; }
  void BeforeBlockingCall(Console& console) override;
  void HoldEndSignals() override { endHeld_ = true; }
  int endSignal() const override { return endSignal_; }

 private:
  struct Triggered {
    Condition when;
    std::vector<Event> events;
  };
  void Deliver(Console& console, const std::vector<Event>& events);
  bool DeliverNext(Console& console);

  std::deque<std::vector<Event>> items_;
  std::list<Triggered> triggered_;
  // The last item handed over by a wait held no key: the next poll leaves the
  // script alone, so a click delivered while idle is seen by the next pass.
  bool mouseOnlyPending_ = false;
  int beeps_ = 0;
  int boxSteps_ = 0;
  int blockingCalls_ = 0;
  int changedBeforeBlocking_ = 0;
  Screen shownBeforeBlocking_;
  bool anyShownBeforeBlocking_ = false;
  std::function<void(const Console&)> onBlocking_;
  int endSignal_ = 0;
  bool endHeld_ = false;
};

}  // namespace tav
