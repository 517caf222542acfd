// TAV.CFG: five one-byte option codes and four text lines, each line ended by
// CR LF, read by the tagline add-on.
#pragma once

#include <string>

#include "form/form_state.h"

namespace tav {

// The exact bytes of TAV.CFG for the given settings and `taglineCount`.
std::string ConfigFileContent(const FormState& form);

}  // namespace tav
