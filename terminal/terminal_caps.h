// The terminal's description, read from terminfo through ncurses: the control
// strings the presenter sends, the modes the backend switches, and the key
// strings the input decoder learns.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "terminal/terminal_present.h"

namespace tav {

// The terminal cannot run the program (unknown type, no cursor addressing).
class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TermInfo {
  std::string name;  // TERM
  TermCaps caps;
  std::string enterAltScreen, exitAltScreen;
  std::string enableAcs;              // makes the alternate character set available (enacs)
  std::string keypadOn, keypadOff;    // keypad transmit mode, so keys send terminfo's strings
  std::string marginsOff, marginsOn;  // automatic margins
  std::string bellString = "\a";
  bool autoMargins = false;
  bool eatNewline = false;   // xenl: writing the last column does not wrap at once
  bool hasMouseKey = false;  // kmous
  std::vector<std::pair<std::string, PcKey>> keys;
};

// Reads the description of the terminal named by TERM. CP437 is shown in the
// locale's character set `charset`.
TermInfo LoadTermInfo(int fd, const std::shared_ptr<const LocaleCharset>& charset);

// Mouse buttons to report to the program: 2 where the terminal reports the
// mouse, 0 where it cannot (the Linux console without gpm, a VT100).
int MouseButtonsFor(const std::string& termName, bool hasMouseKey, bool gpmRunning);

}  // namespace tav
