#include "fuzz/tagline_count_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "config/count_kernel.h"
#include "config/count_taglines.h"
#include "platform/errors.h"

namespace tav::fuzz {
namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCtrlZ = 26;

// The text read the plain way: where it ends, and for every position p the
// number of taglines that start before p.
struct Reference {
  std::size_t end = 0;        // the first Ctrl-Z, or the size
  std::vector<std::uint64_t> before;  // size + 1 entries

  Reference(const std::uint8_t* t, std::size_t size) : before(size + 1, 0) {
    while (end < size && t[end] != kCtrlZ) ++end;
    std::uint64_t count = 0;
    bool lineStart = true;
    for (std::size_t i = 0; i < size; ++i) {
      before[i] = count;
      if (i >= end) continue;
      if (lineStart && t[i] != ';') ++count;
      lineStart = false;
      if (t[i] == kCr) {
        if (i + 1 < end && t[i + 1] == kLf) before[++i] = count;
        lineStart = true;
      }
    }
    before[size] = count;
  }
  std::uint64_t total() const { return before.back(); }
};

// Where the carry must stand after the first p bytes (none of them a Ctrl-Z).
LineCarry::Where WhereAfter(const std::uint8_t* t, std::size_t p) {
  if (p == 0) return LineCarry::kLineStart;
  if (t[p - 1] == kCr) return LineCarry::kAfterCr;
  if (p >= 2 && t[p - 1] == kLf && t[p - 2] == kCr) return LineCarry::kLineStart;
  return LineCarry::kInLine;
}

std::string Num(std::uint64_t n) { return std::to_string(n); }

class Checker {
 public:
  Checker(const std::uint8_t* text, std::size_t size, std::size_t block)
      : t_(text), size_(size), block_(block), ref_(text, size) {}

  std::string failure;

  // Records the first disagreement; false when there is one (now or before).
  bool Fail(const std::string& what) {
    if (failure.empty()) failure = what + " (block size " + Num(block_) + ", " + Num(size_) + " bytes)";
    return false;
  }

  // The running count and the carry after the first p bytes.
  bool ExpectAt(const std::string& who, std::size_t p, std::uint64_t count, const LineCarry& carry) {
    const bool ended = ref_.end < p;
    if (count != ref_.before[p])
      return Fail(who + ": " + Num(count) + " taglines in the first " + Num(p) + " bytes, expected " +
                  Num(ref_.before[p]));
    if (carry.ended != ended) return Fail(who + ": end flag " + Num(carry.ended) + " after " + Num(p) + " bytes");
    if (!ended && carry.where != WhereAfter(t_, p))
      return Fail(who + ": carry " + Num(carry.where) + " after " + Num(p) + " bytes, expected " +
                  Num(WhereAfter(t_, p)));
    return true;
  }

  // Whole, then in blocks; each piece in a buffer of exactly its size, so
  // that a read past it is caught by the address sanitizer.
  void Kernel(const NamedCountKernel& k) {
    {
      LineCarry carry;
      std::vector<std::uint8_t> whole(t_, t_ + size_);
      const std::uint64_t n = k.count(whole.data(), whole.size(), carry);
      if (!ExpectAt(k.name + " whole", size_, n, carry)) return;
    }
    const std::string inBlocks = k.name + " in blocks";
    LineCarry carry;
    std::uint64_t total = 0;
    for (std::size_t p = 0; p < size_; p += block_) {
      const std::size_t len = std::min(block_, size_ - p);
      std::vector<std::uint8_t> piece(t_ + p, t_ + p + len);
      total += k.count(piece.data(), piece.size(), carry);
      if (!ExpectAt(inBlocks, p + len, total, carry)) return;
    }
    // Once ended, nothing more counts.
    if (carry.ended) {
      std::vector<std::uint8_t> again(t_, t_ + size_);
      if (k.count(again.data(), again.size(), carry) != 0) Fail(k.name + ": counted after the end");
    }
  }

  void ByLine() {
    const std::uint64_t n = CountTaglinesByLine(std::string_view(reinterpret_cast<const char*>(t_), size_));
    if (n != ref_.total()) Fail("line-by-line reading: " + Num(n) + ", expected " + Num(ref_.total()));
  }

  // The reader of the save, on an in-memory file, in blocks of the chosen size.
  void File() {
    const int fd = ::memfd_create("tagline-fuzz", MFD_CLOEXEC);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < size_) {
      const ssize_t w = ::write(fd, t_ + written, size_ - written);
      if (w <= 0) break;
      written += static_cast<std::size_t>(w);
    }
    if (written == size_ && ::lseek(fd, 0, SEEK_SET) == 0) {
      std::size_t p = 0;
      try {
        const std::uint64_t n = CountTaglinesInFile(
            fd,
            [&](std::uint64_t sofar) {
              p = std::min(size_, p + block_);
              if (sofar != ref_.before[p])
                Fail("file reader: " + Num(sofar) + " taglines in the first " + Num(p) + " bytes, expected " +
                     Num(ref_.before[p]));
            },
            block_);
        if (n != ref_.total()) Fail("file reader: " + Num(n) + ", expected " + Num(ref_.total()));
        if (p != std::min(size_, (ref_.end / block_ + 1) * block_))
          Fail("file reader: stopped after " + Num(p) + " bytes");
      } catch (const DosError& e) {
        Fail(std::string("file reader: DosError ") + e.what());
      }
    }
    ::close(fd);
  }

 private:
  const std::uint8_t* t_;
  std::size_t size_;
  std::size_t block_;
  Reference ref_;
};

}  // namespace

std::string CheckTaglineCount(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return {};
  const std::size_t block = 1 + ((data[0] | std::size_t{data[1]} << 8) % 4096);
  Checker checker(data + 2, size - 2, block);
  checker.ByLine();
  static const std::vector<NamedCountKernel> kernels = AvailableCountKernels();
  for (const NamedCountKernel& k : kernels) checker.Kernel(k);
  checker.Kernel({"fast/" + FastCountKernelName(), CountTaglinesFast});
  checker.File();
  return checker.failure;
}

}  // namespace tav::fuzz
