// The code bytes of line 1 of TAV.CFG, shared by its writer and its reader:
// the byte for each value of a choice, value 1 first (form/choices.h names
// the values); the line end and the signature file's name.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tav::cfgcode {

inline constexpr unsigned char kColorScreen = 0xA9;
inline constexpr unsigned char kMonoScreen = 0xAA;
inline constexpr std::array<unsigned char, 3> kMonitor{0xC0, 0xC1, 0xC2};
inline constexpr std::array<unsigned char, 6> kReader{0xC6, 0xC3, 0xC7, 0xC4, 0xC5, 0xBE};
inline constexpr std::array<unsigned char, 2> kTearline{0xC8, 0xC9};
inline constexpr std::array<unsigned char, 4> kStyle{0xCB, 0xCE, 0xCA, 0xCD};

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kSignatureFile = "\\TAV.TXT";

// The choice value (1..N) whose code is `byte`; 0 when none has it.
template <std::size_t N>
constexpr int ChoiceOf(const std::array<unsigned char, N>& codes, unsigned char byte) {
  for (std::size_t i = 0; i < N; ++i)
    if (codes[i] == byte) return static_cast<int>(i + 1);
  return 0;
}

}  // namespace tav::cfgcode
