// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

const std::array<char32_t, 256>& Cp437Table();
char32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte of a Unicode character, or -1 when CP437 has none.
int UnicodeToCp437(char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);
std::string Cp437ToUtf8(std::string_view bytes);
// Host text (file names) back to CP437; characters CP437 lacks become "?".
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace tav
