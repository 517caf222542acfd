// Counting taglines in DOS text, a block at a time.
//
// DOS text: a line ends at a carriage return (13), and a line feed (10) right
// after it belongs to that line end; a line feed anywhere else is part of the
// line. The text ends at the end of the file or at its first Ctrl-Z (26). A
// tagline is a line whose first byte is not ";". Only the first byte of each
// line matters, so a kernel never holds a line: it finds where lines start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

// Where one block of the text left off, for the block that follows it.
struct LineCarry {
  enum Where : std::uint8_t {
    kInLine,     // the next byte continues a line
    kLineStart,  // the next byte starts a line
    kAfterCr,    // the last byte was a CR: the next starts a line unless it is LF
  };
  Where where = kLineStart;
  bool ended = false;  // a Ctrl-Z ended the text: the rest is not read
  // Where the text stands after the bytes `beforeLast` and `last`.
  static Where After(std::uint8_t beforeLast, std::uint8_t last) {
    return last == 13 ? kAfterCr : beforeLast == 13 && last == 10 ? kLineStart : kInLine;
  }
};

// A kernel counts the taglines that start within data[0, size) and updates the
// carry. Feeding a text in pieces of any sizes gives the same total as feeding
// it whole; once the carry has ended every further call counts 0.
using CountKernel = std::uint64_t (*)(const std::uint8_t* data, std::size_t size, LineCarry& carry);

// The portable kernel: 64-bit words, bit masks of CR, LF, ";" and Ctrl-Z per
// 64 bytes, line starts counted with popcount. Runs on any host.
std::uint64_t CountTaglinesWords(const std::uint8_t* data, std::size_t size, LineCarry& carry);

// The fastest kernel this processor has: AVX-512, AVX2 or SSE2 on x86-64
// (chosen at the first count), the word kernel elsewhere.
std::uint64_t CountTaglinesFast(const std::uint8_t* data, std::size_t size, LineCarry& carry);
// The name of the kernel that CountTaglinesFast runs ("avx512", "avx2", "sse2", "words").
std::string FastCountKernelName();

// Every kernel this machine can run, by name: the word kernel and the vector
// kernel of each instruction set the processor has, the fastest last.
struct NamedCountKernel {
  std::string name;
  CountKernel count;
};
std::vector<NamedCountKernel> AvailableCountKernels();
// Adds the vector kernels of each instruction set the processor has,
// slower first (count_kernel_x86.cpp; none on other processors).
void AddVectorKernels(std::vector<NamedCountKernel>& kernels);

}  // namespace tav
