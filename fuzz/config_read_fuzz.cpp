// Feeds arbitrary bytes to the TAV.CFG reader; see config_read_check.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/config_read_check.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tav::fuzz::AbortOnFailure(tav::fuzz::CheckConfigRead(data, size));
}
