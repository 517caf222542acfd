// Counting a large file on worker processes: each takes the next range of
// the file and counts it from a mapping or by pread(), whichever has been
// faster in the latest ranges. Processes, as threads that unmap would stop
// each other to flush their view of the pages. A range's first bytes mean
// what the two before it say. The calling process adds the ranges up in
// order (the first Ctrl-Z ends the text), makes the progress calls and keeps
// the signals. The figures pass through a ring of slots, so memory is that
// of the work in flight, whatever the file's size. A range that a worker
// took and left (it died, or it stays stopped) is counted by the calling
// process, the stopped worker killed first, so that no late figure lands in
// a slot that holds another range by then.
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "count/count_file.h"
#include "dos/dos_errors.h"
#include "platform/blocking.h"

namespace tav {
namespace {

// How often the calling process passes a dispatch point while it waits.
constexpr int kProgressEveryMs = 10;
// The waits (kProgressEveryMs or more each) the range the count stands at
// stays undone while every worker that may hold it is stopped, before the
// calling process kills them and counts it: 3 s, where a range takes about
// a millisecond. A worker that runs, however slowly, keeps its range.
constexpr int kStoppedWaits = 300;

// The ranges whose figures the ring holds (48 bytes each): enough that the
// workers need not wait for the calling process, which a busy machine may
// keep off the processor for milliseconds while they count gigabytes.
constexpr std::size_t kSlots = 4096;

// One range's count and where the text stands after it.
struct RangeFigures {
  std::uint64_t count = 0;
  LineCarry after;
  std::uint64_t got = 0;  // bytes counted: fewer than the range's when the file shrank
  int error = 0;          // errno of a failed read
};

// A slot of the ring holds range i for i modulo the slots: its figures, then
// `done` set to i + 1.
struct RangeSlot {
  RangeFigures figures;
  std::atomic<RangeWay> way{};
  std::atomic<std::uint64_t> done{0};
};
// Shared across processes: no lock of one process's own may stand behind it.
static_assert(std::atomic<RangeWay>::is_always_lock_free);

// What each worker holds: the range it took plus one; 0 while it takes one
// and does not yet know which.
struct alignas(64) Hand {
  std::atomic<std::uint64_t> range{0};
};

// What the workers and the calling process share across the fork.
struct alignas(64) Shared {
  std::atomic<std::size_t> next{0};                // the next range to take
  std::atomic<std::size_t> last{~std::size_t{0}};  // no range after it is needed
  std::atomic<std::size_t> from{0}, upTo{0};       // the calling process waits for these
  std::atomic<std::size_t> combined{0};            // ranges added up: their slots are free
  std::atomic<std::uint32_t> freed{0};             // moves with `combined`: the futex for a slot
  std::atomic<std::uint32_t> waiting{0};           // workers waiting for a slot
};

long Futex(std::atomic<std::uint32_t>& word, int op, std::uint32_t value) {
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op, value, nullptr, nullptr, 0);
}

// Whether process `pid` does not run (stopped by a signal or a tracer, or
// ended); taken as so where /proc cannot tell.
bool NotRunning(pid_t pid) {
  char name[32], stat[512];
  std::snprintf(name, sizeof name, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  const ssize_t n = fd < 0 ? -1 : ::read(fd, stat, sizeof stat - 1);
  if (fd >= 0) ::close(fd);
  stat[std::max<ssize_t>(n, 0)] = 0;
  const char* paren = std::strrchr(stat, ')');
  return paren == nullptr || paren[1] == 0 || std::strchr("TtZX", paren[2]) != nullptr;
}

class Workers {
 public:
  Workers(int fd, std::uint64_t size, const CountPlan& plan)
      : fd_(fd),
        size_(size),
        range_(std::max<std::size_t>(plan.range, 1)),
        block_(std::max<std::size_t>(plan.rangeBlock, 1)),
        ranges_((size + range_ - 1) / range_),
        hands_(plan.path == CountPlan::Path::kRanges ? 0
                                                     : std::min<std::uint64_t>(CountWorkers(plan), ranges_)),
        slots_(std::min<std::size_t>(ranges_, kSlots)),
        bytes_(sizeof(Shared) + hands_ * sizeof(Hand) + slots_ * sizeof(RangeSlot)),
        buf_(PageAlignedBuffer(block_)) {
    void* mem = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED || !buf_ || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
      if (mem != MAP_FAILED) ::munmap(mem, bytes_);
      return;  // no workers: the caller counts alone
    }
    shared_ = new (mem) Shared;
    hand_ = reinterpret_cast<Hand*>(shared_ + 1);
    slot_ = reinterpret_cast<RangeSlot*>(hand_ + hands_);
    for (std::size_t w = 0; w < hands_; ++w) new (&hand_[w]) Hand;
    for (std::size_t s = 0; s < slots_; ++s) new (&slot_[s]) RangeSlot;
    FastCountKernelName();  // the kernel is chosen before the workers start
    const pid_t parent = ::getpid();
    // The workers start with the signals held off: they go to the caller.
    const SignalsHeldOff held;
    for (std::size_t w = 0; w < hands_; ++w) {
      const pid_t pid = ::fork();
      if (pid < 0) break;  // fewer workers than asked for: those that started (or the caller) do the work
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == parent) Work(hand_[w]);
        ::_exit(0);
      }
      pids_.push_back(pid);
    }
  }
  ~Workers() {
    // A worker still counting (the text ended, the caller was stopped) ends.
    for (const pid_t pid : pids_)
      if (pid > 0) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) Reaped(pid);
    if (shared_ != nullptr) {
      ::close(wake_[0]);
      ::close(wake_[1]);
      ::munmap(shared_, bytes_);
    }
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  bool ready() const { return shared_ != nullptr; }
  std::size_t workers() const { return std::max<std::size_t>(pids_.size(), 1); }
  std::size_t ranges() const { return ranges_; }
  std::uint64_t RangeSize(std::size_t i) const { return std::min<std::uint64_t>(range_, size_ - i * range_); }
  const RangeFigures& Result(std::size_t i) const { return slot_[i % slots_].figures; }

  // Waits at most a dispatch point's time until ranges from..upTo-1 are
  // done, counting `from` here where no worker will; how many from the
  // first on are done.
  std::size_t WaitUntil(std::size_t from, std::size_t upTo) {
    shared_->from = from;
    shared_->upTo = upTo;
    if (DoneFrom(from) < upTo) {
      pollfd p{wake_[0], POLLIN, 0};
      if ((Live() == 0 || ::poll(&p, 1, kProgressEveryMs) == 0) && DoneFrom(from) == from) TakeOver(from);
      char drain[256];
      while (Live() > 0 && ::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    return DoneFrom(from);
  }

  // The ranges before `upTo` are added up: their slots take later ranges.
  void Free(std::size_t upTo) {
    if (shared_->combined == upTo) return;
    shared_->combined = upTo;
    ++shared_->freed;
    if (shared_->waiting != 0) Futex(shared_->freed, FUTEX_WAKE, INT_MAX);
  }

 private:
  static void Reaped(pid_t pid) {
    while (pid > 0 && ::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  std::size_t Live() const { return pids_.size() - std::count(pids_.begin(), pids_.end(), 0); }

  std::size_t DoneFrom(std::size_t i) const {
    while (i < ranges_ && slot_[i % slots_].done == i + 1) ++i;
    return i;
  }

  // Range h is undone after a wait. A live worker may still write its slot
  // if it holds h, or a range before it (done, on its way to the next), or
  // is taking one. With none, the range is counted here; where all such
  // workers have been stopped for kStoppedWaits waits, they are killed first.
  void TakeOver(std::size_t h) {
    for (pid_t& pid : pids_)
      if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) pid = 0;
    const auto mayWrite = [&](std::size_t w) { return pids_[w] > 0 && hand_[w].range <= h + 1; };
    bool any = false, running = false;
    for (std::size_t w = 0; w < pids_.size(); ++w)
      if (mayWrite(w)) {
        any = true;
        running = running || !NotRunning(pids_[w]);
      }
    stoppedWaits_ = any && !running && h == stoppedAt_ ? stoppedWaits_ + 1 : 0;
    stoppedAt_ = h;
    // Done meanwhile, by a worker seen past it.
    if ((any && (running || stoppedWaits_ < kStoppedWaits)) || DoneFrom(h) > h) return;
    for (std::size_t w = 0; w < pids_.size(); ++w)
      if (mayWrite(w)) {
        ::kill(pids_[w], SIGKILL);
        Reaped(std::exchange(pids_[w], 0));
      }
    Publish(h, buf_.get());
  }

  // A worker's whole life.
  void Work(Hand& hand) {
    for (;;) {
      hand.range = 0;
      const std::size_t i = shared_->next.fetch_add(1);
      hand.range = i + 1;
      if (i >= ranges_) return;
      // Its slot is free once the range that many before it is added up.
      while (i >= shared_->combined + slots_) {
        const std::uint32_t freed = shared_->freed;
        ++shared_->waiting;
        if (i >= shared_->combined + slots_) Futex(shared_->freed, FUTEX_WAIT, freed);
        --shared_->waiting;
      }
      const RangeFigures f = Publish(i, i <= shared_->last ? buf_.get() : nullptr);
      if (f.error != 0 || f.got < RangeSize(i) || f.after.ended) {
        std::size_t end = shared_->last;
        while (i < end && !shared_->last.compare_exchange_weak(end, i)) {
        }
      }
      // The calling process wakes for what it waits for, not for every range.
      const std::size_t upTo = shared_->upTo;
      if (DoneFrom(shared_->from) >= upTo && ::write(wake_[1], "", 1) < 0) {
        // A full pipe has woken it already.
      }
    }
  }

  // Counts range i into its slot (through `buf`; with none, the range is
  // not needed and counts nothing) and marks it done.
  RangeFigures Publish(std::size_t i, std::uint8_t* buf) {
    RangeFigures f;
    const RangeWay way = buf != nullptr ? Count(i, buf, f) : RangeWay{};
    RangeSlot& slot = slot_[i % slots_];
    slot.figures = f;
    slot.way = f.error == 0 ? way : RangeWay{};
    slot.done = i + 1;
    return f;
  }

  RangeWay Count(std::size_t i, std::uint8_t* buf, RangeFigures& f) {
    const std::uint64_t start = i * range_;
    CountState state;
    if (start > 0) {
      // The bytes before the range: where it begins.
      std::uint8_t before[2] = {0, 0};
      const std::size_t back = start >= 2 ? 2 : 1;
      if (ReadAt(fd_, before + 2 - back, back, start - back, f.error) < back) return {};
      state.carry.where = LineCarry::After(before[0], before[1]);
    }
    // Ranges are taken in order: those before it were done by all the workers.
    bool mapped = RangeMapped(i, 32, [this](std::size_t j) {
      const RangeSlot& done = slot_[j % slots_];
      return done.done == j + 1 ? done.way.load() : RangeWay{};
    });
    const auto began = std::chrono::steady_clock::now();
    const auto size = static_cast<std::size_t>(RangeSize(i));
    f.got = CountWindow(fd_, start, size, mapped, buf, block_, state, {}, f.error);
    // A range that cannot be mapped is read.
    if (mapped && f.got == 0 && f.error == 0 && !state.carry.ended) {
      mapped = false;
      f.got = CountWindow(fd_, start, size, false, buf, block_, state, {}, f.error);
    }
    f.count = state.count;
    f.after = state.carry;
    return RangeWay::Since(mapped, began, size);
  }

  int fd_;
  std::uint64_t size_;
  std::size_t range_, block_;
  std::size_t ranges_;
  std::size_t hands_;  // workers to start
  std::size_t slots_;
  std::size_t bytes_;
  PageBuffer buf_;
  Shared* shared_ = nullptr;
  Hand* hand_ = nullptr;
  RangeSlot* slot_ = nullptr;
  int wake_[2] = {-1, -1};
  std::vector<pid_t> pids_;  // by hand; 0 once reaped
  std::size_t stoppedAt_ = 0;
  int stoppedWaits_ = 0;
};

}  // namespace

unsigned CountWorkers(const CountPlan& plan) {
  if (plan.workers != 0) return plan.workers;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::uint64_t CountOnWorkers(int fd, std::uint64_t size, CountState& state, const CountProgress& progress,
                             const CountPlan& plan) {
  // The workers' reads may wait on the disk; this process then presents at
  // each progress call.
  BeforeBlockingCall();
  const MappingFaults faults;  // the workers keep this action across their fork
  Workers workers(fd, size, plan);
  if (!workers.ready()) return 0;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < workers.ranges(); workers.Free(i)) {
    // Woken when the range a worker count ahead is done (or for a dispatch
    // point), this process adds up the ranges done by then, one at a time.
    const std::size_t done = workers.WaitUntil(i, std::min(workers.ranges(), i + workers.workers()));
    if (done == i && progress) progress(state.count);
    for (; i < done; ++i) {
      const RangeFigures& r = workers.Result(i);
      state.count += r.count;
      state.carry = r.after;
      offset += r.got;
      if (r.error != 0) ThrowErrno(r.error, "read tagline file");
      if (progress) progress(state.count);
      // The text ended, or the file is shorter than it was: what lies past
      // this point is not counted here.
      if (state.carry.ended || r.got < workers.RangeSize(i)) return offset;
    }
  }
  return offset;
}

}  // namespace tav
