// The plain reading of a tagline file's text, one line at a time: the
// reference that the counting kernels and paths are tested and fuzzed
// against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tav {

// The plain reading of the text, one line at a time, exactly as the save
// describes it: read a line; after a line that begins with ";" skip the
// comment lines that follow it; count the line reached unless the comments
// ran to the end of the text. The reference that the kernels are tested
// against. Byte at a time: slow, and meant to be obviously right.
std::uint64_t CountTaglinesByLine(std::string_view text);

// The line reader of CountTaglinesByLine.
class DosLineReader {
 public:
  explicit DosLineReader(std::string_view text);
  // Reads the next line; false at the end of the text. `first` is its first
  // byte, or 13 for an empty line.
  bool ReadLine(char& first);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads past the comment lines that follow a line beginning with ";": returns
// true when they run to the end of the text (nothing is left to count), false
// when it has read a line that is not a comment, which the caller counts.
bool SkipCommentLines(DosLineReader& reader);

}  // namespace tav
