// Counting the taglines of the chosen tagline file for the save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tav {

// Called with the number of taglines counted so far, once after each block.
using CountProgress = std::function<void(std::uint64_t counted)>;

// Opens the tagline file of DOS name `dosName`, counts its taglines and
// closes it. `progress` runs after every block: the caller shows the running
// count there and passes a dispatch point. A file that cannot be opened or
// read (missing, a directory, unreadable, a device error) throws DosError
// with its number.
std::uint64_t CountTaglines(const std::string& dosName, const CountProgress& progress);

// The block size that counting reads with.
inline constexpr std::size_t kCountBlockSize = std::size_t{1} << 20;

// Streams the open file `fd` through the fast kernel in blocks of
// `blockSize` bytes, in constant memory, and returns its tagline count;
// `afterBlock`, when given, is called with the count so far after each block.
// A read failure throws DosError.
std::uint64_t CountTaglinesInFile(int fd, const std::function<void(std::uint64_t)>& afterBlock = {},
                                  std::size_t blockSize = kCountBlockSize);

}  // namespace tav
