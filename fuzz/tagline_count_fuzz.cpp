// Counts arbitrary bytes as a tagline file with every counter; see
// tagline_count_check.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/tagline_count_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tav::fuzz::AbortOnFailure(tav::fuzz::CheckTaglineCount(data, size));
}
