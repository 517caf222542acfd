// A terminal that stops reading (a stopped terminal emulator, a paused
// connection): the program runs under a pseudo-terminal opened here whose
// output is left unread while resizes make the program repaint again and
// again, until the terminal's buffer is full. SIGTERM must still end the
// program; and once the terminal reads again, what it gets must show the
// form exactly, without a byte of a frame lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_session.h"
#include "temp_dir.h"
#include "tmux_session.h"

#ifdef TAV_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using namespace std::chrono_literals;

constexpr int kRows = 25, kCols = 80;

// Starts the program and reads its start-up until the form is complete.
std::string StartAndReadForm(tav::pty::PtySession& s) {
  const std::string out = s.ReadUntilQuiet(300);
  EXPECT_NE(out.find("Offline reader:"), std::string::npos) << "no form: " << out.size() << " bytes";
  return out;
}

// Resizes the terminal back and forth without reading, until the terminal
// holds as much unread output as it takes and the program has more to send.
void FillTheTerminal(tav::pty::PtySession& s) {
  for (int i = 0; i < 120; ++i) {
    if (i % 2 == 0) {
      s.Resize(30, 100);
    } else {
      s.Resize(kRows, kCols);
    }
    std::this_thread::sleep_for(5ms);
  }
  s.Resize(kRows, kCols);
  std::this_thread::sleep_for(200ms);
}

TEST(StalledTerminal, SigtermEndsTheProgramWhileTheTerminalDoesNotRead) {
  tav::e2e::TempDir dir("tavcfg-stalled");
  tav::pty::PtySession s({TAVCFG_BIN}, kRows, kCols, dir.path.string());
  StartAndReadForm(s);
  FillTheTerminal(s);
  ASSERT_GE(s.Unread(), 4000) << "the terminal's buffer did not fill up";

  ASSERT_EQ(kill(s.pid(), SIGTERM), 0);
  const tav::pty::ExitReport end = s.WaitExitUnread(10000);
  ASSERT_TRUE(end.exited) << "the program did not end on SIGTERM while its output was not read";
  // It gives the terminal back and then ends by the signal itself, which a
  // shell reports as status 128 + 15.
  ASSERT_TRUE(WIFSIGNALED(end.status)) << "status " << end.status;
  EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
}

#ifdef TAV_HAVE_VTERM

// The start screen of the behaviour tests: its text rows and, per cell, the
// PC attribute.
struct Golden {
  std::vector<std::string> text;
  std::vector<std::vector<int>> attrs;
};

Golden ReadGolden() {
  Golden g;
  std::ifstream text(std::string(TAV_FIXTURES) + "/app/start_color.txt");
  for (std::string line; std::getline(text, line);) g.text.push_back(line);
  std::ifstream attrs(std::string(TAV_FIXTURES) + "/app/start_color.attr");
  std::map<char, int> legend;
  bool rows = false;
  for (std::string line; std::getline(attrs, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line == "rows:") {
      rows = true;
    } else if (!rows && line.size() > 4) {
      legend[line[0]] = std::stoi(line.substr(2, 2), nullptr, 16);
    } else if (rows) {
      std::vector<int> row;
      for (char c : line) row.push_back(legend.count(c) ? legend[c] : -1);
      g.attrs.push_back(row);
    }
  }
  return g;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The terminal's colour numbers back to the PC's (red 1, blue 4 -> blue 1, red 4).
constexpr int kTerminalToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TEST(StalledTerminal, ReadAgainTheTerminalShowsExactlyTheForm) {
  const Golden golden = ReadGolden();
  ASSERT_EQ(golden.text.size(), 25u);
  ASSERT_EQ(golden.attrs.size(), 25u);
  tav::e2e::TempDir dir("tavcfg-stalled");
  tav::pty::PtySession s({TAVCFG_BIN}, kRows, kCols, dir.path.string());
  std::string all = StartAndReadForm(s);
  FillTheTerminal(s);
  ASSERT_GE(s.Unread(), 4000) << "the terminal's buffer did not fill up";
  all += s.ReadUntilQuiet(500, 30000);

  VTerm* vt = vterm_new(kRows, kCols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, all.data(), all.size());
  for (int r = 0; r < kRows; ++r) {
    std::string row;
    for (int c = 0; c < kCols; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      AppendUtf8(row, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
      const int fg = VTERM_COLOR_IS_INDEXED(&cell.fg) ? tav::e2e::AsSixteen(cell.fg.indexed.idx) : -1;
      const int bg = VTERM_COLOR_IS_INDEXED(&cell.bg) ? tav::e2e::AsSixteen(cell.bg.indexed.idx) : -1;
      const int attr =
          fg < 0 || bg < 0 || bg > 7
              ? -1
              : (kTerminalToPc[fg & 7] | (fg & 8)) | (kTerminalToPc[bg] << 4) | (cell.attrs.blink ? 0x80 : 0);
      EXPECT_EQ(attr, golden.attrs[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
          << "attribute at row " << r + 1 << ", column " << c + 1;
    }
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, golden.text[static_cast<std::size_t>(r)]) << "row " << r + 1;
  }
  vterm_free(vt);
  s.Send("\x1b");
  EXPECT_TRUE(s.WaitExit(10000).exited);
}

#else

TEST(StalledTerminal, ReadAgainTheTerminalShowsExactlyTheForm) {
  GTEST_SKIP() << "libvterm is not installed (Debian: libvterm-dev): the replay cannot be judged";
}

#endif

}  // namespace
