// The counting kernels against the plain line-by-line reading of DOS text.
#include "count/count_kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz/count_reference.h"

namespace tav {
namespace {

using namespace std::string_literals;

std::uint64_t Feed(const NamedCountKernel& k, const std::string& text,
                   const std::vector<std::size_t>& pieces) {
  LineCarry carry;
  std::uint64_t total = 0;
  std::size_t pos = 0;
  for (std::size_t piece : pieces) {
    piece = std::min(piece, text.size() - pos);
    // Each piece in its own buffer, so that a kernel reading past its piece
    // would be caught by the sanitizers.
    std::vector<std::uint8_t> buf(text.begin() + static_cast<long>(pos),
                                  text.begin() + static_cast<long>(pos + piece));
    total += k.count(buf.data(), buf.size(), carry);
    pos += piece;
  }
  std::vector<std::uint8_t> rest(text.begin() + static_cast<long>(pos), text.end());
  total += k.count(rest.data(), rest.size(), carry);
  return total;
}

std::string Pad(std::size_t n) { return std::string(n, 'a'); }
std::string Line(const std::string& text) { return text + "\r\n"; }
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct Case {
  const char* name;
  std::string text;
  std::uint64_t taglines;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"empty file", "", 0},
      {"tagline, comment, tagline", "first\r\n;note\r\nsecond\r\n", 2},
      {"comments after the last tagline", "first\r\n;a\r\n;b\r\n", 1},
      {"comments only", ";a\r\n;b\r\n;c\r\n", 0},
      {"empty line between taglines", "one\r\n\r\ntwo\r\n", 3},
      {"LF-only line ends make one line", "one\ntwo\nthree\n", 1},
      {"LF-only file beginning with a comment", ";one\ntwo\nthree\n", 0},
      {"Ctrl-Z in the middle ends the text",
       "one\r\ntwo\r\n\x1a"
       "three\r\nfour\r\n",
       2},
      {"Ctrl-Z right at the start",
       "\x1a"
       "one\r\n",
       0},
      {"Ctrl-Z inside a line keeps that line", "one\r\ntw\x1ao\r\n", 2},
      {"Ctrl-Z where a line would start after CR", "one\r\x1a\n", 1},
      {"semicolon after a blank counts", " ;not a comment\r\n", 1},
      {"no line end at the end", "one\r\ntwo", 2},
      {"CR alone ends a line", "one\rtwo\rthree", 3},
      {"CR CR is an empty line", "\r\r", 2},
      {"LF after CR LF starts a line", "one\r\n\ntwo\r\n", 2},
      {"LF right at the start is part of the line", "\n;x\r\n", 1},
      {"CR CR LF", "a\r\r\nb", 3},
      {"comment line ended by CR LF LF", ";a\r\n\n", 1},
      {"NUL bytes are ordinary", "\0\r\n\0;"s, 2},
      {"high bytes are ordinary", "\xff\r\n\xbb\r\n;\x80", 2},
      // After the first two bytes the kernels count in steps of 62 bytes,
      // each seeing the two before it: edges at bytes 2, 64, 126 and so on.
      {"CR as byte 1, ';' as byte 2", "\r;" + Pad(70), 1},
      {"CR LF as bytes 0 and 1, then a tagline", "\r\nx" + Pad(70), 2},
      {"CR as byte 63", Pad(63) + "\r" + "b\r\n", 2},
      {"CR as byte 64", Pad(64) + "\r" + "b\r\n", 2},
      {"CR LF split across 64-byte blocks", Pad(63) + "\r\n" + "b", 2},
      {"';' right after a split CR LF", Pad(63) + "\r\n" + ";b\r\nc", 2},
      {"';' right after CR at a block boundary", Pad(63) + "\r" + ";b\r\nc", 2},
      {"LF after CR LF split across blocks", Pad(62) + "\r\n" + "\n", 2},
      {"CR LF split across the second boundary", Pad(127) + "\r\n" + ";x\r\n", 1},
      {"Ctrl-Z as byte 64 after CR", Pad(63) + "\r\x1a" + "b\r\n", 1},
      {"Ctrl-Z as byte 63", Pad(63) + "\x1a\r\nb", 1},
      {"text ending in CR at a boundary", Pad(63) + "\r", 1},
      // Past the first block the kernels compare whole vectors of up to 64
      // bytes with the two bytes before each.
      {"CR LF split at a vector boundary in the bulk", Pad(95) + "\r\n;x\r\n" + Pad(200), 2},
      {"CR at the end of a vector in the bulk", Pad(127) + "\r;" + Pad(200) + "\rz", 2},
      {"Ctrl-Z deep in the bulk", Line(";c") + Repeat("t\r\n", 3000) + "\x1a" + Repeat("u\r\n", 50), 3000},
      {"Ctrl-Z in the last bytes", Repeat("t\r\n", 3000) + "\r\x1a", 3001},
      // From 250 bytes on, stretches of 248 bytes from the third byte on are
      // checked for a Ctrl-Z as a whole (with the two bytes before them) and
      // counted in steps of 62 bytes, each seeing the two bytes before it.
      {"Ctrl-Z as the last byte of the first stretch", Pad(248) + "\r\x1a" + Line("b"), 1},
      {"Ctrl-Z as the first byte of the second stretch", Pad(249) + "\r\x1a" + Line("b"), 1},
      {"CR LF split across two stretches", Pad(249) + "\r\n;b\r\n" + Pad(300) + "\rc", 3},
      {"CR LF split across two steps", Pad(63) + "\r\n;b\r\n" + Pad(300), 2},
      {"CR as the last byte of a step, ';' after it", Pad(125) + "\r;x\r\n" + Pad(300), 2},
      {"CR LF LF across a step edge", Pad(186) + "\r\n\n" + Pad(300), 2},
      {"';' as the first byte of the first stretch", "\r\n;" + Pad(300), 1},
      {"a tagline as the first byte of the first stretch", "\r\nx" + Pad(300), 2},
      {"CR, then ';' as the first byte of the first stretch", "a\r;" + Pad(300), 1},
      {"one long line, past a run of 255 vectors", Pad(20000), 1},
      {"a long comment then a tagline", ";" + Pad(20000) + "\r\nx", 1},
  };
  return cases;
}

TEST(CountKernels, LineByLineReadingGivesTheExpectedCounts) {
  for (const Case& c : Cases()) EXPECT_EQ(CountTaglinesByLine(c.text), c.taglines) << c.name;
}

TEST(CountKernels, EveryKernelAgreesOnTheTableFedWholeAndInPieces) {
  const auto kernels = AvailableCountKernels();
  ASSERT_FALSE(kernels.empty());
  for (const auto& k : kernels) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(k.name + ": " + c.name);
      EXPECT_EQ(Feed(k, c.text, {}), c.taglines);
      // Two pieces split at every point (up to a few blocks in), then pieces
      // of fixed sizes around the block size.
      // (Tiny pieces only for the shorter texts: the long ones would take
      // minutes under the sanitizers and show nothing new.)
      const std::size_t splits = std::min<std::size_t>(c.text.size(), 200);
      for (std::size_t s = 0; s <= splits; ++s) ASSERT_EQ(Feed(k, c.text, {s}), c.taglines) << s;
      for (std::size_t piece : {1, 2, 3, 7, 63, 64, 65, 127, 249, 250, 251, 4096}) {
        if (piece < 63 && c.text.size() > 10000) continue;
        std::vector<std::size_t> pieces(c.text.size() / piece + 1, piece);
        ASSERT_EQ(Feed(k, c.text, pieces), c.taglines) << "pieces of " << piece;
      }
    }
  }
}

TEST(CountKernels, AfterCtrlZNothingMoreIsCounted) {
  for (const auto& k : AvailableCountKernels()) {
    LineCarry carry;
    const std::string a = "one\r\n\x1a";
    const std::string b = "two\r\nthree\r\n";
    EXPECT_EQ(k.count(reinterpret_cast<const std::uint8_t*>(a.data()), a.size(), carry), 1u) << k.name;
    EXPECT_TRUE(carry.ended);
    EXPECT_EQ(k.count(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), carry), 0u) << k.name;
  }
}

// Random texts over the bytes that matter, in random pieces.
TEST(CountKernels, RandomTextsAgreeWithTheLineByLineReading) {
  const auto kernels = AvailableCountKernels();
  const std::uint32_t seed = 20240605;
  std::mt19937 rng(seed);
  const std::string alphabets[] = {
      "\r\n;a",                   // dense line ends
      "\r\n;aaaaaaaaaaaaaaaaaa",  // short lines
      "\r\r\n\n;;; b",            // runs of line-end bytes
      "\r\n;a\x1a",               // Ctrl-Z somewhere
  };
  for (int round = 0; round < 400; ++round) {
    const std::string& alphabet = alphabets[static_cast<std::size_t>(round) % std::size(alphabets)];
    std::uniform_int_distribution<std::size_t> len(0, round < 200 ? 200 : 5000);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(len(rng), ' ');
    for (char& ch : text) ch = alphabet[pick(rng)];
    // Ctrl-Z rarely, so that most texts run to their end.
    if (alphabet.find('\x1a') != std::string::npos && (round % 3) != 0)
      for (char& ch : text)
        if (ch == '\x1a') ch = 'z';
    std::vector<std::size_t> pieces;
    // Small pieces put the block boundaries everywhere; large ones let the
    // kernels run their bulk path over whole vectors.
    std::uniform_int_distribution<std::size_t> pieceLen(0, round % 2 == 0 ? 150 : 6000);
    for (std::size_t total = 0; total < text.size();) pieces.push_back(pieceLen(rng)), total += pieces.back();
    const std::uint64_t expected = CountTaglinesByLine(text);
    for (const auto& k : kernels)
      ASSERT_EQ(Feed(k, text, pieces), expected) << k.name << " seed " << seed << " round " << round;
  }
}

TEST(CountKernels, FastKernelIsOneOfTheAvailableOnes) {
  const std::string name = FastCountKernelName();
  bool found = false;
  for (const auto& k : AvailableCountKernels()) found = found || k.name == name;
  EXPECT_TRUE(found) << name;
}

}  // namespace
}  // namespace tav
