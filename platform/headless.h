// The headless backend: a console that no terminal shows, for --set, which
// runs the form's routines and its save without a screen. Nothing is typed
// into it: when a routine would wait for a key it throws InputExhausted.
// The tests drive the same console with a script (tests/support).
#pragma once

#include "platform/backend.h"
#include "platform/console.h"

namespace tav {

// A routine waited for input that nobody can give.
struct InputExhausted {};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(bool color = true, int mouseButtons = 0)
      : color_(color), mouseButtons_(mouseButtons) {}

  // Installs the mouse (when the backend has one) into a console's driver.
  void Attach(Console& console) { console.mouse().Install(mouseButtons_); }

  // --- Backend
  void AtDispatchPoint(Console&) override {}
  void PollInput(Console&) override {}
  void WaitInput(Console&) override { throw InputExhausted{}; }
  void Beep() override {}
  bool IsColor() const override { return color_; }
  void PaceBoxStep(Console&) override {}

 protected:
  bool color_;

 private:
  int mouseButtons_;
};

}  // namespace tav
