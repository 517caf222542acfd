// Counting the taglines of an open file in constant memory: from a memory
// mapping in windows, by read() in blocks, or on worker threads over ranges
// of a large file, combined in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "config/count_kernel.h"

namespace tav {

// Called on the calling thread with the running total after each block (or
// range, or while the workers count one); the caller shows it and passes a
// dispatch point. It may throw: the count then stops, its threads are
// joined and its mappings are gone.
using CountProgress = std::function<void(std::uint64_t counted)>;

// The block size that counting reads with, and counts a mapping in.
// Small enough to stay in the processor's cache between the copy and the
// count.
inline constexpr std::size_t kCountBlockSize = std::size_t{128} << 10;

// A read buffer of at least `size` bytes, whole pages that start on a page
// (copying into a buffer 16 bytes into a page, where a large malloc block
// starts, runs at a third of the speed on some processors); null when
// memory is short.
struct FreePageBuffer {
  void operator()(std::uint8_t* p) const;
};
using PageBuffer = std::unique_ptr<std::uint8_t, FreePageBuffer>;
PageBuffer PageAlignedBuffer(std::size_t size);

// How a file is counted. The sizes are parameters so that tests can put the
// edges of windows, blocks and ranges anywhere.
struct CountPlan {
  enum class Path {
    kChoose,    // threads from threadedFrom bytes on (with more than one processor); below,
                // each window mapped or read, whichever has been faster
    kRead,      // read() only
    kMapped,    // a mapping (then read() for what lies past it or cannot be mapped)
    kThreaded,  // worker threads (then read() for what lies past the size at the start)
  };
  Path path = Path::kChoose;
  std::size_t block = kCountBlockSize;       // read() block; a mapping is counted in blocks too
  std::size_t window = std::size_t{4} << 20;  // mapped at a time (rounded up to whole pages)
  // Threads win from a few ranges on (measured: bench/RESULTS.md).
  std::uint64_t threadedFrom = std::uint64_t{8} << 20;
  std::size_t range = std::size_t{2} << 20;       // the part of the file a worker takes at a time
  std::size_t rangeBlock = std::size_t{128} << 10;  // a worker's pread() block
  unsigned threads = 0;                           // workers; 0: the processors this process may use
};

// What has been counted so far: the taglines and where the text stands.
struct CountState {
  std::uint64_t count = 0;
  LineCarry carry;
};

// Counts the open file `fd` from its start (offset 0; a file that is not
// regular from where its offset stands) and returns its tagline count. A
// file that shrinks or grows while it is counted gives the count of what was
// read. A read failure throws DosError; a window that cannot be mapped is
// read instead.
std::uint64_t CountTaglinesInFile(int fd, const CountProgress& progress = {}, const CountPlan& plan = {});

// The paths that count a part of a file first, then leave the rest to
// read(). Each moves `state` on over what it counted and returns the file
// offset it got to.
//
// The first `size` bytes from a mapping in windows; stops early where a
// window cannot be mapped or the file turns out shorter (the fault of a
// truncated mapping is caught). When the path is to be chosen, each window
// is mapped or read (through `buffer`, of plan.block bytes), whichever has
// been faster on this file.
std::uint64_t CountMapped(int fd, std::uint64_t size, std::uint8_t* buffer, CountState& state,
                          const CountProgress& progress, const CountPlan& plan);
//
// Counts `len` bytes at `offset` from a mapping of them (`mapped`), else by
// pread() through `buffer`, in blocks of `block` bytes with a progress call
// after each; the bytes counted: fewer where the file turns out shorter
// (the fault of a truncated mapping is caught while MappingFaults lives),
// where the text ended or a read failed (then `error` is its errno), and 0
// where the window cannot be mapped.
std::uint64_t CountWindow(int fd, std::uint64_t offset, std::size_t len, bool mapped, std::uint8_t* buffer,
                          std::size_t block, CountState& state, const CountProgress& progress, int& error);
// The process's SIGBUS action that lets CountWindow catch a truncated
// mapping's fault, while it lives (one at a time; forked workers keep it).
class MappingFaults {
 public:
  MappingFaults();
  ~MappingFaults();
  MappingFaults(const MappingFaults&) = delete;
  MappingFaults& operator=(const MappingFaults&) = delete;
  static void Set();
};
// Where the way is chosen, the way of each window of a file: the one that
// counted faster per byte in the better of its last two windows (one during
// which the processor ran another program is not held against it); the
// first by reading, and the other way again every 32nd window, so that a
// file whose pages change along it is followed.
class WindowWays {
 public:
  bool Mapped() const;
  void Took(bool mapped, std::chrono::steady_clock::time_point start, std::size_t bytes);

 private:
  double cost_[2][2] = {{1e30, 1e30}, {1e30, 1e30}};  // [0] mapped, [1] read; the last first
  std::size_t windows_ = 0;
};
// Reads up to `size` bytes at `offset` with pread(), short only at the end
// of the file or where a read fails (then `error` is its errno).
std::size_t ReadAt(int fd, std::uint8_t* buf, std::size_t size, std::uint64_t offset, int& error);
//
// The first `size` bytes on worker processes; stops early where
// the file turns out shorter, and returns 0 at once where no thread starts.
std::uint64_t CountThreaded(int fd, std::uint64_t size, CountState& state, const CountProgress& progress,
                            const CountPlan& plan);
// Reads with read() from where the file's offset stands and counts, in
// blocks through `buffer`, until `len` bytes, the end of the file or the end
// of the text; the bytes it read.
std::uint64_t CountByRead(int fd, std::uint64_t len, std::uint8_t* buffer, std::size_t block, CountState& state,
                          const CountProgress& progress);
// The workers CountThreaded starts: plan.threads, or (0) as many as the
// processors this process may use.
unsigned CountWorkers(const CountPlan& plan);

}  // namespace tav
