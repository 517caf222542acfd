// Counting the taglines of an open file in constant memory: from a memory
// mapping in windows, by reading blocks, or on worker processes over ranges
// of a large file, combined in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "count/count_kernel.h"

namespace tav {

// Called with the running total after each block (or range, or while the
// workers count one); the caller shows it and passes a dispatch point. It
// may throw: the count then stops, its workers and mappings are gone.
using CountProgress = std::function<void(std::uint64_t counted)>;

// The block size that counting reads with, and counts a mapping in: small
// enough to stay in the processor's cache between the copy and the count.
inline constexpr std::size_t kCountBlockSize = std::size_t{128} << 10;

// A read buffer of at least `size` bytes in whole pages (a copy into one 16
// bytes into a page, where a large malloc block starts, runs at a third of
// the speed on some processors); null when memory is short.
struct FreePageBuffer {
  void operator()(std::uint8_t* p) const;
};
using PageBuffer = std::unique_ptr<std::uint8_t, FreePageBuffer>;
PageBuffer PageAlignedBuffer(std::size_t size);

// How a file is counted. The sizes are parameters so that tests can put the
// edges of windows, blocks and ranges anywhere.
struct CountPlan {
  enum class Path {
    kChoose,   // workers from workersFrom bytes on (with more than one processor); below,
               // each window mapped or read, whichever has been faster
    kRead,     // read() only
    kMapped,   // a mapping (then read() for what lies past it or cannot be mapped)
    kWorkers,  // worker processes (then read() for what lies past the size at the start)
    kRanges,   // the workers' ranges, all counted by this process, as where no worker starts
  };
  Path path = Path::kChoose;
  std::size_t block = kCountBlockSize;        // read block; a mapping is counted in blocks too
  std::size_t window = std::size_t{4} << 20;  // mapped at a time (rounded up to whole pages)
  // Workers win from a few ranges on (measured: bench/RESULTS.md).
  std::uint64_t workersFrom = std::uint64_t{8} << 20;
  std::size_t range = std::size_t{2} << 20;         // the part of the file a worker takes at a time
  std::size_t rangeBlock = std::size_t{128} << 10;  // a worker's read block
  unsigned workers = 0;                             // 0: one per processor this process may use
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

// The parts the paths share, and the path on workers.
//
// Counts `len` bytes at `offset` from a mapping of them (`mapped`), else by
// pread() through `buffer`, in blocks with a progress call after each. The
// bytes counted: fewer where the file is shorter (a truncated mapping's
// fault is caught while MappingFaults lives), the text ended or a read
// failed (`error` is its errno); 0 where the window cannot be mapped.
std::uint64_t CountWindow(int fd, std::uint64_t offset, std::size_t len, bool mapped, std::uint8_t* buffer,
                          std::size_t block, CountState& state, const CountProgress& progress, int& error);
// The process's SIGBUS action that catches that fault while it lives (one
// at a time; forked workers keep it). Set() sets it again.
class MappingFaults {
 public:
  MappingFaults();
  ~MappingFaults();
  MappingFaults(const MappingFaults&) = delete;
  MappingFaults& operator=(const MappingFaults&) = delete;
  static void Set();
};
// How a range of the file (a window on one core) was counted: from a
// mapping or read, and what it cost. In one word, so that workers can read
// it whole while another writes it.
struct RangeWay {
  bool mapped = false;
  float cost = -1;  // seconds per byte; negative: not done, or its read failed
  // That way, over `bytes` counted from `start` until now.
  static RangeWay Since(bool mapped, std::chrono::steady_clock::time_point start, std::size_t bytes);
};
// The way for range i where it is chosen: the way that was faster in the
// latest ranges done before it (the file's pages near it; the best of each
// way's latest four, so that one range slowed by the machine does not turn
// it), reading where none is done; the other way in range 2 (range 0 pays
// for starting) and every `every` ranges after it.
bool RangeMapped(std::size_t i, std::size_t every, const std::function<RangeWay(std::size_t)>& range);
// Up to `size` bytes at `offset` by pread(), short only at the end of the
// file or where a read fails (then `error` is its errno).
std::size_t ReadAt(int fd, std::uint8_t* buf, std::size_t size, std::uint64_t offset, int& error);
// The first `size` bytes on worker processes (none for Path::kRanges; this
// process counts what they leave); moves `state` on over them and returns
// the offset it got to: short where the file turns out shorter, 0 where the
// memory they share cannot be had.
std::uint64_t CountOnWorkers(int fd, std::uint64_t size, CountState& state, const CountProgress& progress,
                             const CountPlan& plan);
// The workers CountOnWorkers starts: plan.workers, or (0) as many as the
// processors this process may use.
unsigned CountWorkers(const CountPlan& plan);

}  // namespace tav
