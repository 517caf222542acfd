// --dump: the settings of a TAV.CFG as text, one "name: value" line each.
#pragma once

#include <string>
#include <string_view>

#include "form/form_state.h"

namespace tav {

// The lines for settings that ReadConfigBytes gave: screen, monitor, reader,
// tearline, style, tagline file, signature file, work directory, taglines.
// Texts are turned from code page 437 into the locale's encoding (LC_CTYPE).
std::string DumpText(const FormState& settings);

// CP437 text in the locale's encoding; a character it lacks becomes "?".
std::string Cp437ToLocale(std::string_view text);

}  // namespace tav
