#include "config/count_kernel.h"

#include <bit>
#include <cstring>

#include "config/count_masks.h"

namespace tav {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// One bit per byte of `word` (in memory order) that equals `byte`. Exact: the
// high bit of a byte is set only for a byte that was 0 after the XOR.
inline std::uint64_t ByteMask8(std::uint64_t word, std::uint8_t byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  const std::uint64_t zeroHigh = ~(((x & kLow7) + kLow7) | x | kLow7);
  // Gathers the eight high bits into the top byte, byte i to bit 56 + i.
  return ((zeroHigh >> 7) * 0x0102040810204080ULL) >> 56;
}

inline std::uint64_t LoadWord(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// The masks of one block of 64 bytes (fewer at the end, padded with zeros).
inline std::uint64_t CountWordsBlock(const std::uint8_t* p, unsigned n, LineCarry& carry) {
  std::uint64_t words[8];
  std::uint64_t cr = 0, ctrlZ = 0;
  for (unsigned j = 0; j < 8; ++j) {
    words[j] = LoadWord(p + 8 * j);
    cr |= ByteMask8(words[j], 13) << (8 * j);
    ctrlZ |= ByteMask8(words[j], 26) << (8 * j);
  }
  // Inside a line with no CR ahead nothing can start here.
  if ((cr | ctrlZ) == 0 && carry.where == LineCarry::kInLine) return 0;
  std::uint64_t lf = 0, semi = 0;
  for (unsigned j = 0; j < 8; ++j) {
    lf |= ByteMask8(words[j], 10) << (8 * j);
    semi |= ByteMask8(words[j], ';') << (8 * j);
  }
  return count_detail::CountMaskBlock(cr, lf, semi, ctrlZ, n, carry);
}

}  // namespace

std::uint64_t CountTaglinesWords(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  std::uint64_t count = 0;
  std::size_t i = 0;
  for (; i + 64 <= size && !carry.ended; i += 64) count += CountWordsBlock(data + i, 64, carry);
  if (i < size && !carry.ended) {
    std::uint8_t tail[64] = {};
    std::memcpy(tail, data + i, size - i);
    count += CountWordsBlock(tail, static_cast<unsigned>(size - i), carry);
  }
  return count;
}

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
    ++count;
  }
  return count;
}

}  // namespace tav
