// What the program sends to the terminal: queued by Write and sent without
// blocking, so that a terminal that is slow to read never holds the program
// in write().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

class OutputQueue {
 public:
  // `fd` is non-blocking while the program has the terminal.
  explicit OutputQueue(int fd) : fd_(fd) {}

  // Queues `bytes`; once the terminal is gone, nothing is queued any more.
  void Write(std::string_view bytes) {
    if (!gone_) buf_.append(bytes);
  }
  // Passes on what the terminal takes now; true when nothing is left.
  bool Send();
  // Waits in poll() until all is sent: a signal that ends the program ends
  // the wait by throwing ProgramEnd (the rest stays queued); others are
  // left noted for the backend.
  void Flush();
  // Waits at most `ms` for the terminal to take what is queued, then drops
  // the rest: for giving the terminal back, when nothing may hold the
  // program any more.
  void FlushWithin(int ms);
  bool empty() const { return buf_.empty(); }

 private:
  int fd_;
  bool gone_ = false;     // the terminal is gone: nothing more can be shown
  std::size_t sent_ = 0;  // how much of buf_ has gone out
  std::string buf_;
};

}  // namespace tav
