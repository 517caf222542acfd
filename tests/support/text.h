// Small text helpers that the tests share.
#pragma once

#include <string>
#include <string_view>

namespace tav::test {

// `s` without the characters of `trailing` at its end: trailing blanks by
// default, as a screen row is compared; "\r\n" for a line a program printed.
inline std::string Trimmed(std::string s, std::string_view trailing = " ") {
  s.erase(s.find_last_not_of(trailing) + 1);
  return s;
}

}  // namespace tav::test
