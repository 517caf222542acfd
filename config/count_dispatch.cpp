// Which counting kernel the program runs.
#include "config/count_kernel.h"
#include "config/count_simd.h"

namespace tav {

std::uint64_t CountTaglinesFast(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
#if defined(TAV_HAVE_HWY)
  return CountTaglinesSimd(data, size, carry);
#else
  return CountTaglinesWords(data, size, carry);
#endif
}

std::string FastCountKernelName() {
#if defined(TAV_HAVE_HWY)
  return "simd/" + SimdTargetName();
#else
  return "words";
#endif
}

std::vector<NamedCountKernel> AvailableCountKernels() {
  std::vector<NamedCountKernel> kernels{{"words", CountTaglinesWords}};
#if defined(TAV_HAVE_HWY)
  for (auto& k : SimdCountKernels()) kernels.push_back(std::move(k));
#endif
  return kernels;
}

}  // namespace tav
