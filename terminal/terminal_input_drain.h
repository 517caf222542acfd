// Reading what the terminal still sends after its mouse reports were turned
// off, up to the answer to a request sent after that: every report made
// before the terminal took the request is in front of its answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace tav {

// Asks the terminal for its primary device attributes; every terminal in use
// answers ESC [ ? ... c, after what it was sent before.
inline constexpr std::string_view kDeviceAttributesRequest = "\x1b[c";

// Finds the end of the device attributes answer in the bytes read, which
// may come in pieces of any size. Mouse reports cannot hold it: ESC is no
// byte of their coordinates in either encoding.
class DeviceAnswerScanner {
 public:
  // True once the answer has ended in `bytes` or before.
  bool Feed(std::string_view bytes);

 private:
  enum State { kNone, kEsc, kCsi, kPrivate, kDone };
  State state_ = kNone;
};

// Reads and drops the input of `fd` until the device attributes answer has
// come, the input ends, `limit` has passed (a terminal that does not
// answer), or `stillOurs`, asked before each wait and each read, says the
// input is no longer the program's; true when the answer came.
bool DrainUntilDeviceAnswer(int fd, std::chrono::milliseconds limit,
                            const std::function<bool()>& stillOurs = {});

}  // namespace tav
