// The input that is left to read when the terminal is given back.
#include "terminal/terminal_input_drain.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tav {

// Reads and discards terminal input until enough device attributes answers have gone by.
// LeaveDrainWait sets how many and how long, DrainUntilDeviceAnswers polls and reads, and the
// scanner keeps its state between reads, so an answer split across two of them still counts.
int DeviceAnswerScanner::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    // Checked before the state, so a sequence cut short by a new ESC does not hide the answer that
    // follows.
    if (c == '\x1b') {
      state_ = kEsc;
    } else if (state_ == kEsc) {
      state_ = c == '[' ? kCsi : kNone;
    } else if (state_ == kCsi) {
      state_ = c == '?' ? kPrivate : kNone;
    } else if (state_ == kPrivate) {
      if (c == 'c') {
        ++answers_;
        state_ = kNone;
      } else if ((c < '0' || c > '9') && c != ';') {
        state_ = kNone;
      }
    }
  }
  return answers_;
}

DrainWait LeaveDrainWait(bool startAnswered, bool everAnswered, int escWaitMs) {
  DrainWait wait;
  wait.answers = startAnswered ? 1 : 2;
  wait.answered = kDeviceAnswerLimit;
  wait.unanswered = everAnswered ? kDeviceAnswerLimit : std::chrono::milliseconds(escWaitMs);
  return wait;
}

bool DrainUntilDeviceAnswers(int fd, const DrainWait& wait, std::string_view alreadyRead,
                             const std::function<bool()>& stillOurs) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  DeviceAnswerScanner scanner;
  int answers = scanner.Feed(alreadyRead);
  char buf[512];
  while (answers < wait.answers) {
    // Both limits run from the same start, so steady mouse reports cannot prolong the wait: with
    // limits of 200 and 500 ms, a first answer at 150 ms moves the deadline to 500, not 650.
    const auto deadline = start + (answers > 0 ? wait.answered : wait.unanswered);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || (stillOurs && !stillOurs())) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (stillOurs && !stillOurs())) return false;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    // Feed returns the running total, hence assigned, not added.
    answers = scanner.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  return true;
}

}  // namespace tav
