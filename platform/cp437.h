// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

char32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte of a Unicode character, or -1 when CP437 has none.
int UnicodeToCp437(char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace tav
