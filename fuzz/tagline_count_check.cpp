#include "fuzz/tagline_count_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "count/count_file.h"
#include "count/count_kernel.h"
#include "fuzz/count_reference.h"
#include "platform/errors.h"

namespace tav::fuzz {
namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCtrlZ = 26;

// The text read the plain way: where it ends, and for every position p the
// number of taglines that start before p.
struct Reference {
  std::size_t end = 0;                // the first Ctrl-Z, or the size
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
    if (carry.ended != ended)
      return Fail(who + ": end flag " + Num(carry.ended) + " after " + Num(p) + " bytes");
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

  // The file reader of the save on an in-memory file, on each of its paths,
  // with the chosen size as its block, window and range size; the workers'
  // ranges counted in this process (split, carried across range ends,
  // combined in order), as starting processes would fuzz little. After
  // every progress call the running count must be that of the text up to
  // the point the path has got to: the end of a block (read()), of a block
  // in a window (a mapping), of a range.
  void File() {
    const int fd = ::memfd_create("tagline-fuzz", MFD_CLOEXEC);
    if (fd < 0) return;
    // Reads that keep no access time: a sixth of the check's time otherwise.
    (void)::fcntl(fd, F_SETFL, O_NOATIME);
    std::size_t written = 0;
    while (written < size_) {
      const ssize_t w = ::write(fd, t_ + written, size_ - written);
      if (w <= 0) break;
      written += static_cast<std::size_t>(w);
    }
    if (written == size_) {
      using Path = CountPlan::Path;
      CountPlan plan;
      plan.block = block_;
      plan.window = block_;  // rounded up to whole pages
      plan.range = block_;
      plan.rangeBlock = 1 + block_ / 2;  // two reads a range: the page edge check splits them finer
      const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      const std::size_t window = (block_ + page - 1) / page * page;
      for (Path path : {Path::kRead, Path::kMapped, Path::kRanges}) {
        plan.path = path;
        const std::string who = path == Path::kRead ? "read()" : path == Path::kMapped ? "mapping" : "ranges";
        // The points a progress call may stand for, in order.
        std::vector<std::size_t> points;
        if (path == Path::kMapped) {
          for (std::size_t w = 0; w < size_; w += window)
            for (std::size_t b = w; b < std::min(size_, w + window); b += block_)
              points.push_back(std::min({size_, w + window, b + block_}));
        } else {
          for (std::size_t b = 0; b < size_; b += block_) points.push_back(std::min(size_, b + block_));
        }
        std::size_t next = 0, calls = 0;
        // Where the ranges' running count stands: at the start 0, then the
        // count up to the end of the last range combined.
        std::uint64_t standing = 0;
        if (::lseek(fd, 0, SEEK_SET) != 0) break;
        try {
          const std::uint64_t n = CountTaglinesInFile(
              fd,
              [&](std::uint64_t sofar) {
                ++calls;
                // read() and a mapping report every point; ranges may also
                // report where they stand while they wait for the next
                // range, the first one included.
                if (path == Path::kRanges) {
                  if (sofar == standing) return;
                  while (next < points.size() && ref_.before[points[next]] != sofar) ++next;
                  if (next == points.size())
                    Fail(who + ": running count " + Num(sofar) + " is no count up to a range's end");
                  else
                    standing = sofar;
                } else if (next >= points.size() || ref_.before[points[next]] != sofar) {
                  Fail(who + ": running count " + Num(sofar) + " after " +
                       (next < points.size() ? Num(points[next]) : "all") + " bytes, expected " +
                       (next < points.size() ? Num(ref_.before[points[next]]) : "no call"));
                } else {
                  ++next;
                }
              },
              plan);
          if (n != ref_.total()) Fail(who + ": " + Num(n) + ", expected " + Num(ref_.total()));
          // Every point up to the one past the first Ctrl-Z is reported,
          // and none after it.
          std::size_t last = points.size();
          for (std::size_t k = 0; k < points.size(); ++k)
            if (points[k] > ref_.end) {
              last = k + 1;
              break;
            }
          if (path != Path::kRanges && next != last)
            Fail(who + ": " + Num(next) + " progress calls, expected " + Num(last));
          if (size_ > 0 && calls == 0) Fail(who + ": no progress call");
        } catch (const DosError& e) {
          Fail(who + ": DosError " + e.what());
        }
      }
    }
    ::close(fd);
  }

  // A window ends at a page: the text put behind filler so that the edge
  // between the first two windows (and the first two ranges) falls at the
  // chosen point of the text, or the text spans both whole.
  void WindowEdge() {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t into = block_ % (size_ + 1);
    std::string text(page - std::min(page, into), 'x');
    text.append(reinterpret_cast<const char*>(t_), size_);
    const int fd = ::memfd_create("tagline-fuzz-edge", MFD_CLOEXEC);
    if (fd < 0) return;
    (void)::fcntl(fd, F_SETFL, O_NOATIME);
    if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
      const std::uint64_t expected = CountTaglinesByLine(text);
      using Path = CountPlan::Path;
      for (Path path : {Path::kMapped, Path::kRanges}) {
        CountPlan plan;
        plan.path = path;
        plan.window = page;
        plan.range = page;
        plan.block = 1 + block_ % 97;
        plan.rangeBlock = 1 + block_ % 1021;
        if (::lseek(fd, 0, SEEK_SET) != 0) break;
        try {
          const std::uint64_t n = CountTaglinesInFile(fd, {}, plan);
          if (n != expected)
            Fail(std::string(path == Path::kMapped ? "mapping" : "ranges") + " across a page edge " +
                 Num(into) + " bytes in: " + Num(n) + ", expected " + Num(expected));
        } catch (const DosError& e) {
          Fail(std::string("page edge: DosError ") + e.what());
        }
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
  checker.WindowEdge();
  return checker.failure;
}

}  // namespace tav::fuzz
