// Keeps the key traps from running in the middle of a field routine.
//
// Trap routines run at the console's dispatch points, and every print is one.
// A focus key or Left/Right that ran inside another field routine would leave
// its own colours and cursor behind, and the interrupted routine would go on
// printing in them (two highlighted labels, a file name printed on the wrong
// row). So each field routine holds the program's traps while it runs: a key
// that arrives meanwhile stays queued and runs at the first dispatch point
// after the routine, in the order it was pressed.
#pragma once

#include <array>

namespace tav::fields {

class TrapHold {
 public:
  TrapHold();
  ~TrapHold();
  TrapHold(const TrapHold&) = delete;
  TrapHold& operator=(const TrapHold&) = delete;

  // Whether a routine holds the traps now.
  static bool Active();
  // The text entry's "enable the traps again" while a hold is active: they
  // are enabled when the outermost hold ends, not before.
  static void EnableAllOnRelease();
};

}  // namespace tav::fields
