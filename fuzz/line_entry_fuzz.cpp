// Feeds LineEntry arbitrary keys and mouse presses; see line_entry_check.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/line_entry_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tav::fuzz::AbortOnFailure(tav::fuzz::CheckLineEntry(data, size));
}
