// What the program reads on its way out: mouse reports dropped up to the
// terminal's answer to the device attributes request, and no further; and
// how long it waits for that answer, long only from a terminal that has
// shown that it answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "terminal/terminal_input_drain.h"

namespace tav {
namespace {

using namespace std::chrono_literals;

TEST(TerminalDrain, TheAnswersAreCountedInPiecesAndNotInMouseReports) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    int answers;
  };
  const Case cases[] = {
      {"the answer alone", {"\x1b[?1;2c"}, 1},
      {"behind SGR reports", {"\x1b[<35;10;5M\x1b[<0;3;4m", "\x1b[?62;22c"}, 1},
      {"split in every place", {"\x1b", "[", "?", "6", "c"}, 1},
      {"behind older reports", {"\x1b[M#!!\x1b[Mc?c", "\x1b[?6c"}, 1},
      {"two, with reports between", {"\x1b[?1;2c\x1b[<35;1;1M", "\x1b[<35;2;1M\x1b[?1;", "2c"}, 2},
      {"a long answer", {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, 1},
      {"older reports with c and ? only", {"\x1b[Mc?c\x1b[M?cc"}, 0},
      {"SGR reports only", {"\x1b[<35;10;5M\x1b[<0;3;4m"}, 0},
      {"a key sequence ending in c", {"\x1b[1;5c"}, 0},
      {"an answer cut by another sequence", {"\x1b[?1;\x1b[A2c"}, 0},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    DeviceAnswerScanner scanner;
    int answers = 0;
    for (const std::string& p : c.pieces) answers = scanner.Feed(p);
    EXPECT_EQ(answers, c.answers) << c.name;
  }
}

// A pipe stands in for the terminal's input. Where a case must give up
// before the terminal's bytes come, its limit is 0: it gives up at once,
// whatever the machine's speed; where it must wait, its limit is far longer
// than the pieces take.
TEST(TerminalDrain, ReadsUpToTheAnswersAndGivesUpOnSilenceOrAnEnd) {
  struct Case {
    const char* name;
    std::string alreadyRead;        // what the decoder held
    std::vector<std::string> sent;  // written 20 ms apart
    bool closeAfter;
    DrainWait wait;
    bool answered;
  };
  const DrainWait one{1, 10000ms, 10000ms}, two{2, 10000ms, 10000ms};
  const DrainWait silentOne{1, 300ms, 300ms}, silentTwo{2, 300ms, 300ms};
  const std::string answer = "\x1b[?1;2c", report = "\x1b[<35;1;1M";
  const Case cases[] = {
      {"reports, then the answer later", "", {report, report, answer}, false, one, true},
      {"no answer", "", {report}, false, silentOne, false},
      {"the terminal goes away", "", {report}, true, silentOne, false},
      {"the decoder held the answer's start", "\x1b[?1;", {"2c"}, false, one, true},
      // The answer to the request sent on taking the terminal, still on
      // its way, comes in front of the reports and is not the end.
      {"two wanted: both come", "", {answer, report, answer}, false, two, true},
      {"two wanted: the first is not the end", "", {answer, report}, false, silentTwo, false},
      // A terminal that has not answered may never answer: it is given up
      // after the short wait; once an answer has come the long one holds.
      {"no answer yet: the short wait", "", {answer}, false, {1, 0ms, 10000ms}, false},
      {"one answer came: the long wait", answer, {report, answer}, false, {2, 0ms, 10000ms}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::thread writer([&] {
      for (const std::string& s : c.sent) {
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(write(p[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
      }
      if (c.closeAfter) close(p[1]);
    });
    EXPECT_EQ(DrainUntilDeviceAnswers(p[0], c.wait, c.alreadyRead), c.answered);
    writer.join();
    close(p[0]);
    if (!c.closeAfter) close(p[1]);
  }
}

// The way out waits long only for a terminal that has answered; one that
// has not costs no more than the wait for a lone ESC.
TEST(TerminalDrain, TheWayOutWaitsLongOnlyForATerminalThatAnswers) {
  struct Case {
    const char* name;
    bool startAnswered, everAnswered;
    int escWaitMs;
    int answers;
    std::chrono::milliseconds unanswered;
  };
  const Case cases[] = {
      {"answered on taking the terminal", true, true, 200, 1, kDeviceAnswerLimit},
      {"never answered", false, false, 200, 2, 200ms},
      {"never answered, short ESC wait", false, false, 10, 2, 10ms},
      {"answered before a suspend, not yet since", false, true, 10, 2, kDeviceAnswerLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrainWait wait = LeaveDrainWait(c.startAnswered, c.everAnswered, c.escWaitMs);
    EXPECT_EQ(wait.answers, c.answers);
    EXPECT_EQ(wait.unanswered, c.unanswered);
    EXPECT_EQ(wait.answered, kDeviceAnswerLimit);
  }
}

}  // namespace
}  // namespace tav
