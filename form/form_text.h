// The rules the form's texts follow wherever they are typed, shown or saved.
#pragma once

#include <string>
#include <string_view>

#include "form/ascii.h"

namespace tav {

// Only the letters a to z become A to Z (AsciiUpper).
inline std::string UpperCased(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

// Removes trailing backslashes one after the other; stops at an empty text.
inline void RemoveTrailingBackslashes(std::string& text) {
  while (!text.empty() && text.back() == '\\') text.pop_back();
}

// The characters that no typed field takes: "*|;/<>," and, once Tab has
// been looked at (it ends the entry), "?\"= +". The Other file name takes no
// "\" either, and at most kOtherFileMaxLength characters.
inline constexpr std::string_view kTypedTextRefused = "*|;/<>,?\"= +";
inline constexpr int kOtherFileMaxLength = 12;

// Whether a typed field adds `ch` to its text: no key that edits or ends
// the entry (NUL, Backspace, Tab, Enter, ESC) and no refused character. The
// directories take the same characters; `otherFileName` is the Other name.
inline bool TypedTextTakes(unsigned char ch, bool otherFileName) {
  constexpr std::string_view kEntryKeys("\0\x08\x09\x0D\x1B", 5);
  const char c = static_cast<char>(ch);
  if (kEntryKeys.find(c) != std::string_view::npos) return false;
  if (kTypedTextRefused.find(c) != std::string_view::npos) return false;
  return !(otherFileName && c == '\\');
}

}  // namespace tav
