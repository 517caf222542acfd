// Counting a file from a memory mapping, one window of a few MiB at a time:
// mapped and populated, counted in blocks (a progress call after each),
// unmapped before the next. A file cut short while it is mapped makes the
// processor fault (SIGBUS) on the pages past its new end: that fault is
// caught per block and the count goes on by read() from the block's start.
//
// Mapping pays off only where the page cache holds the file in 2 MiB pages
// (written in large writes): one page-table entry each, no byte copied. A
// file in 4 KiB pages (written in small pieces) costs an entry per page,
// more than read() takes to copy it, and one file may hold both kinds. So
// where the path is to be chosen, each window goes the way that has been
// faster, mapped or read() from the window's start, tried anew now and then.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "config/count_file.h"
#include "platform/blocking.h"
#include "platform/dosfs.h"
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

// Our SIGBUS action while a mapping is counted, and the previous one back
// afterwards. Set again after each progress call: what that call ran (a
// terminal suspended and resumed) may have set its own. The action is the
// process's: one mapping is counted at a time.
class FaultCatcher {
 public:
  FaultCatcher() { Set(); }
  ~FaultCatcher() { sigaction(SIGBUS, &gPreviousBus, nullptr); }
  FaultCatcher(const FaultCatcher&) = delete;
  FaultCatcher& operator=(const FaultCatcher&) = delete;
  void Set() {
    struct sigaction ours {};
    ours.sa_sigaction = OnBus;
    sigemptyset(&ours.sa_mask);
    // Not blocked in the handler, so that the jump out of it needs no
    // signal mask restored (and each block no system call to save it).
    ours.sa_flags = SA_SIGINFO | SA_NODEFER;
    struct sigaction before {};
    sigaction(SIGBUS, &ours, &before);
    if (before.sa_sigaction != OnBus) gPreviousBus = before;
  }
};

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
    data = ::mmap(nullptr, len, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, static_cast<off_t>(offset));
  }
  ~Mapping() {
    if (data != MAP_FAILED) ::munmap(data, size);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
};

// Where the way is chosen, how often a window goes the way that was slower,
// so that a file whose pages change along it is followed.
constexpr std::size_t kTryOtherEvery = 32;

}  // namespace

std::uint64_t CountMapped(int fd, std::uint64_t size, std::uint8_t* buffer, CountState& state,
                          const CountProgress& progress, const CountPlan& plan) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t window = std::max<std::size_t>(1, (plan.window + page - 1) / page) * page;
  const std::size_t block = std::max<std::size_t>(plan.block, 1);
  // Left to choose, each window goes the way that counted fastest per byte
  // in the better of its last two windows (one during which the processor
  // ran another program is not held against it). The first goes by read().
  const bool choose = plan.path == CountPlan::Path::kChoose;
  constexpr double kNone = 1e30;
  double cost[2][2] = {{kNone, kNone}, {kNone, kNone}};  // [0] by mapping, [1] by read(); the last first
  FaultCatcher catcher;
  std::uint64_t offset = 0;
  for (std::size_t w = 0; offset < size && !state.carry.ended; ++w) {
    const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(window, size - offset));
    BeforeBlockingCall();  // populating or reading the window may wait on the disk
    const auto start = std::chrono::steady_clock::now();
    const bool readFaster = std::min(cost[1][0], cost[1][1]) <= std::min(cost[0][0], cost[0][1]);
    const bool byRead = choose && readFaster != (w % kTryOtherEvery == 1);
    if (byRead) {
      if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno(errno, "seek tagline file");
      const std::uint64_t got = CountByRead(fd, len, buffer, block, state, progress);
      if (got < len) return offset + got;
    } else {
      const Mapping map(fd, offset, len);
      if (map.data == MAP_FAILED) return offset;
      const auto* bytes = static_cast<const std::uint8_t*>(map.data);
      for (std::size_t done = 0; done < len && !state.carry.ended;) {
        const std::size_t n = std::min(block, len - done);
        // The file is shorter than it was: what is still there is read.
        if (!CountBlock(bytes + done, n, state)) return offset + done;
        done += n;
        if (progress) {
          progress(state.count);
          catcher.Set();
        }
      }
    }
    double* last = cost[byRead ? 1 : 0];
    last[1] = last[0];
    last[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(len);
    offset += len;
  }
  return offset;
}

}  // namespace tav
