/*
 * Drives the program's form through tmux and checks the pane, the terminal and the directory once
 * it has ended. A test waits for the form, sends keys, and reads captures only after they have
 * stopped changing, because the program repaints on its own time. Expected text starts out as
 * CP437, one byte a cell, and is turned into UTF-8 just before it is typed or compared. After the
 * end, the checks of the closing screen cut it out of the pane's text at its title line. Pane rows
 * and columns count from 1.
 */
#include "form_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kAnsiBlue = 4;
constexpr std::size_t kWindow = 57;  // the directory window: columns 23 to 79

// The characters of `row` from `col` on, `count` cells.
std::string Cells(const Capture& cap, int row, int col, int count) {
  std::string s;
  for (int c = col; c < col + count; ++c) s += cap.at(row, c).ch;
  return s;
}

}  // namespace

const std::string kOldConfig =
    "\xA9\xC0\xC4\xC8\xCE\r\n"
    "C:\\BW\\TAGS\\TAGLINES.BW\r\n"
    "C:\\BW\\TAGS\\TAV.TXT\r\n"
    "C:\\BW\\WORK\r\n"
    " 250 \r\n";

std::string Utf8(const std::string& cp437) {
  std::string s;
  for (char c : cp437) {
    // The cast matters where plain char is signed: byte 0x82 would then be -126 and never equal
    // 130.
    s += static_cast<unsigned char>(c) == kCp437EAcute ? std::string("é") : std::string(1, c);
  }
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

std::string SavedConfig(const std::string& prefix, std::uint64_t count) {
  return "\xA9\xC0\xC6\xC8\xCB\r\n" + prefix + "\\TAGLINES.MR\r\n" + prefix + "\\TAV.TXT\r\n\r\n " +
         std::to_string(count) + " \r\n";
}

// The first poll can never succeed, as it has no earlier capture to compare with. A dead pane or
// `abandon` also makes the condition true, to stop the waiting early; `gone` then turns that into
// a false result.
bool WaitForSettled(const Tmux& t, const std::function<bool(const Capture&)>& ready, Capture* last,
                    std::chrono::milliseconds timeout, const std::function<bool()>& abandon) {
  Capture previous;
  bool havePrevious = false;
  bool gone = false;
  const bool settled = Tmux::WaitUntil(
      [&] {
        std::this_thread::sleep_for(30ms);
        Capture cap = t.Screen();
        const bool same = havePrevious && cap.rows == previous.rows;
        previous = cap;
        havePrevious = true;
        // Stored on each poll, so that a caller can print the screen even after a timeout.
        if (last) *last = cap;
        gone = t.Format("#{pane_dead}") == "1" || abandon();
        return gone || (same && ready(cap));
      },
      timeout);
  return settled && !gone;
}

bool WaitForForm(ProgramRun& run) {
  Capture cap;
  const bool shown = WaitForSettled(
      run.tmux(),
      [](const Capture& c) {
        // The footer is on the form's last row, the reader's file (row 22
        // of the form) three rows above it (two where row 24 is left out),
        // wherever the terminal shows them.
        for (int row = 4; row <= static_cast<int>(c.rows.size()); ++row) {
          // The search starts at row 4 so that row - 3 is at least 1. The first row with the
          // footer decides.
          if (c.RowText(row).find("ESC  Quit and lose changes") == std::string::npos) continue;
          return c.RowText(row - 3).find("TAGLINES.MR") != std::string::npos ||
                 c.RowText(row - 2).find("TAGLINES.MR") != std::string::npos;
        }
        return false;
      },
      &cap, 10s, [&] { return !run.SetUpFailure().empty(); });
  EXPECT_EQ(run.SetUpFailure(), "") << "the set-up before the program failed";
  EXPECT_TRUE(shown) << "the form did not appear:\n" << cap.Text();
  return shown && run.SetUpFailure().empty();
}

void OpenSignatureDir(const Tmux& t) {
  std::string keys;
  // One Down for each field above the target, so the focus must still be on the first field.
  for (int row = kFirstFieldRow; row < kSignatureDirRow; row += kRowStep) keys += "Down ";
  t.Keys(keys + "Enter");
}

bool SignatureDirShows(const Capture& cap, const std::string& shown, bool typing) {
  std::string want = Utf8(shown);
  // The padding counts the CP437 bytes, not the UTF-8 ones: "CAF\x82" fills 4 cells and gets 53
  // blanks, though `want` is then 58 bytes long. The min keeps the subtraction from wrapping below
  // zero for longer text.
  want.append(kWindow - std::min(shown.size(), kWindow), ' ');
  return Cells(cap, kSignatureDirRow, kValueCol, static_cast<int>(kWindow)) == want &&
         (cap.at(kSignatureDirRow, kValueCol).bg == kAnsiBlue) == typing;
}

Capture EnterSignatureDir(const Tmux& t, const std::string& dir) {
  OpenSignatureDir(t);
  t.Literal(Utf8(dir));
  t.Keys("Enter");
  Capture cap;
  // Cut before the conversion to UTF-8, while a byte is still a cell.
  const std::string first = UpperCased(dir.substr(0, kWindow));
  EXPECT_TRUE(WaitForSettled(
      t, [&](const Capture& c) { return SignatureDirShows(c, first, false); }, &cap))
      << "the signature directory was not taken:\n"
      << cap.Text();
  return cap;
}

// The reader's own file, TAGLINES.MR, stands from column 44 behind its blank.
bool TaglineFileBlinks(const Capture& cap) {
  const int col = formtable::kTaglineFileOptions[taglinefile::kReader - 1].col + 1;
  return cap.at(kTaglineFileRow, col).ch == "T" && cap.at(kTaglineFileRow, col).blink;
}

const std::string kWarningText = "    WARNING: The tagline file you specified was not found.  Press a key...";

bool ShowsWarning(const Capture& cap) { return cap.RowText(8).find(kWarningText) != std::string::npos; }

bool SaveWithAltX(ProgramRun& run, Capture* warning, const std::string& altX) {
  if (altX.empty()) {
    run.tmux().Keys("M-x");
  } else {
    run.tmux().Hex(altX);
  }
  Capture cap;
  bool warned = false;
  // Ends on whichever comes first, the program's end or the warning. The result can be ignored,
  // since WaitForEnd below reports a program that did neither.
  Tmux::WaitUntil([&] {
    if (run.Ended()) return true;
    cap = run.tmux().Screen();
    warned = ShowsWarning(cap);
    return warned;
  });
  if (warned) {
    // Kept before Enter is sent, as the key lets the program go on and end.
    if (warning) *warning = cap;
    run.tmux().Keys("Enter");
  }
  const bool ended = run.WaitForEnd();
  EXPECT_TRUE(ended) << "the program did not end:\n" << run.tmux().Text();
  return ended;
}

std::vector<std::string> FinalScreen(const Tmux& t, int* firstRow) {
  const std::vector<std::string> lines = Lines(t.Text());
  const auto top = std::find(lines.begin(), lines.end(), "TavCfg 3.0");
  // With the title at index 2 this gives row 3. Without a title it is one past the last line, and
  // the returned screen is empty.
  if (firstRow) *firstRow = static_cast<int>(top - lines.begin()) + 1;
  std::vector<std::string> screen(top, lines.end());
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  return screen;
}

void ExpectNotSaved(const Tmux& t, const std::string& row5) {
  int first = 0;
  const std::vector<std::string> screen = FinalScreen(t, &first);
  ASSERT_EQ(screen.size(), 5u) << t.Text();
  EXPECT_EQ(screen[4], row5) << t.Text();
  const Capture cap = t.Screen();
  // "Configuration " takes 14 columns, so "not" starts in column 15. The fifth line of the screen
  // is pane row first + 4.
  EXPECT_EQ(cap.at(first + 4, 15).ch, "n");
  EXPECT_TRUE(cap.at(first + 4, 15).blink) << "\"not \" blinks";
  EXPECT_FALSE(cap.at(first + 4, 1).blink);
}

void ExpectSaved(const Tmux& t) {
  const std::vector<std::string> screen = FinalScreen(t);
  ASSERT_EQ(screen.size(), 5u) << t.Text();
  EXPECT_EQ(screen[4], "Your configuration has been saved.");
}

void ExpectTerminalRestored(ProgramRun& run) {
  // Two empty readings would compare equal below and prove nothing.
  EXPECT_FALSE(run.SttyBefore().empty());
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore()) << "stty modes restored";
  EXPECT_EQ(run.tmux().Format(kPaneModes), kPaneModesRestored)
      << "normal screen, no mouse reporting, cursor shown, keypad reset";
  const std::string text = run.tmux().Text();
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find("[<"), std::string::npos) << "no mouse report leaked into the shell";
  EXPECT_EQ(text.find("[?"), std::string::npos) << "no answer of the terminal leaked into the shell";
}

void ExpectNoTemporaryFile(const ProgramRun& run) {
  for (const std::string& name : Lines(run.ListingAfter()))
    EXPECT_NE(name.rfind("TAV.CFG.", 0), 0u) << "left behind: " << name;
}

}  // namespace tav::e2e
