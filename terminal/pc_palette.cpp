/*
 * Maps the sixteen VGA colours to 256-colour entries by trying every entry from 16 to 255 and
 * keeping the one with the smallest squared RGB distance.
 */
#include "terminal/pc_palette.h"

namespace tav {
namespace {

// The levels of the 6x6x6 colour cube (entries 16..231) and the first level
// of the 24-step grey ramp (232..255, 10 apart).
constexpr int kCubeLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
constexpr int kFirstGrey = 8, kGreyStep = 10;

Rgb CubeColor(int index) {
  // Red steps by 36, green by 6, blue by 1: entry 130 gives i = 114 and levels 3, 1, 0, which is
  // AF 5F 00, the match for brown.
  const int i = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[i / 36]), static_cast<std::uint8_t>(kCubeLevels[i / 6 % 6]),
          static_cast<std::uint8_t>(kCubeLevels[i % 6])};
}

Rgb Entry256(int index) {
  if (index < 232) return CubeColor(index);
  const auto v = static_cast<std::uint8_t>(kFirstGrey + kGreyStep * (index - 232));
  return {v, v, v};
}

int Distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

int Nearest256(Rgb c) {
  int best = 16;
  for (int i = 17; i < 256; ++i) {
    // Strictly less, so on a tie the lower entry stays.
    if (Distance(Entry256(i), c) < Distance(Entry256(best), c)) best = i;
  }
  return best;
}

const std::array<int, 16>& VgaPalette256() {
  static const std::array<int, 16> table = [] {
    std::array<int, 16> t{};
    for (int i = 0; i < 16; ++i) t[i] = Nearest256(kVgaPalette[i]);
    return t;
  }();
  return table;
}

}  // namespace tav
