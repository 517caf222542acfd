// Counting the taglines of the chosen tagline file for the save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "config/count_file.h"
#include "fields/form_state.h"

namespace tav {

// The DOS name of the tagline file that the save counts: the signature
// directory as typed, "\", then "TAGLINES.TAV", the typed Other name or the
// reader's own file name, by the Tagline file choice.
std::string TaglineFileToCount();

// The name that taglineFileChoice chooses, as typed: "TAGLINES.TAV", the
// Other name or the reader's own file; empty for a choice out of range.
std::string ChosenTaglineFileName(const FormState& f);

// Opens the tagline file, adds its taglines to Form().taglineCount and shows
// the running count on row 8 from column 47, and closes the file. A file that
// cannot be opened or read (missing, a directory, unreadable, a device error)
// throws DosError with its number. A dispatch point once per block counted.
void CountTaglines();

}  // namespace tav
