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

// The colours the form is shown in: the PC's (its VGA palette's values,
// where the terminal can show chosen colours), or the terminal's own
// sixteen, as its theme sets them.
enum class Palette { kPc, kTerminal };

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
// locale's character set `charset`, the colours as `palette` says.
TermInfo LoadTermInfo(int fd, const std::shared_ptr<const LocaleCharset>& charset,
                      Palette palette = Palette::kPc);

// How the PC's colours go out on a terminal of `colors` colours (terminfo's
// colors) that has direct colour (terminfo's RGB or Tc, or COLORTERM says
// truecolor or 24bit) or not: chosen colours where it can show them.
TermCaps::PcColors PcColorsFor(Palette palette, int colors, bool direct);

// Whether COLORTERM's value says the terminal has direct colour.
bool DirectColorTerm(const char* colorterm);

// Mouse buttons to report to the program: 2 where the terminal reports the
// mouse, 0 where it cannot (the Linux console without gpm, a VT100).
int MouseButtonsFor(const std::string& termName, bool hasMouseKey, bool gpmRunning);

}  // namespace tav
