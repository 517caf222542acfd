// Counting the taglines of the chosen tagline file for the save.
#pragma once

#include <cstdint>
#include <string>

#include "count/count_file.h"

namespace tav {

// Opens the tagline file of DOS name `dosName`, counts its taglines and
// closes it. `progress` runs on this thread after every block (or range of
// a large file): the caller shows the running count there and passes a
// dispatch point. A file that cannot be opened or read (missing, a
// directory, unreadable, a device error) throws DosError with its number.
std::uint64_t CountTaglines(const std::string& dosName, const CountProgress& progress);

}  // namespace tav
