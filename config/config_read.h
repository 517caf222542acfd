// Reading TAV.CFG back: its bytes into the settings of the form, or the line
// that is wrong and what is wrong with it. Only files this program could
// have written are read; anything else is refused.
#pragma once

#include <string>
#include <string_view>

#include "form/form_state.h"

namespace tav {

struct ConfigReadResult {
  // When read: colorScreen, the five choices, readerTaglineFile,
  // otherTaglineFile, signatureDir (the prefix of lines 2 and 3), workDir and
  // taglineCount; every other member keeps its FormState{} value.
  FormState settings;
  int line = 0;         // the first line that is wrong (6: bytes after line 5); 0 when read
  std::string problem;  // what is wrong with it, for a message after "line N: "
  bool ok() const { return line == 0; }
};

// Reads the bytes of a TAV.CFG. When it succeeds, ConfigFileContent of the
// settings gives back exactly these bytes, less any Ctrl-Z bytes (the DOS
// end-of-text mark) that follow line 5.
ConfigReadResult ReadConfigBytes(std::string_view bytes);

}  // namespace tav
