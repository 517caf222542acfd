// Counting a large file on worker threads. The file is cut into ranges; each
// worker takes the next range, reads it with pread() in small blocks into a
// buffer of its own and counts it. Where a range begins (inside a line, at a
// line start, after a CR) stands in the two bytes before it, which its first
// read takes too. The calling thread adds the ranges up in order, so the
// first Ctrl-Z ends the text, calls the progress with the running total,
// and keeps the signals (the workers block them).
#include <signal.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "config/count_file.h"
#include "platform/blocking.h"
#include "platform/dosfs.h"

namespace tav {
namespace {

// How often the calling thread passes a dispatch point while it waits.
constexpr auto kProgressEvery = std::chrono::milliseconds(10);

// Reads up to `size` bytes at `offset` with pread(), short only at the end
// of the file or where a read fails (then `error` is its errno).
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

// One range's count, and where the text stands after it.
struct RangeCount {
  std::uint64_t count = 0;
  LineCarry after;
  std::uint64_t got = 0;  // bytes read: fewer than the range's when the file shrank
  int error = 0;          // errno of a failed read
  bool done = false;
};

class Workers {
 public:
  Workers(int fd, std::uint64_t size, const CountPlan& plan)
      : fd_(fd),
        size_(size),
        range_(std::max<std::size_t>(plan.range, 1)),
        block_(std::max<std::size_t>(plan.rangeBlock, 1)),
        ranges_((size + range_ - 1) / range_) {
    const auto threads = static_cast<unsigned>(std::max<std::uint64_t>(
        1, std::min<std::uint64_t>(CountWorkers(plan), ranges_.size())));
    // The workers start with every signal blocked: they go to this thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for (the system has no more to give):
      // those that started do the work, and with none the caller does.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~Workers() { Stop(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  bool started() const { return !threads_.empty(); }
  std::size_t ranges() const { return ranges_.size(); }
  std::uint64_t RangeStart(std::size_t i) const { return i * range_; }
  std::uint64_t RangeSize(std::size_t i) const { return std::min<std::uint64_t>(range_, size_ - i * range_); }

  // Waits at most `wait` until the first `upTo` ranges are done; how many
  // from the first on are. Those are not written again and can be read.
  std::size_t WaitUntil(std::size_t upTo, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    awaited_ = upTo;
    cv_.wait_for(lock, wait, [&] { return doneInOrder_ >= upTo; });
    return doneInOrder_;
  }
  const RangeCount& Result(std::size_t i) const { return ranges_[i]; }
  std::size_t threads() const { return threads_.size(); }

 private:
  void Stop() {
    stop_ = true;
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

  void Work() {
    const PageBuffer buf = PageAlignedBuffer(block_ + 2);
    for (;;) {
      const std::size_t i = next_.fetch_add(1);
      if (i >= ranges_.size() || stop_) return;
      RangeCount r;
      if (i <= last_.load()) {
        if (!buf) r.error = ENOMEM;
        else Count(i, buf.get(), r);
      }
      bool wake = false;  // the calling thread wakes for what it waits for, not for every range
      {
        std::lock_guard lock(mutex_);
        // No range after this one is needed where the text ended in it.
        if (r.error != 0 || r.got < RangeSize(i) || r.after.ended) last_ = std::min(last_.load(), i);
        r.done = true;
        ranges_[i] = r;
        while (doneInOrder_ < ranges_.size() && ranges_[doneInOrder_].done) ++doneInOrder_;
        wake = doneInOrder_ >= awaited_;
      }
      if (wake) cv_.notify_one();
    }
  }

  void Count(std::size_t i, std::uint8_t* buf, RangeCount& r) {
    const std::uint64_t start = RangeStart(i), size = RangeSize(i);
    // The bytes before the range, read with its first block.
    const auto back = static_cast<std::size_t>(std::min<std::uint64_t>(start, 2));
    while (r.got < size && !stop_) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block_, size - r.got));
      const std::size_t lead = r.got == 0 ? back : 0;
      const std::size_t got = ReadAt(fd_, buf, lead + want, start + r.got - lead, r.error);
      if (got < lead) break;
      if (lead > 0) {
        const bool cr = buf[lead - 1] == 13, crLf = lead == 2 && buf[0] == 13 && buf[1] == 10;
        r.after.where = cr ? LineCarry::kAfterCr : crLf ? LineCarry::kLineStart : LineCarry::kInLine;
      }
      r.count += CountTaglinesFast(buf + lead, got - lead, r.after);
      r.got += got - lead;
      if (got < lead + want || r.after.ended) break;
    }
  }

  int fd_;
  std::uint64_t size_;
  std::size_t range_, block_;
  std::vector<RangeCount> ranges_;
  std::vector<std::thread> threads_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> last_{~std::size_t{0}};  // changed under mutex_
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t doneInOrder_ = 0, awaited_ = 0;  // under mutex_
};

}  // namespace

unsigned CountWorkers(const CountPlan& plan) {
  if (plan.threads != 0) return plan.threads;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::uint64_t CountThreaded(int fd, std::uint64_t size, CountState& state, const CountProgress& progress,
                            const CountPlan& plan) {
  // The workers' reads may wait on the disk; this thread then presents at
  // each progress call.
  BeforeBlockingCall();
  Workers workers(fd, size, plan);
  if (!workers.started()) return 0;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < workers.ranges();) {
    // Woken when the range a worker count ahead is done (or for a dispatch
    // point), this thread adds up the ranges done by then, one at a time.
    const std::size_t done = workers.WaitUntil(std::min(workers.ranges(), i + workers.threads()), kProgressEvery);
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
