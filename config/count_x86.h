// The vector counting kernels of x86-64 processors (none elsewhere).
#pragma once

#include "config/count_kernel.h"

#if defined(__x86_64__)
namespace tav {

// SSE2: every x86-64 processor runs it.
std::uint64_t CountTaglinesSse2(const std::uint8_t* data, std::size_t size, LineCarry& carry);
// AVX2: only where HasAvx2() is true; AVX-512: only where HasAvx512() is.
std::uint64_t CountTaglinesAvx2(const std::uint8_t* data, std::size_t size, LineCarry& carry);
std::uint64_t CountTaglinesAvx512(const std::uint8_t* data, std::size_t size, LineCarry& carry);
bool HasAvx2();
bool HasAvx512();

}  // namespace tav
#endif
