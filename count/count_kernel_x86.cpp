// The vector counting kernels for x86-64: SSE2 (every x86-64 processor has
// it), AVX2 and AVX-512 (chosen at run time when the processor has them),
// written with the compiler's intrinsics. Each gives the masks of 64 bytes
// (compare, then move the compare's bits out) to the same body
// (count_kernel_body.inc); AVX-512 does it with one load.
#include "count/count_kernel.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace tav {
namespace {

struct Masks {
  std::uint64_t cr, lf, semi, ctrlZ;
};

namespace sse2 {
inline std::uint64_t Bits(__m128i a, __m128i b, __m128i c, __m128i d, char byte) {
  const __m128i v = _mm_set1_epi8(byte);
  auto bits = [&](__m128i x) { return static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v))); };
  return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
}
inline Masks Masks64(const std::uint8_t* p) {
  const auto* q = reinterpret_cast<const __m128i*>(p);
  const __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1), c = _mm_loadu_si128(q + 2),
                d = _mm_loadu_si128(q + 3);
  return {Bits(a, b, c, d, 13), Bits(a, b, c, d, 10), Bits(a, b, c, d, ';'), Bits(a, b, c, d, 26)};
}
// Stretches are slower than 64-byte steps with SSE2 (measured): none here.
constexpr bool NoCtrlZInStretch(const std::uint8_t*) { return false; }
#include "count/count_kernel_body.inc"
}  // namespace sse2

// The AVX2 and AVX-512 code runs only where AddVectorKernels finds that the
// processor has them.
namespace avx2 {
#define TAV_KERNEL __attribute__((target("avx2,popcnt,bmi,bmi2")))
TAV_KERNEL inline std::uint64_t Bits(__m256i a, __m256i b, char byte) {
  const __m256i v = _mm256_set1_epi8(byte);
  const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, v)));
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, v)));
  return low | std::uint64_t{high} << 32;
}
TAV_KERNEL inline Masks Masks64(const std::uint8_t* p) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  // Ctrl-Z is rare: its bits are moved out only when there is one.
  const __m256i z = _mm256_set1_epi8(26);
  const bool ctrlZ = !_mm256_testz_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, z), _mm256_cmpeq_epi8(b, z)),
                                         _mm256_set1_epi8(-1));
  return {Bits(a, b, 13), Bits(a, b, 10), Bits(a, b, ';'), ctrlZ ? Bits(a, b, 26) : 0};
}
// A byte XOR 26 is 0 only for a Ctrl-Z: the minimum over the steps' bytes tells.
TAV_KERNEL inline bool NoCtrlZInStretch(const std::uint8_t* p) {
  const __m256i z = _mm256_set1_epi8(26);
  __m256i least = _mm256_set1_epi8(-1);
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k)
    least = _mm256_min_epu8(
        least, _mm256_xor_si256(
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 62 * (k / 2) + 32 * (k % 2))), z));
  return _mm256_testz_si256(_mm256_cmpeq_epi8(least, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
}
#include "count/count_kernel_body.inc"
}  // namespace avx2

namespace avx512 {
#define TAV_KERNEL __attribute__((target("avx512bw,avx2,popcnt,bmi,bmi2")))
// The compares' masks, moved to general registers: the carry and the count
// work there (the compiler would otherwise keep them in mask registers,
// whose few ports make every step slower).
TAV_KERNEL inline std::uint64_t Bits(__m512i v, char byte) {
  std::uint64_t bits = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(byte)));
  asm("" : "+r"(bits));
  return bits;
}
TAV_KERNEL inline Masks Masks64(const std::uint8_t* p) {
  const __m512i v = _mm512_loadu_si512(p);
  return {Bits(v, 13), Bits(v, 10), Bits(v, ';'), Bits(v, 26)};
}
TAV_KERNEL inline bool NoCtrlZInStretch(const std::uint8_t* p) {
  const __m512i z = _mm512_set1_epi8(26);
  __m512i least = _mm512_xor_si512(_mm512_loadu_si512(p), z);
  for (int k = 1; k < 4; ++k)
    least = _mm512_min_epu8(least, _mm512_xor_si512(_mm512_loadu_si512(p + 62 * k), z));
  return _mm512_test_epi8_mask(least, least) == ~std::uint64_t{0};
}
#include "count/count_kernel_body.inc"
}  // namespace avx512

}  // namespace

// The compiler's checks ask the processor, and the operating system (XCR0)
// whether it saves the wide registers.
void AddVectorKernels(std::vector<NamedCountKernel>& kernels) {
  kernels.push_back({"sse2", sse2::CountPiece});
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("popcnt") ||
      !__builtin_cpu_supports("bmi") || !__builtin_cpu_supports("bmi2"))
    return;
  kernels.push_back({"avx2", avx2::CountPiece});
  if (__builtin_cpu_supports("avx512bw")) kernels.push_back({"avx512", avx512::CountPiece});
}

}  // namespace tav

#endif  // __x86_64__
