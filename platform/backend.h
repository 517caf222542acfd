// What a console backend supplies: input from the user, the presenting of the
// screen, the beep and the adapter facts. The terminal backend (the form in
// a terminal) and the headless backend (--set, and the tests' scripted
// console) implement it.
#pragma once

namespace tav {

class Console;

class Backend {
 public:
  virtual ~Backend() = default;

  // A dispatch point between two steps of the program. Called very often, so
  // it must be cheap: a backend looks for input and presents the screen here
  // only at its own pace.
  virtual void AtDispatchPoint(Console& console) = 0;
  // The program asks for a key and none is queued: gather what input there is
  // now, without blocking.
  virtual void PollInput(Console& console) = 0;
  // The program has nothing to do until input arrives: present the screen,
  // sleep until input or a signal arrives, then gather it. No timer wakes
  // it: an idle program makes no wake-ups.
  virtual void WaitInput(Console& console) = 0;

  virtual void Beep() = 0;
  // False for a monochrome adapter (video mode 7).
  virtual bool IsColor() const = 0;
  // One step of a growing box has been drawn: show it and keep the pace.
  virtual void PaceBoxStep(Console& console) = 0;
  // The program is about to make a call that can wait on a file or a
  // device: what the console holds must be on show before it. Cheap when
  // nothing changed.
  virtual void BeforeBlockingCall(Console& /*console*/) {}
  // The program's exit screen is coming (the save is done, or it stopped
  // for a signal that came): from now on a signal that would end the
  // program lets it finish that screen first, and then ends it.
  virtual void HoldEndSignals() {}
  // The first signal that came and ends the program, or 0.
  virtual int endSignal() const { return 0; }
};

}  // namespace tav
