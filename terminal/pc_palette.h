// The PC's sixteen colours as its VGA palette showed them, and where they go
// on a terminal that can show chosen colours: as themselves (direct colour)
// or as the nearest entries of the 256-colour cube and grey ramp, which
// themes leave alone (unlike the terminal's first sixteen).
#pragma once

#include <array>
#include <cstdint>

namespace tav {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Indexed by the PC's colour number: 0 black, 1 blue, ..., 6 brown, 7 grey,
// 8 dark grey, ..., 14 yellow, 15 white.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The 256-colour entry (16..255) nearest to `c`.
int Nearest256(Rgb c);

// The VGA palette in 256 colours, by PC colour number.
const std::array<int, 16>& VgaPalette256();

}  // namespace tav
