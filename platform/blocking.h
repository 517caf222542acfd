// What file and device routines (platform/, config/) tell the console and
// ask it: a call that can wait is coming; may the save still make its
// change. They never print.
#pragma once

#include <signal.h>

namespace tav {

// Called before each call that can wait on a file or a device (open, read,
// write, fsync, rename, a date query or stamp): the current console, if one
// is installed, is brought on show first, so that the user sees what the
// program is doing while it waits.
void BeforeBlockingCall();

// Asked right before the save puts the new file in place, with
// SignalsHeldOff alive: true when a signal that ends the program has come.
// The save then ends without its change, and the not-saved screen may
// still be shown before the program ends by that signal.
bool EndSignalCame();

// While one lives, the catchable signals wait (all but the program's own
// faults), so that the step that puts the new file in place is made whole
// before any of them is noted: a signal comes before it, and the save asks
// EndSignalCame, or after it, when the file is in place.
class SignalsHeldOff {
 public:
  SignalsHeldOff();
  ~SignalsHeldOff();
  SignalsHeldOff(const SignalsHeldOff&) = delete;
  SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

 private:
  sigset_t old_;
};

}  // namespace tav
