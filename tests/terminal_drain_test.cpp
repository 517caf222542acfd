// What the program reads on its way out: mouse reports dropped up to the
// terminal's answer to the device attributes request, and no further.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "terminal/terminal_input_drain.h"

namespace tav {
namespace {

using namespace std::chrono_literals;

TEST(TerminalDrain, TheAnswerIsFoundInPiecesAndNotInMouseReports) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool answered;
  };
  const Case cases[] = {
      {"the answer alone", {"\x1b[?1;2c"}, true},
      {"behind SGR reports", {"\x1b[<35;10;5M\x1b[<0;3;4m", "\x1b[?62;22c"}, true},
      {"split in every place", {"\x1b", "[", "?", "6", "c"}, true},
      {"behind older reports", {"\x1b[M#!!\x1b[Mc?c", "\x1b[?6c"}, true},
      {"older reports with c and ? only", {"\x1b[Mc?c\x1b[M?cc"}, false},
      {"SGR reports only", {"\x1b[<35;10;5M\x1b[<0;3;4m"}, false},
      {"a key sequence ending in c", {"\x1b[1;5c"}, false},
      {"an answer cut by another sequence", {"\x1b[?1;\x1b[A2c"}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    DeviceAnswerScanner scanner;
    bool done = false;
    for (const std::string& p : c.pieces) done = scanner.Feed(p);
    EXPECT_EQ(done, c.answered) << c.name;
  }
}

// A pipe stands in for the terminal's input.
TEST(TerminalDrain, ReadsUpToTheAnswerAndGivesUpOnSilenceOrAnEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> sent;  // written 20 ms apart
    bool closeAfter;
    bool answered;
  };
  const Case cases[] = {
      {"reports, then the answer later", {"\x1b[<35;1;1M", "\x1b[<35;2;1M", "\x1b[?1;2c"}, false, true},
      {"no answer", {"\x1b[<35;1;1M"}, false, false},
      {"the terminal goes away", {"\x1b[<35;1;1M"}, true, false},
  };
  for (const Case& c : cases) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::thread writer([&] {
      for (const std::string& s : c.sent) {
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(write(p[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
      }
      if (c.closeAfter) close(p[1]);
    });
    EXPECT_EQ(DrainUntilDeviceAnswer(p[0], c.answered ? 10000ms : 300ms), c.answered) << c.name;
    writer.join();
    close(p[0]);
    if (!c.closeAfter) close(p[1]);
  }
}

}  // namespace
}  // namespace tav
