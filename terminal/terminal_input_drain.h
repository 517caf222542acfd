// Reading what the terminal still sends after its mouse reports were turned
// off, up to the answer to a request sent after that: every report made
// before the terminal took the request is in front of its answer. Whether
// the terminal answers at all is learnt from a request sent when the
// program takes the terminal, so that one that does not answer is waited
// for only briefly.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace tav {

// Asks the terminal for its primary device attributes; every terminal in use
// answers ESC [ ? ... c, after what it was sent before.
inline constexpr std::string_view kDeviceAttributesRequest = "\x1b[c";

// Counts the device attributes answers in the bytes read, which may come in
// pieces of any size. Mouse reports cannot hold one: ESC is no byte of
// their coordinates in either encoding.
class DeviceAnswerScanner {
 public:
  // The answers ended so far, in `bytes` or before.
  int Feed(std::string_view bytes);

 private:
  enum State { kNone, kEsc, kCsi, kPrivate };
  State state_ = kNone;
  int answers_ = 0;
};

// How long the way out reads for the answers it waits for.
struct DrainWait {
  int answers = 1;  // the answers that end the reading
  // The limit while no answer has come, and once one has: a terminal that
  // has answered will answer again.
  std::chrono::milliseconds unanswered{0};
  std::chrono::milliseconds answered{0};
};

// The wait on the way out, after the request sent there. `startAnswered`:
// the answer to the request sent when the program took the terminal has
// come (else it is still to come, in front of the other);
// `everAnswered`: the terminal has answered in this run; `escWaitMs`: the
// wait for a lone ESC, all that a terminal that may not answer costs.
DrainWait LeaveDrainWait(bool startAnswered, bool everAnswered, int escWaitMs);

// The longest a terminal that answers may take.
inline constexpr std::chrono::milliseconds kDeviceAnswerLimit{500};

// Reads and drops the input of `fd` until `wait.answers` device attributes
// answers have come (counted from `alreadyRead`, what the decoder holds of
// the input, on), the input ends, the wait's limit has passed, or
// `stillOurs`, asked before each wait and each read, says the input is no
// longer the program's; true when the answers came.
bool DrainUntilDeviceAnswers(int fd, const DrainWait& wait, std::string_view alreadyRead = {},
                             const std::function<bool()>& stillOurs = {});

}  // namespace tav
