// The signals that reach a program running in a terminal. Handlers only note
// what came (and wake the input wait through a pipe); the terminal backend
// acts on the notes at its next dispatch point or wake-up. Every signal that
// would end the program is such a note: the program gives the terminal back
// and removes its temporary file on the way out, then ends by the signal's
// default action (TakeDefaultAction). Crash signals are the exception: their
// handler gives the terminal back and removes the file at once, and
// re-raises. SIGPIPE and SIGXFSZ are ignored, so that the write fails with
// an error instead. A signal that the program's parent left ignored stays
// ignored, and every signal gets back the action it had when the program
// leaves.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace tav::termsig {

// Installs the handlers (keeping the actions found, for Uninstall). On a
// crash, `restore` is written to `outFd` and the modes `saved` are put back
// on `inFd` before the signal takes its course. Called again (after a
// suspend), it takes the new modes.
void Install(int inFd, int outFd, const termios& saved, const std::string& restore);
// The same rules for a run without a terminal (a save from the command
// line): an ending signal removes the temporary file and then takes its
// course at once, as a crash does; SIGPIPE and SIGXFSZ are ignored.
void InstallWithoutTerminal();
// Puts back the actions that the signals had before Install.
void Uninstall();

// The read end of the wake-up pipe, for poll(); Drain empties it.
int WakeFd();
void DrainWake();

// Something is noted: cheap enough for every dispatch point.
bool Pending();
// Call before reading the notes below.
void ClearPending();
// The first signal that came whose default action ends the program, or 0;
// the note stays.
int EndSignal();
// Each of these answers whether the signal came since the last call.
bool TakeResize();
bool TakeSuspend();
bool TakeContinue();

// Stops the process as the terminal's suspend key would (default SIGTSTP),
// returning when it is continued.
void StopSelf();

// Whether `sig` ends the program by its default action without the program
// being at fault (not one of its own faults, not job control, not one that
// is ignored by default).
bool IsEndSignal(int sig);

// Ends the program by the default action of `sig`, as if no handler had
// been there, without a core file (the program was not at fault). Returns
// only if that action does not end it.
void TakeDefaultAction(int sig);

// While one lives, SIGTTOU and SIGTTIN are held off: a terminal call made
// while the shell has taken the terminal (the program was suspended under a
// wrapper) goes through instead of stopping the program.
class TtyStopsHeld {
 public:
  TtyStopsHeld();
  ~TtyStopsHeld();
  TtyStopsHeld(const TtyStopsHeld&) = delete;
  TtyStopsHeld& operator=(const TtyStopsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace tav::termsig
