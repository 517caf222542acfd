// The signals that reach a program running in a terminal. Handlers only note
// what came (and wake the input wait through a pipe); the terminal backend
// acts on the notes at its next dispatch point or wake-up. Crash signals are
// the exception: their handler gives the terminal back at once and re-raises.
#pragma once

#include <termios.h>

#include <string>

namespace tav::termsig {

// Installs the handlers. On a crash, `restore` is written to `outFd` and the
// modes `saved` are put back on `inFd` before the signal takes its course.
void Install(int inFd, int outFd, const termios& saved, const std::string& restore);
// Puts the default handlers back.
void Uninstall();

// The read end of the wake-up pipe, for poll(); Drain empties it.
int WakeFd();
void DrainWake();

// Something is noted: cheap enough for every dispatch point.
bool Pending();
// Call before reading the notes below.
void ClearPending();
// The first of SIGINT, SIGTERM or SIGHUP that came, or 0; the note stays.
int EndSignal();
// Each of these answers whether the signal came since the last call.
bool TakeResize();
bool TakeSuspend();
bool TakeContinue();

// Stops the process as the terminal's suspend key would (default SIGTSTP),
// returning when it is continued.
void StopSelf();

}  // namespace tav::termsig
