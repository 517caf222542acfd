// Keys as the PC BIOS reports them: an ASCII code, or code 0 with a scan code.
#pragma once

#include <cstdint>

namespace tav {

namespace scan {
inline constexpr std::uint8_t kAltBackspace = 14;
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kAltEnter = 28;
inline constexpr std::uint8_t kAltX = 45;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kAltTab = 165;
}  // namespace scan

// Shift-flag bits as the BIOS keeps them.
namespace shift {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kShift = 2;
inline constexpr std::uint8_t kCtrl = 4;
inline constexpr std::uint8_t kAlt = 8;
}  // namespace shift

struct PcKey {
  std::uint8_t code = 0;   // the character; 0 for an extended key
  std::uint8_t scan = 0;   // the scan code of an extended key
  std::uint8_t flags = 0;  // shift flags held with the key
  bool extended() const { return code == 0; }
  bool operator==(const PcKey&) const = default;

  static constexpr PcKey Char(std::uint8_t c) { return PcKey{c, 0, 0}; }
  static constexpr PcKey Extended(std::uint8_t sc, std::uint8_t fl = 0) { return PcKey{0, sc, fl}; }
};

// The scan code of function key Fn, 1 to 12.
constexpr std::uint8_t FunctionKeyScan(int n) {
  return n <= 10 ? static_cast<std::uint8_t>(scan::kF1 + (n - 1))
                 : static_cast<std::uint8_t>(scan::kF11 + (n - 11));
}

}  // namespace tav
