/*
 * Pushes queued bytes to a non-blocking descriptor. Send goes on until the terminal takes no more;
 * Flush and FlushWithin repeat it and sleep in poll between tries, the first without a time limit,
 * the second up to a deadline. Once a write fails for good the queue is emptied and Send returns
 * true, which ends both loops.
 */
#include "terminal/output_queue.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/errors.h"
#include "terminal/terminal_signals.h"

namespace tav {

bool OutputQueue::Send() {
  while (sent_ < buf_.size()) {
    const ssize_t n = write(fd_, buf_.data() + sent_, buf_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The terminal is not taking more now: keep the rest, start to end.
      buf_.erase(0, sent_);
      // With 10 bytes queued and 4 taken, 6 stay and the next Send starts at 0.
      sent_ = 0;
      return false;
    } else {
      gone_ = true;
      break;
    }
  }
  buf_.clear();
  sent_ = 0;
  return true;
}

void OutputQueue::Flush() {
  while (!Send()) {
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {termsig::WakeFd(), POLLIN, 0}};
    const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
    if (n > 0 && (fds[1].revents & POLLIN)) {
      termsig::DrainWake();  // the notes stay for the backend
      if (const int sig = termsig::EndSignal()) throw ProgramEnd{128 + sig, false};
    }
  }
}

void OutputQueue::FlushWithin(int ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!Send()) {
    // Rounded up: with 0.4 ms left, rounding down would give 0 and drop the rest early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, POLLOUT, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30))) == 0) {
      buf_.clear();
      sent_ = 0;
      break;
    }
  }
}

}  // namespace tav
