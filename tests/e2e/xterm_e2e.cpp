// The program in a real xterm, as a new user meets it: xterm started with
// its own default resources and window size (80x24) on a private X server
// (Xvfb -displayfd), keys and clicks sent through the X server's XTEST
// extension (xdotool, without --window, so xterm takes them as typed).
// The screens are read from the program's own output as xterm received it:
// xterm's log (-l -lf) replayed into libvterm at 80x24. Once in a UTF-8
// locale, where xterm sends Alt-x as U+00F8, and once with LANG=C, where it
// sends the byte f8. Skipped with a message where Xvfb, xterm or xdotool
// is missing. Every test ends the xterm and the X server it started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_test.h"
#include "program_run.h"
#include "support/child_process.h"
#include "support/text.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

constexpr int kRows = 24, kCols = 80;

// Xvfb on a display number it picks itself (-displayfd).
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const bool started = server_.Start(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1024x768x24"}, {},
        fds[1]);
    ::close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (started && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  const std::string& display() const { return display_; }

 private:
  ChildProcess server_;
  std::string display_;
};

bool HaveX(std::string* why) {
  for (const char* tool : {"Xvfb", "xterm", "xdotool"}) {
    if (!HaveCommand(tool)) {
      *why = std::string(tool) + " is not installed (Debian: xvfb, xterm, xdotool)";
      return false;
    }
  }
  return true;
}

// The cells xterm shows, replayed from its log.
struct Screen24 {
  std::vector<std::u32string> rows;
  std::vector<std::vector<bool>> underline;
  std::string RowText(int row) const {  // UTF-8, row from 1
    std::string s;
    for (char32_t c : rows[static_cast<std::size_t>(row - 1)]) {
      if (c < 0x80) {
        s += static_cast<char>(c);
      } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return s;
  }
  std::string Text() const {
    std::string s;
    for (int r = 1; r <= kRows; ++r) s += RowText(r) + "\n";
    return s;
  }
};

Screen24 Replay(const std::string& bytes, bool utf8) {
  VTerm* vt = vterm_new(kRows, kCols);
  vterm_set_utf8(vt, utf8 ? 1 : 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  Screen24 s;
  for (int r = 0; r < kRows; ++r) {
    std::u32string row;
    for (int c = 0; c < kCols; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      row += cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    }
    s.rows.push_back(row);
  }
  vterm_free(vt);
  return s;
}

// One xterm on its own X server, running the program in a scratch directory:
// by itself, or (`inTmux`) in a tmux with its default configuration, whose
// status line takes the window's last row and leaves the program 80x23.
class XtermRun {
 public:
  explicit XtermRun(const std::string& lang, bool inTmux = false)
      : dir_("tavcfg-xterm"), utf8_(lang != "C"), inTmux_(inTmux) {
    std::filesystem::create_directories(dir_.path / "home");
    std::filesystem::create_directories(dir_.path / "work");
    if (x_.display().empty()) return;
    std::string script = "cd " + Quote(Work().string()) + " && " + Quote(TAVCFG_BIN) + "; echo $? > " +
                         Quote(File("status").string());
    if (inTmux)
      script = "exec tmux -S " + Quote(File("tmux").string()) + " -f /dev/null new-session " + Quote(script);
    // Only the program's locale, and no resources but xterm's own: a home
    // of its own (no .Xresources, .Xdefaults) and no resource paths.
    started_ = xterm_.Start({"xterm", "-l", "-lf", File("xterm.log").string(), "-e", "sh", "-c", script},
                            {"DISPLAY=" + x_.display(), "LANG=" + lang, "LC_ALL", "LC_CTYPE", "LANGUAGE",
                             "XENVIRONMENT", "XAPPLRESDIR", "XUSERFILESEARCHPATH", "XFILESEARCHPATH", "TERM",
                             "HOME=" + (dir_.path / "home").string(), "TMUX", "STY"});
  }
  ~XtermRun() {
    // The tmux server (and the program in it) would outlive its client.
    if (inTmux_) RunCommand("tmux -S " + Quote(File("tmux").string()) + " kill-server 2>/dev/null");
    xterm_.End();  // before the X server goes
  }
  bool started() const { return started_; }
  std::filesystem::path File(const std::string& name) const { return dir_.path / name; }
  std::filesystem::path Work() const { return dir_.path / "work"; }

  Screen24 Screen() const { return Replay(ReadBytes(File("xterm.log")).value_or(""), utf8_); }
  // Polls the screen until `done` holds; false on timeout.
  bool WaitFor(const std::function<bool(const Screen24&)>& done, Screen24* last = nullptr) const {
    Screen24 s;
    const bool ok = Tmux::WaitUntil(
        [&] {
          s = Screen();
          return done(s);
        },
        20s);
    if (last) *last = s;
    return ok;
  }
  bool Ended() const { return std::filesystem::exists(File("status")); }

  std::string Xdotool(const std::string& args) const {
    return RunCommand("DISPLAY=" + x_.display() + " xdotool " + args + " 2>&1");
  }
  // The window's cell size, from its geometry: 80x24 cells and xterm's
  // internal border of 2 pixels.
  bool Geometry() {
    const std::string out = Xdotool("search --sync --onlyvisible --class xterm getwindowgeometry --shell");
    const auto value = [&](const std::string& key) {
      const auto at = out.find(key + "=");
      return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size() + 1);
    };
    width_ = value("WIDTH");
    height_ = value("HEIGHT");
    return width_ > 4 && height_ > 4 && (width_ - 4) % kCols == 0 && (height_ - 4) % kRows == 0;
  }
  std::string GeometryText() const { return std::to_string(width_) + "x" + std::to_string(height_); }
  // A left click on a cell (from 1) through XTEST.
  void Click(int row, int col) const {
    const int cw = (width_ - 4) / kCols, ch = (height_ - 4) / kRows;
    Xdotool("mousemove " + std::to_string(2 + (col - 1) * cw + cw / 2) + " " +
            std::to_string(2 + (row - 1) * ch + ch / 2) + " click 1");
  }
  void Key(const std::string& keys) const { Xdotool("key --delay 40 " + keys); }
  void Type(const std::string& text) const { Xdotool("type --delay 40 " + Quote(text)); }

 private:
  TempDir dir_;
  bool utf8_;
  bool inTmux_;
  XServer x_;
  ChildProcess xterm_;
  bool started_ = false;
  int width_ = 0, height_ = 0;
};

bool ShowsForm(const Screen24& s) {
  return s.RowText(24).find("ESC  Quit and lose changes") != std::string::npos &&
         s.RowText(22).find("TAGLINES.MR") != std::string::npos &&
         s.RowText(3).find("TavCfg 3.0") != std::string::npos;
}

using test::Trimmed;

class InXterm : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string why;
    if (!HaveX(&why)) {
      NoteSkipped();
      GTEST_SKIP() << why;
    }
    run_ = std::make_unique<XtermRun>(GetParam());
    ASSERT_TRUE(run_->started()) << "Xvfb or xterm did not start";
    Screen24 s;
    ASSERT_TRUE(run_->WaitFor(ShowsForm, &s)) << "the form did not appear at 80x24:\n" << s.Text();
    ASSERT_TRUE(run_->Geometry()) << "not an 80x24 window: " << run_->GeometryText();
  }
  std::unique_ptr<XtermRun> run_;
};

// The form at 80x24: rows 1 to 23 and the footer as the golden screen has
// them. Without UTF-8 the lines come from the line-drawing set and look the
// same; the shadow's half blocks are reverse-video blanks, so the rows that
// hold them are left out.
TEST_P(InXterm, TheFormShowsAt80x24) {
  const Screen24 s = run_->Screen();
  const bool utf8 = std::string(GetParam()) != "C";
  std::ifstream golden(std::string(TAV_FIXTURES) + "/app/start_color.txt");
  std::vector<std::string> want;
  for (std::string line; std::getline(golden, line);) want.push_back(line);
  ASSERT_EQ(want.size(), 25u);
  auto compare = [&](int row, const std::string& line) {
    const bool blocks = line.find("\xe2\x96") != std::string::npos;  // U+2580..U+25BF
    if (!utf8 && blocks) return;
    EXPECT_EQ(Trimmed(s.RowText(row)), line) << "row " << row << "\n" << s.Text();
  };
  for (int row = 1; row <= 23; ++row) compare(row, want[row - 1]);
  compare(24, want[24]);
  if (!utf8) {
    EXPECT_EQ(s.RowText(2).substr(17, 3), "\xe2\x94\x8c") << "the box's corner by the line-drawing set";
  }
}

// Clicks on options and on a field, typed text, and Alt-X as xterm sends it.
TEST_P(InXterm, ClicksAndAltXSave) {
  run_->Click(10, 30);  // Offline reader: OLX
  EXPECT_TRUE(run_->WaitFor([](const Screen24& s) {
    return s.RowText(22).find("TAGLINES.OLX") != std::string::npos;
  })) << run_->Screen().Text();
  run_->Click(12, 45);  // Tagline style: Fidonet
  run_->Click(22, 25);  // Tagline file: TAGLINES.TAV
  run_->Click(18, 40);  // the Signature directory entry
  run_->Type("\\TAGS");
  run_->Key("Return");
  EXPECT_TRUE(run_->WaitFor([](const Screen24& s) {
    return s.RowText(18).find("\\TAGS") != std::string::npos;
  })) << run_->Screen().Text();
  run_->Key("alt+x");
  // TAGLINES.TAV is not in \TAGS: the save warns and waits for a key.
  Screen24 s;
  EXPECT_TRUE(
      run_->WaitFor([](const Screen24& w) { return w.RowText(8).find("WARNING:") != std::string::npos; }, &s))
      << "Alt-X did not save:\n"
      << s.Text();
  run_->Key("Return");
  ASSERT_TRUE(Tmux::WaitUntil([&] { return run_->Ended(); }, 20s)) << run_->Screen().Text();
  EXPECT_EQ(ReadBytes(run_->File("status")).value_or(""), "0\n");
  const auto saved = ReadBytes(run_->Work() / "TAV.CFG");
  ASSERT_TRUE(saved.has_value()) << "no TAV.CFG";
  // Colour, VGA/EGA, OLX, tearline Yes, Fidonet; the file and the directory.
  EXPECT_EQ(*saved, "\xA9\xC0\xC3\xC8\xCA\r\n\\TAGS\\TAGLINES.TAV\r\n\\TAGS\\TAV.TXT\r\n\r\n 0 \r\n");
}

// The footer is on the terminal's last row: a click on its ESC half there
// leaves without saving.
TEST_P(InXterm, ClickOnTheFooterOnRow24Quits) {
  run_->Click(24, 45);
  ASSERT_TRUE(Tmux::WaitUntil([&] { return run_->Ended(); }, 20s)) << run_->Screen().Text();
  EXPECT_EQ(ReadBytes(run_->File("status")).value_or(""), "0\n");
  EXPECT_FALSE(std::filesystem::exists(run_->Work() / "TAV.CFG"));
}

// In an xterm of its default 80x24 running tmux, whose status line takes a
// row: the program has 80x23, leaves out the form's rows 1 and 24, and the
// footer stands just above tmux's status line, where clicks reach it.
class InXtermTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!HaveX(&why) || !HaveCommand("tmux")) {
      NoteSkipped();
      GTEST_SKIP() << (why.empty() ? "tmux is not installed (Debian: tmux)" : why);
    }
    run_ = std::make_unique<XtermRun>("C.UTF-8", true);
    ASSERT_TRUE(run_->started()) << "Xvfb or xterm did not start";
    Screen24 s;
    ASSERT_TRUE(run_->WaitFor(
        [](const Screen24& w) {
          return w.RowText(23).find("ESC  Quit and lose changes") != std::string::npos &&
                 w.RowText(21).find("TAGLINES.MR") != std::string::npos;
        },
        &s))
        << "the form did not appear at 80x23:\n"
        << s.Text();
    ASSERT_TRUE(run_->Geometry()) << "not an 80x24 window: " << run_->GeometryText();
  }
  std::unique_ptr<XtermRun> run_;
};

TEST_F(InXtermTmux, TheFormShowsWithoutRows1And24AboveTheStatusLine) {
  const Screen24 s = run_->Screen();
  std::ifstream golden(std::string(TAV_FIXTURES) + "/app/start_color.txt");
  std::vector<std::string> want;
  for (std::string line; std::getline(golden, line);) want.push_back(line);
  ASSERT_EQ(want.size(), 25u);
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(Trimmed(s.RowText(row - 1)), want[row - 1]) << "form row " << row << "\n" << s.Text();
  }
  EXPECT_EQ(Trimmed(s.RowText(23)), want[24]) << "the footer\n" << s.Text();
  EXPECT_EQ(s.RowText(24).find("Quit"), std::string::npos) << "row 24 is tmux's status line\n" << s.Text();
}

TEST_F(InXtermTmux, ClicksLandOnTheRowsShown) {
  run_->Click(9, 30);  // the form's row 10, Offline reader: OLX
  EXPECT_TRUE(run_->WaitFor([](const Screen24& s) {
    return s.RowText(21).find("TAGLINES.OLX") != std::string::npos;
  })) << run_->Screen().Text();
  run_->Click(23, 45);  // the footer's ESC half
  ASSERT_TRUE(Tmux::WaitUntil([&] { return run_->Ended(); }, 20s)) << run_->Screen().Text();
  EXPECT_EQ(ReadBytes(run_->File("status")).value_or(""), "0\n");
  EXPECT_FALSE(std::filesystem::exists(run_->Work() / "TAV.CFG"));
}

INSTANTIATE_TEST_SUITE_P(Locales, InXterm, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& p) { return std::string(p.param) == "C" ? "LangC" : "Utf8"; });

}  // namespace
}  // namespace tav::e2e
