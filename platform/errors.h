// The ways control leaves the program's routines early: a DOS error that
// the error trap reports, the user's request to leave without saving where
// the form cannot take the key, and the end of the program itself.
#pragma once

#include <stdexcept>
#include <string>

namespace tav {

// A file or device failure, carrying the DOS error number (57 device I/O
// error, 61 disk full, 70 permission denied, ...), what was being done and,
// when a host call failed, its errno. Thrown by the file operations and
// caught once, at the top, which runs the not-saved screen (or, for a save
// from the command line, prints the cause).
class DosError : public std::runtime_error {
 public:
  explicit DosError(int number, const std::string& what = "DOS error", int hostError = 0)
      : std::runtime_error(what + " " + std::to_string(number)),
        number_(number),
        hostError_(hostError),
        doing_(what) {}
  int number() const { return number_; }
  // The errno of the host call that failed; 0 when none did.
  int hostError() const { return hostError_; }
  // What was being done ("exchange with ./TAV.CFG").
  const std::string& doing() const { return doing_; }

 private:
  int number_;
  int hostError_;
  std::string doing_;
};

// The program has ended with the given exit status. `showScreen` says whether
// the final screen (the closing or the not-saved report) should stay visible
// for the user after the terminal is given back.
struct ProgramEnd {
  int status = 0;
  bool showScreen = true;
};

// ESC while the terminal is too small to show the form: no key reaches the
// form then, and this one leaves without saving wherever the program is.
// Caught at the top, which runs the not-saved screen. Never raised once an
// exit screen has begun (Console::ending()).
struct QuitRequest {};

// Ends the program: unwinds every routine up to the top of the program.
[[noreturn]] inline void EndProgram(int status) { throw ProgramEnd{status, true}; }

}  // namespace tav
