// FormState: the one body of program state that every routine shares. Routines
// take no arguments and talk to each other through it.
#pragma once

#include <cstdint>
#include <string>

#include "form/version.h"

namespace tav {

struct FormState {
  // The choices, numbered as form/choices.h names them; 0 before the form is drawn.
  int readerChoice = 0;
  int styleChoice = 0;
  int tearlineChoice = 0;
  int monitorChoice = 0;
  int taglineFileChoice = 0;
  std::string readerTaglineFile;  // CP437 text, as are all texts here
  std::string signatureDir;
  std::string workDir;
  std::string otherTaglineFile;
  int focusRow = 0;     // 10, 12, ..., 22 once the form is drawn
  int colorScreen = 0;  // 1 colour scheme, 0 monochrome scheme
  std::int16_t mouseButtons = 0;
  std::string keyPressed;  // the latest poll of the main loop
  int stepBack = 0;
  int stepForward = 0;
  int otherShowOnly = 0;
  int styleShowOnly = 0;
  int taglineFileMissing = 0;
  std::int16_t mouseCol = 0, mouseRow = 0;
  std::int16_t leftPresses = 0, rightPresses = 0;
  std::int16_t configMonth = 0, configDay = 0, configYear = 0;
  std::uint64_t taglineCount = 0;  // exact: a file may hold any number of taglines
};

// The running program's state.
FormState& Form();
// Starts over from the start values (a new run; tests).
void ResetForm();

// The texts that the title box, the closing screen and the not-saved screen show.
inline constexpr const char* kProgramTitle = "TavCfg " TAV_VERSION;

// The configuration file, in the current directory, as a DOS name.
inline constexpr const char* kConfigFileName = "TAV.CFG";
inline constexpr const char* kNoticeLine1 = "Copyright (C) The TavCfg project authors";  // 40 at most
inline constexpr const char* kNoticeLine2 =
    "MIT licence applies.";  // 20 at most; names the licence (LICENSE)

}  // namespace tav
