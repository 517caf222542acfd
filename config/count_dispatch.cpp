// Which counting kernel the program runs: chosen once, on the first count,
// for the processor it runs on.
#include "config/count_kernel.h"
#include "config/count_x86.h"

namespace tav {
namespace {

// The last kernel listed is the fastest.
const NamedCountKernel& Chosen() {
  static const NamedCountKernel chosen = AvailableCountKernels().back();
  return chosen;
}

}  // namespace

std::uint64_t CountTaglinesFast(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  return Chosen().count(data, size, carry);
}

std::string FastCountKernelName() { return Chosen().name; }

// Slowest first.
std::vector<NamedCountKernel> AvailableCountKernels() {
  std::vector<NamedCountKernel> kernels{{"words", CountTaglinesWords}};
#if defined(__x86_64__)
  kernels.push_back({"sse2", CountTaglinesSse2});
  if (HasAvx2()) kernels.push_back({"avx2", CountTaglinesAvx2});
  if (HasAvx512()) kernels.push_back({"avx512", CountTaglinesAvx512});
#endif
  return kernels;
}

}  // namespace tav
