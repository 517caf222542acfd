// Feeds the terminal input decoder arbitrary bytes; see input_decoder_check.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/input_decoder_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tav::fuzz::AbortOnFailure(tav::fuzz::CheckInputDecoder(data, size));
}
