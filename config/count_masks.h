// The step that every counting kernel shares: the line starts of one block of
// up to 64 bytes, from its bit masks (bit i stands for byte i of the block).
#pragma once

#include <bit>
#include <cstdint>

#include "config/count_kernel.h"

namespace tav::count_detail {

// Counts the taglines that start in a block of `n` bytes (1..64) whose CR, LF,
// ";" and Ctrl-Z bytes are given as masks with no bits at or above `n`, and
// moves the carry on to the byte after the block.
inline std::uint64_t CountMaskBlock(std::uint64_t cr, std::uint64_t lf, std::uint64_t semi,
                                    std::uint64_t ctrlZ, unsigned n, LineCarry& carry) {
  std::uint64_t valid = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  if (ctrlZ != 0) {
    // The text ends at the first Ctrl-Z: no line starts there or after it.
    valid &= (std::uint64_t{1} << std::countr_zero(ctrlZ)) - 1;
    carry.ended = true;
  }
  // Bytes right after a CR start a line, unless they are the LF of a CR LF,
  // whose line starts one byte further on.
  const std::uint64_t afterCr = (cr << 1) | (carry.where == LineCarry::kAfterCr ? 1u : 0u);
  const std::uint64_t crLf = afterCr & lf;
  const std::uint64_t starts =
      (afterCr & ~lf) | (crLf << 1) | (carry.where == LineCarry::kLineStart ? 1u : 0u);
  const auto count = static_cast<std::uint64_t>(std::popcount(starts & ~semi & valid));
  if (!carry.ended) {
    const std::uint64_t last = std::uint64_t{1} << (n - 1);
    carry.where = (cr & last)     ? LineCarry::kAfterCr
                  : (crLf & last) ? LineCarry::kLineStart
                                  : LineCarry::kInLine;
  }
  return count;
}

}  // namespace tav::count_detail
