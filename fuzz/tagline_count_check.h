// The tagline counters against a reference count of their own, on arbitrary
// bytes. Shared by the fuzzer and the replay test.
//
// The input: bytes 0 and 1 give the block size, 1 + (byte0 | byte1 << 8) % 4096;
// the rest is the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav::fuzz {

// Counts the text with every kernel this machine can run (the word kernel,
// the vector kernel of each instruction set, the fast choice), the
// line-by-line reading and the file reader on each of its paths (read(), a
// mapping, the workers' ranges counted in this process), whole and in blocks, windows and ranges of the
// chosen size, each block in a buffer of its own size; and once more behind filler that puts a page edge
// (where windows and ranges meet) at a chosen point. After every block the running count, the carry and its
// end flag must be those of the text up to there. Returns the first disagreement, or an empty text when all
// agree.
std::string CheckTaglineCount(const std::uint8_t* data, std::size_t size);

}  // namespace tav::fuzz
