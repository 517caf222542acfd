// TAV.CFG: five one-byte option codes and four text lines, each line ended by
// CR LF, read by the tagline add-on.
#pragma once

#include <string>

#include "dos/regular_file.h"
#include "form/form_state.h"

namespace tav {

// The exact bytes of TAV.CFG for the given settings and `taglineCount`.
std::string ConfigFileContent(const FormState& form);

// Writes ConfigFileContent(Form()) as "TAV.CFG" in the current directory (an
// existing file of that name in any letter case is the one replaced). The old
// file stays as it was until the new one is complete on disk; a failure throws
// DosError and leaves the old file untouched. Returns the file that now holds
// the bytes, for the date stamp.
OwnedFd WriteConfigFile();

}  // namespace tav
