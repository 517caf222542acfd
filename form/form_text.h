// The two rules the form's texts follow wherever they are shown or saved.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// Only the letters a to z become A to Z; every other byte, letters above 127
// included, stays as it is.
inline std::string UpperCased(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Removes trailing backslashes one after the other; stops at an empty text.
inline void RemoveTrailingBackslashes(std::string& text) {
  while (!text.empty() && text.back() == '\\') text.pop_back();
}

}  // namespace tav
