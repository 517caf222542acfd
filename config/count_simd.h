// The SIMD counting kernel, built only when Highway is available.
#pragma once

#include "config/count_kernel.h"

#if defined(TAV_HAVE_HWY)
namespace tav {

// The SIMD kernel on the best instruction set of this processor.
std::uint64_t CountTaglinesSimd(const std::uint8_t* data, std::size_t size, LineCarry& carry);
// The instruction set that CountTaglinesSimd runs on ("AVX2", "SSE4", ...).
std::string SimdTargetName();
// The SIMD kernel on each instruction set that is compiled in and that this
// processor supports.
std::vector<NamedCountKernel> SimdCountKernels();

}  // namespace tav
#endif
