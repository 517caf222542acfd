#include "count/count_kernel.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tav {
namespace {

struct Masks {
  std::uint64_t cr, lf, semi, ctrlZ;
};

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// One bit per byte of `word` (in memory order) that equals `byte`. Exact: the
// high bit of a byte is set only for a byte that was 0 after the XOR.
inline std::uint64_t ByteMask8(std::uint64_t word, std::uint8_t byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  const std::uint64_t zeroHigh = ~(((x & kLow7) + kLow7) | x | kLow7);
  // Gathers the eight high bits into the top byte, byte i to bit 56 + i.
  return ((zeroHigh >> 7) * 0x0102040810204080ULL) >> 56;
}

// The masks of 64 bytes from eight 64-bit words.
inline Masks Masks64(const std::uint8_t* p) {
  Masks m{};
  for (unsigned j = 0; j < 8; ++j) {
    std::uint64_t w;
    std::memcpy(&w, p + 8 * j, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    m.cr |= ByteMask8(w, 13) << (8 * j);
    m.lf |= ByteMask8(w, 10) << (8 * j);
    m.semi |= ByteMask8(w, ';') << (8 * j);
    m.ctrlZ |= ByteMask8(w, 26) << (8 * j);
  }
  return m;
}

constexpr bool NoCtrlZInStretch(const std::uint8_t*) { return false; }

#include "count/count_kernel_body.inc"

}  // namespace

std::uint64_t CountTaglinesWords(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  return CountPiece(data, size, carry);
}

#if !defined(__x86_64__)
void AddVectorKernels(std::vector<NamedCountKernel>&) {}
#endif

// Slowest first.
std::vector<NamedCountKernel> AvailableCountKernels() {
  std::vector<NamedCountKernel> kernels{{"words", CountTaglinesWords}};
  AddVectorKernels(kernels);
  return kernels;
}

// The fastest kernel, the last listed, chosen on the first count.
const NamedCountKernel& ChosenKernel() {
  static const NamedCountKernel chosen = AvailableCountKernels().back();
  return chosen;
}

std::uint64_t CountTaglinesFast(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  return ChosenKernel().count(data, size, carry);
}

std::string FastCountKernelName() { return ChosenKernel().name; }

}  // namespace tav
