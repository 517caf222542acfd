// Counting a large file on worker processes: each takes the next range of
// the file and counts it from a mapping or by pread(), whichever has been
// faster for it. Processes, as threads that unmap would stop each other to
// flush their view of the pages. A range's first bytes mean what the two
// before it say. The calling process adds the ranges up in order (the first
// Ctrl-Z ends the text), makes the progress calls and keeps the signals.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "count/count_file.h"
#include "dos/dos_errors.h"
#include "platform/blocking.h"

namespace tav {
namespace {

// How often the calling process passes a dispatch point while it waits.
constexpr int kProgressEveryMs = 10;

// One range's count and where the text stands after it, set before `done`.
struct RangeCount {
  std::uint64_t count = 0;
  LineCarry after;
  std::uint64_t got = 0;  // bytes counted: fewer than the range's when the file shrank
  int error = 0;          // errno of a failed read
  RangeWay way;           // how it was counted, and what it cost
  std::atomic<bool> done{false};
};

// What the workers and the calling process share across the fork.
struct Shared {
  std::atomic<std::size_t> next{0};                // the next range to take
  std::atomic<std::size_t> last{~std::size_t{0}};  // no range after it is needed
  std::atomic<std::size_t> from{0}, upTo{0};       // the calling process waits for these
};

class Workers {
 public:
  Workers(int fd, std::uint64_t size, const CountPlan& plan)
      : fd_(fd),
        size_(size),
        range_(std::max<std::size_t>(plan.range, 1)),
        block_(std::max<std::size_t>(plan.rangeBlock, 1)),
        ranges_((size + range_ - 1) / range_),
        bytes_(sizeof(Shared) + ranges_ * sizeof(RangeCount)) {
    const auto workers = std::min<std::uint64_t>(CountWorkers(plan), ranges_);
    void* mem = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    const PageBuffer buf = PageAlignedBuffer(block_);
    if (mem == MAP_FAILED || !buf || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
      if (mem != MAP_FAILED) ::munmap(mem, bytes_);
      return;  // no workers: the caller counts alone
    }
    shared_ = new (mem) Shared;
    results_ = reinterpret_cast<RangeCount*>(static_cast<char*>(mem) + sizeof(Shared));
    for (std::size_t i = 0; i < ranges_; ++i) new (&results_[i]) RangeCount;
    FastCountKernelName();  // the kernel is chosen before the workers start
    const pid_t parent = ::getpid();
    // The workers start with the signals held off: they go to the caller.
    const SignalsHeldOff held;
    for (std::uint64_t i = 0; i < workers; ++i) {
      const pid_t pid = ::fork();
      if (pid < 0) break;  // fewer workers than asked for: those that started do the work
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == parent) Work(buf.get());
        ::_exit(0);
      }
      pids_.push_back(pid);
    }
  }
  ~Workers() {
    // A worker still counting (the text ended, the caller was stopped) ends.
    for (const pid_t pid : pids_)
      if (pid > 0) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_)
      while (pid > 0 && ::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    if (shared_ != nullptr) {
      ::close(wake_[0]);
      ::close(wake_[1]);
      ::munmap(shared_, bytes_);
    }
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  bool started() const { return !pids_.empty(); }
  // A worker ended before its work (killed): its range will not be done.
  bool lost() const { return lost_; }
  std::size_t workers() const { return pids_.size(); }
  std::size_t ranges() const { return ranges_; }
  std::uint64_t RangeSize(std::size_t i) const { return std::min<std::uint64_t>(range_, size_ - i * range_); }
  const RangeCount& Result(std::size_t i) const { return results_[i]; }

  // Waits at most a dispatch point's time until ranges from..upTo-1 are
  // done; how many from the first on are.
  std::size_t WaitUntil(std::size_t from, std::size_t upTo) {
    shared_->from = from;
    shared_->upTo = upTo;
    if (DoneFrom(from) < upTo) {
      pollfd p{wake_[0], POLLIN, 0};
      if (::poll(&p, 1, kProgressEveryMs) == 0) Reap();
      char drain[256];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    return DoneFrom(from);
  }

 private:
  void Reap() {
    for (pid_t& pid : pids_) {
      int status = 0;
      if (pid <= 0 || ::waitpid(pid, &status, WNOHANG) != pid) continue;
      pid = 0;
      lost_ = lost_ || !WIFEXITED(status);
    }
  }

  std::size_t DoneFrom(std::size_t i) const {
    while (i < ranges_ && results_[i].done) ++i;
    return i;
  }

  // A worker's whole life.
  void Work(std::uint8_t* buf) {
    for (;;) {
      const std::size_t i = shared_->next.fetch_add(1);
      if (i >= ranges_) return;
      RangeCount& r = results_[i];
      if (i <= shared_->last) Count(i, buf, r);
      if (r.error != 0 || r.got < RangeSize(i) || r.after.ended) {
        std::size_t end = shared_->last;
        while (i < end && !shared_->last.compare_exchange_weak(end, i)) {
        }
      }
      r.done = true;
      // The calling process wakes for what it waits for, not for every range.
      const std::size_t upTo = shared_->upTo;
      if (DoneFrom(shared_->from) >= upTo && ::write(wake_[1], "", 1) < 0) {
        // A full pipe has woken it already.
      }
    }
  }

  void Count(std::size_t i, std::uint8_t* buf, RangeCount& r) {
    const std::uint64_t start = i * range_;
    CountState state;
    if (start > 0) {
      // The bytes before the range: where it begins.
      std::uint8_t before[2] = {0, 0};
      const std::size_t back = start >= 2 ? 2 : 1;
      if (ReadAt(fd_, before + 2 - back, back, start - back, r.error) < back) return;
      state.carry.where = LineCarry::After(before[0], before[1]);
    }
    // Ranges are taken in order: those before it were done by all the workers.
    bool mapped = RangeMapped(i, 32, [this](std::size_t j) {
      const RangeCount& done = results_[j];
      return done.done && done.error == 0 ? done.way : RangeWay{};
    });
    const auto began = std::chrono::steady_clock::now();
    const auto size = static_cast<std::size_t>(RangeSize(i));
    r.got = CountWindow(fd_, start, size, mapped, buf, block_, state, {}, r.error);
    // A range that cannot be mapped is read.
    if (mapped && r.got == 0 && r.error == 0 && !state.carry.ended) {
      mapped = false;
      r.got = CountWindow(fd_, start, size, false, buf, block_, state, {}, r.error);
    }
    r.way = RangeWay::Since(mapped, began, size);
    r.count = state.count;
    r.after = state.carry;
  }

  int fd_;
  std::uint64_t size_;
  std::size_t range_, block_;
  std::size_t ranges_;
  std::size_t bytes_;
  Shared* shared_ = nullptr;
  RangeCount* results_ = nullptr;
  int wake_[2] = {-1, -1};
  std::vector<pid_t> pids_;  // 0 once reaped
  bool lost_ = false;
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
  if (!workers.started()) return 0;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < workers.ranges();) {
    // Woken when the range a worker count ahead is done (or for a dispatch
    // point), this process adds up the ranges done by then, one at a time.
    const std::size_t done = workers.WaitUntil(i, std::min(workers.ranges(), i + workers.workers()));
    // What a lost worker left is read by the caller.
    if (done == i && workers.lost()) return offset;
    if (done == i && progress) progress(state.count);
    for (; i < done; ++i) {
      const RangeCount& r = workers.Result(i);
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
