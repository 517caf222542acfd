// The vector counting kernels for x86-64: SSE2 (every x86-64 processor has
// it) and AVX2 (chosen at run time when the processor has it), written with
// the compiler's intrinsics so that they cost nothing at start-up. Both are
// the same body (count_kernel_body.inc) over each set's operations.
#include "config/count_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

namespace tav {
namespace {

constexpr std::size_t kNoCtrlZ = ~std::size_t{0};
// How far ahead of the bytes being counted the kernels ask for the next
// ones: far enough to cross into the next page before the hardware's own
// prefetcher would (it stops at page edges).
constexpr std::size_t kPrefetchAhead = 2048;

// Where position p of the text stands, from the two bytes before it.
inline LineCarry::Where WhereAt(const std::uint8_t* p) {
  if (p[-1] == 13) return LineCarry::kAfterCr;
  if (p[-1] == 10 && p[-2] == 13) return LineCarry::kLineStart;
  return LineCarry::kInLine;
}

namespace sse2 {
struct V {
  static constexpr std::size_t kLanes = 16;
  using T = __m128i;
  static T Set(char c) { return _mm_set1_epi8(c); }
  static T Zero() { return _mm_setzero_si128(); }
  static T Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static T Eq(T a, T b) { return _mm_cmpeq_epi8(a, b); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T AndNot(T notThis, T b) { return _mm_andnot_si128(notThis, b); }
  static T Sub(T a, T b) { return _mm_sub_epi8(a, b); }
  static bool Any(T a) { return _mm_movemask_epi8(a) != 0; }
  static std::uint64_t SumBytes(T a) {
    const T sums = _mm_sad_epu8(a, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
};
#include "config/count_kernel_body.inc"
}  // namespace sse2

// Everything up to pop_options may use AVX2; it runs only after HasAvx2().
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
struct V {
  static constexpr std::size_t kLanes = 32;
  using T = __m256i;
  static T Set(char c) { return _mm256_set1_epi8(c); }
  static T Zero() { return _mm256_setzero_si256(); }
  static T Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static T Eq(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T AndNot(T notThis, T b) { return _mm256_andnot_si256(notThis, b); }
  static T Sub(T a, T b) { return _mm256_sub_epi8(a, b); }
  static bool Any(T a) { return _mm256_movemask_epi8(a) != 0; }
  static std::uint64_t SumBytes(T a) {
    const T sums = _mm256_sad_epu8(a, _mm256_setzero_si256());
    return static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
  }
};
#include "config/count_kernel_body.inc"
}  // namespace avx2
std::uint64_t CountAvx2(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  return avx2::CountPiece(data, size, carry);
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace

std::uint64_t CountTaglinesSse2(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  return sse2::CountPiece(data, size, carry);
}

std::uint64_t CountTaglinesAvx2(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  return CountAvx2(data, size, carry);
}

bool HasAvx2() {
  // The compiler's check asks the processor, and the operating system (XCR0)
  // whether it saves the wide registers.
  return __builtin_cpu_supports("avx2");
}

}  // namespace tav

#endif  // __x86_64__
