// Counting an open tagline file in this process: which path counts it, a
// window at a time from a mapping (populated, counted in blocks, unmapped)
// or by pread(), and read() for what no other path can take. A file cut
// short while mapped faults (SIGBUS) past its new end: the fault is caught
// per block and the count goes on from there. Mapping pays off only where
// the page cache holds the file in 2 MiB pages (written in large writes);
// in 4 KiB pages (written in small pieces) a page-table entry per page
// costs more than the copy, and one file may hold both kinds.
#include "count/count_file.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "dos/dos_errors.h"
#include "platform/blocking.h"
#include "platform/errors.h"

namespace tav {
namespace {

// The block being counted on this thread, to jump back to from a fault.
thread_local sigjmp_buf* tFaultJump = nullptr;
// The SIGBUS action there was before counting set its own.
struct sigaction gPreviousBus {};

void OnBus(int, siginfo_t* info, void*) {
  sigjmp_buf* jump = tFaultJump;
  if (jump != nullptr && info->si_code > 0) {
    tFaultJump = nullptr;
    siglongjmp(*jump, 1);
  }
  // Not a fault in a counted block: the action from before takes it, when
  // the faulting instruction runs again, or now for a signal that was sent.
  sigaction(SIGBUS, &gPreviousBus, nullptr);
  if (info->si_code <= 0) raise(SIGBUS);
}

// Counts one block of a mapping; false, with `state` as it was, when the
// block faulted.
bool CountBlock(const std::uint8_t* data, std::size_t size, CountState& state) {
  sigjmp_buf jump;
  LineCarry carry = state.carry;
  if (sigsetjmp(jump, 0) != 0) return false;
  tFaultJump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::uint64_t n = CountTaglinesFast(data, size, carry);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tFaultJump = nullptr;
  state.count += n;
  state.carry = carry;
  return true;
}

struct Mapping {
  void* data = MAP_FAILED;
  std::size_t size = 0;
  Mapping(int fd, std::uint64_t offset, std::size_t len) : size(len) {
    if (len > 0)
      data = ::mmap(nullptr, len, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, static_cast<off_t>(offset));
  }
  ~Mapping() {
    if (data != MAP_FAILED) ::munmap(data, size);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
};

}  // namespace

std::size_t ReadAt(int fd, std::uint8_t* buf, std::size_t size, std::uint64_t offset, int& error) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, buf + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Set again after each progress call: what that call ran (a terminal
// suspended and resumed) may have set its own.
MappingFaults::MappingFaults() { Set(); }
MappingFaults::~MappingFaults() { sigaction(SIGBUS, &gPreviousBus, nullptr); }

void MappingFaults::Set() {
  struct sigaction ours {};
  ours.sa_sigaction = OnBus;
  sigemptyset(&ours.sa_mask);
  // Not blocked in the handler, so that the jump out of it needs no signal
  // mask restored (and each block no system call to save it).
  ours.sa_flags = SA_SIGINFO | SA_NODEFER;
  struct sigaction before {};
  sigaction(SIGBUS, &ours, &before);
  if (before.sa_sigaction != OnBus) gPreviousBus = before;
}

RangeWay RangeWay::Since(bool mapped, std::chrono::steady_clock::time_point start, std::size_t bytes) {
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {mapped, static_cast<float>(took.count() / static_cast<double>(std::max<std::size_t>(bytes, 1)))};
}

bool RangeMapped(std::size_t i, std::size_t every, const std::function<RangeWay(std::size_t)>& range) {
  // Per way, read and mapped: the least cost of its latest four ranges, and how many seen.
  float best[2] = {0, 0};
  int seen[2] = {0, 0};
  for (std::size_t j = i; j > 0 && i - j < 64 && (seen[0] < 4 || seen[1] < 4);) {
    const RangeWay r = range(--j);
    if (r.cost < 0 || seen[r.mapped] == 4) continue;
    best[r.mapped] = seen[r.mapped]++ == 0 ? r.cost : std::min(best[r.mapped], r.cost);
  }
  const bool mapped = seen[1] > 0 && (seen[0] == 0 || best[1] < best[0]);
  return mapped != (i % every == 2);
}

std::uint64_t CountWindow(int fd, std::uint64_t offset, std::size_t len, bool mapped, std::uint8_t* buffer,
                          std::size_t block, CountState& state, const CountProgress& progress, int& error) {
  std::size_t done = 0;
  const Mapping map(fd, offset, mapped ? len : 0);
  if (mapped && map.data == MAP_FAILED) return 0;
  while (done < len && !state.carry.ended) {
    const std::size_t n = std::min(block, len - done);
    if (mapped) {
      // The file is shorter than it was: what is still there is read.
      if (!CountBlock(static_cast<const std::uint8_t*>(map.data) + done, n, state)) break;
      done += n;
    } else {
      const std::size_t got = ReadAt(fd, buffer, n, offset + done, error);
      state.count += CountTaglinesFast(buffer, got, state.carry);
      done += got;
      if (got < n) break;
    }
    if (progress) {
      progress(state.count);
      MappingFaults::Set();
    }
  }
  return done;
}

namespace {

// The first `size` bytes from a mapping in windows (or, where the path is
// chosen, each window the way RangeMapped gives it); stops early where a
// window cannot be mapped or the file turns out shorter. `buffer` holds
// `block` bytes. The offset it got to.
std::uint64_t CountMapped(int fd, std::uint64_t size, std::uint8_t* buffer, std::size_t block,
                          CountState& state, const CountProgress& progress, const CountPlan& plan) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t window = std::max<std::size_t>(1, (plan.window + page - 1) / page) * page;
  MappingFaults faults;
  RangeWay latest[64];  // the latest windows' ways, by window number modulo 64
  std::uint64_t offset = 0;
  for (std::size_t w = 0; offset < size && !state.carry.ended; ++w) {
    const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(window, size - offset));
    BeforeBlockingCall();  // populating or reading the window may wait on the disk
    const bool mapped = plan.path != CountPlan::Path::kChoose ||
                        RangeMapped(w, 128, [&latest](std::size_t j) { return latest[j % 64]; });
    const auto start = std::chrono::steady_clock::now();
    int error = 0;
    const std::uint64_t got = CountWindow(fd, offset, len, mapped, buffer, block, state, progress, error);
    if (error != 0) ThrowErrno(error, "read tagline file");
    latest[w % 64] = RangeWay::Since(mapped, start, len);
    offset += got;
    if (got < len) break;
  }
  return offset;
}

// Reads with read() from where the file's offset stands and counts, in
// blocks through `buffer`, to the end of the file or of the text.
void CountByRead(int fd, std::uint8_t* buffer, std::size_t block, CountState& state,
                 const CountProgress& progress) {
  while (!state.carry.ended) {
    BeforeBlockingCall();  // the running count is on show while the read waits
    const ssize_t got = ::read(fd, buffer, block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno(errno, "read tagline file");
    if (got == 0) break;
    state.count += CountTaglinesFast(buffer, static_cast<std::size_t>(got), state.carry);
    if (progress) progress(state.count);
  }
}

}  // namespace

void FreePageBuffer::operator()(std::uint8_t* p) const { std::free(p); }

PageBuffer PageAlignedBuffer(std::size_t size) {
  constexpr std::size_t kPage = 4096;
  return PageBuffer(
      static_cast<std::uint8_t*>(std::aligned_alloc(kPage, (size + kPage - 1) / kPage * kPage)));
}

std::uint64_t CountTaglinesInFile(int fd, const CountProgress& progress, const CountPlan& plan) {
  using Path = CountPlan::Path;
  CountState state;
  struct stat st {};
  // Only a regular file of known size is mapped or split: anything else
  // (and a file whose size says nothing, as in /proc) is read as it comes.
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  const std::size_t block = std::max<std::size_t>(plan.block, 1);
  const PageBuffer buffer = PageAlignedBuffer(block);
  if (!buffer) throw DosError(doserr::kOutOfMemory, "count: buffer");
  std::uint64_t offset = 0;
  if (sized && plan.path != Path::kRead) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const bool onWorkers = plan.path == Path::kWorkers || plan.path == Path::kRanges ||
                           (plan.path == Path::kChoose && size >= plan.workersFrom && CountWorkers(plan) > 1);
    offset = onWorkers ? CountOnWorkers(fd, size, state, progress, plan)
                       : CountMapped(fd, size, buffer.get(), block, state, progress, plan);
    if (state.carry.ended) return state.count;
    // What the file holds past that point (it grew, or was not mapped) is
    // read from there on.
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno(errno, "seek tagline file");
  }
  CountByRead(fd, buffer.get(), block, state, progress);
  return state.count;
}

}  // namespace tav
