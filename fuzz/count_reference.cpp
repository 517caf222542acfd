/*
 * Counts taglines in one forward pass; the counting loop and the comment skipper share one reader,
 * so a line read by either is consumed for both.
 */
#include "fuzz/count_reference.h"

namespace tav {

DosLineReader::DosLineReader(std::string_view text) : text_(text) {
  if (auto z = text_.find('\x1a'); z != std::string_view::npos) text_ = text_.substr(0, z);
}

bool DosLineReader::ReadLine(char& first) {
  if (pos_ >= text_.size()) return false;
  first = text_[pos_];
  std::size_t cr = text_.find('\r', pos_);
  if (cr == std::string_view::npos) {
    pos_ = text_.size();
  } else {
    pos_ = cr + 1;
    // A lone LF ends no line: "a\r\n\nb" reads as "a" and "\nb".
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  }
  return true;
}

bool SkipCommentLines(DosLineReader& reader) {
  for (;;) {
    char first = 0;
    if (!reader.ReadLine(first)) return true;
    if (first != ';') return false;
  }
}

std::uint64_t CountTaglinesByLine(std::string_view text) {
  DosLineReader reader(text);
  std::uint64_t count = 0;
  char first = 0;
  while (reader.ReadLine(first)) {
    bool countReachedEnd = false;
    if (first == ';') countReachedEnd = SkipCommentLines(reader);
    if (countReachedEnd) break;
    // After comments this counts the line SkipCommentLines consumed: ";a\r;b\rX" gives 1.
    ++count;
  }
  return count;
}

}  // namespace tav
