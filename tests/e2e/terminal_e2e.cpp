// End-to-end tests of the terminal backend: the built programs run in tmux,
// typed into with send-keys, read back with capture-pane -e and tmux's view
// of the pane's terminal modes.
//
// Most screen checks look at the title box (single-line frame on rows 2-7,
// columns 18-61; bright white on blue in colour), "TavCfg 3.0" in yellow on
// blue at row 3, column 35, and the cyan ground; one compares the whole start
// screen with the golden screen of the behaviour tests.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_test.h"
#include "support/key_forms.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;

const std::string kTavcfg = TAVCFG_BIN;
const std::string kKeyecho = KEYECHO_BIN;

// ANSI colour numbers.
constexpr int kBlue = 4, kCyan = 6, kLightGrey = 7, kBrightWhite = 15, kYellow = 11;

std::string InTerm(const std::string& program, const std::string& term,
                   const std::string& locale = "C.UTF-8") {
  return "env LC_ALL=" + locale + " TERM=" + term + " " + Quote(program);
}

using E2E = TmuxTest;

// A scratch directory for files the pane's shell writes.
struct ShellFiles : TempDir {
  ShellFiles() : TempDir("tavcfg-e2e") {}
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  bool Has(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::file_size(File(name), ec) > 0 && !ec;
  }
};

// The frame of the title box is fully drawn (the box grows from its centre).
bool TitleBoxDrawn(const Capture& cap) {
  return cap.at(2, 18).ch == "┌" && cap.at(2, 61).ch == "┐" && cap.at(7, 18).ch == "└" &&
         cap.at(7, 61).ch == "┘";
}

// Checks the frame's characters and hands every frame cell to `colour`.
void ExpectTitleBoxFrame(const Capture& cap, const std::function<void(const TermCell&)>& colour) {
  EXPECT_TRUE(TitleBoxDrawn(cap)) << cap.Text();
  for (int col = 19; col <= 60; ++col) {
    EXPECT_EQ(cap.at(2, col).ch, "─") << "top, column " << col;
    EXPECT_EQ(cap.at(7, col).ch, "─") << "bottom, column " << col;
    colour(cap.at(2, col));
    colour(cap.at(7, col));
  }
  for (int row = 3; row <= 6; ++row) {
    EXPECT_EQ(cap.at(row, 18).ch, "│") << "left, row " << row;
    EXPECT_EQ(cap.at(row, 61).ch, "│") << "right, row " << row;
    colour(cap.at(row, 18));
    colour(cap.at(row, 61));
  }
  colour(cap.at(2, 18));
  colour(cap.at(7, 61));
}

Capture WaitForTitleBox(const Tmux& t) {
  Capture cap;
  const bool drawn = Tmux::WaitUntil([&] {
    cap = t.Screen();
    return TitleBoxDrawn(cap) && cap.Text().find("TavCfg 3.0") != std::string::npos;
  });
  EXPECT_TRUE(drawn) << "the title box did not appear:\n" << cap.Text();
  return cap;
}

// A test name for a terminal type.
std::string TermName(const ::testing::TestParamInfo<const char*>& param) {
  std::string n = param.param;
  for (char& c : n) {
    if (c == '-') c = '_';
  }
  return n;
}

// The title box is drawn and the screen has stopped changing.
Capture WaitForSettledScreen(const Tmux& t) {
  Capture cap = WaitForTitleBox(t);
  Tmux::WaitUntil([&] {
    std::this_thread::sleep_for(100ms);
    Capture again = t.Screen();
    const bool same = again.rows == cap.rows;
    cap = again;
    return same;
  });
  return cap;
}

// --- drawing

// How the PC's bright white, blue, yellow and cyan come out on a terminal.
struct ColourCase {
  const char* name;
  const char* term;
  std::string env;   // more of the environment
  std::string args;  // the program's options
  int white, blue, yellow, cyan;
};

class ColourTerminal : public E2E, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourTerminal, TitleBoxInBrightWhiteOnBlue) {
  const ColourCase& p = GetParam();
  Tmux t(std::string("colour-") + p.name);
  t.Start("env " + p.env + " " + InTerm(kTavcfg, p.term) + " " + p.args);
  WaitForTitleBox(t);
  const Capture cap = t.RawScreen();
  ExpectTitleBoxFrame(cap, [&p](const TermCell& c) {
    EXPECT_EQ(c.BrightFg(), p.white);
    EXPECT_EQ(c.bg, p.blue);
    EXPECT_FALSE(c.reverse);
  });
  const std::string title = "TavCfg 3.0";
  for (std::size_t i = 0; i < title.size(); ++i) {
    const TermCell& c = cap.at(3, 35 + static_cast<int>(i));
    EXPECT_EQ(c.ch, std::string(1, title[i]));
    if (title[i] != ' ') {
      EXPECT_EQ(c.BrightFg(), p.yellow);
    }
    EXPECT_EQ(c.bg, p.blue);
  }
  EXPECT_EQ(cap.at(1, 1).bg, p.cyan) << "the ground";
}

// Where the terminal can show chosen colours, the VGA palette's: in 256
// colours the cube's entries #FFFFFF, #0000AF, #FFFF5F and #00AFAF, in
// direct colour the values themselves. Else, or with --colors=terminal,
// the terminal's own: 16 colours (bright as 90-97), 8 (bright as bold).
const int kVgaBlue = TermCell::Direct(0, 0, 0xAA), kVgaCyan = TermCell::Direct(0, 0xAA, 0xAA);
const int kVgaWhite = TermCell::Direct(0xFF, 0xFF, 0xFF), kVgaYellow = TermCell::Direct(0xFF, 0xFF, 0x55);
INSTANTIATE_TEST_SUITE_P(
    Terms, ColourTerminal,
    ::testing::Values(ColourCase{"xterm_256color", "xterm-256color", "-u COLORTERM", "", 231, 19, 227, 37},
                      ColourCase{"tmux_256color", "tmux-256color", "-u COLORTERM", "", 231, 19, 227, 37},
                      ColourCase{"xterm", "xterm", "-u COLORTERM", "", kBrightWhite, kBlue, kYellow, kCyan},
                      ColourCase{"screen", "screen", "-u COLORTERM", "", kBrightWhite, kBlue, kYellow, kCyan},
                      ColourCase{"xterm_truecolor", "xterm", "COLORTERM=truecolor", "", kVgaWhite, kVgaBlue,
                                 kVgaYellow, kVgaCyan},
                      ColourCase{"xterm_256color_24bit", "xterm-256color", "COLORTERM=24bit", "", kVgaWhite,
                                 kVgaBlue, kVgaYellow, kVgaCyan},
                      ColourCase{"terminal_palette", "xterm-256color", "COLORTERM=truecolor",
                                 "--colors=terminal", kBrightWhite, kBlue, kYellow, kCyan}),
    [](const ::testing::TestParamInfo<ColourCase>& p) { return std::string(p.param.name); });

TEST_F(E2E, Vt100IsTheMonochromeAdapter) {
  Tmux t("vt100");
  t.Start(InTerm(kTavcfg, "vt100"));
  const Capture cap = WaitForTitleBox(t);
  ExpectTitleBoxFrame(cap, [](const TermCell& c) {
    EXPECT_EQ(c.fg, -1);
    EXPECT_EQ(c.bg, -1);
  });
  for (const auto& row : cap.rows) {
    for (const TermCell& c : row) {
      ASSERT_EQ(c.fg, -1) << "no colour is ever sent to a VT100";
      ASSERT_EQ(c.bg, -1);
    }
  }

  // The adapter test answers 0 there, -1 on a colour terminal.
  Tmux mono("vt100-adapter");
  mono.Start(InTerm(kKeyecho, "vt100"));
  EXPECT_TRUE(mono.WaitForText("keyecho color=0 mouse=0")) << mono.Text();
  Tmux colour("xterm-adapter");
  colour.Start(InTerm(kKeyecho, "xterm-256color"));
  EXPECT_TRUE(colour.WaitForText("keyecho color=-1 mouse=2")) << colour.Text();
}

class PlainLocale : public E2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlainLocale, LineDrawingWithoutUtf8) {
  Tmux t(std::string("plain-") + GetParam());
  t.Start(InTerm(kTavcfg, GetParam(), "C"));
  const Capture cap = WaitForTitleBox(t);
  ExpectTitleBoxFrame(cap, [](const TermCell&) {});
  EXPECT_EQ(cap.Text().find('?'), std::string::npos) << cap.Text();
}

INSTANTIATE_TEST_SUITE_P(Terms, PlainLocale, ::testing::Values("xterm-256color", "screen", "vt100"),
                         TermName);

// --- resizing

// The start screen as the terminal shows it is the golden start screen that
// the behaviour tests check on the headless console.
TEST_F(E2E, TheStartScreenIsTheGoldenScreen) {
  std::ifstream golden(std::string(TAV_FIXTURES) + "/app/start_color.txt");
  ASSERT_TRUE(golden) << "no golden screen";
  std::vector<std::string> want;
  for (std::string line; std::getline(golden, line);) want.push_back(line);
  ASSERT_EQ(want.size(), 25u);
  Tmux t("golden");
  t.Start(InTerm(kTavcfg, "xterm-256color"));
  const Capture cap = WaitForSettledScreen(t);
  for (int row = 1; row <= 25; ++row) {
    std::string got = cap.RowText(row);
    got.erase(got.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, want[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
}

TEST_F(E2E, ResizeTo60x20AndBackRestoresTheScreen) {
  Tmux t("resize");
  t.Start(InTerm(kTavcfg, "xterm-256color"));
  const Capture before = WaitForSettledScreen(t);

  t.Resize(60, 20);
  EXPECT_TRUE(Tmux::WaitUntil([&] {
    const std::string text = t.Text();
    return text.find("80x23") != std::string::npos && text.find("60x20") != std::string::npos;
  })) << t.Text();

  t.Resize(80, 25);
  Capture after;
  EXPECT_TRUE(Tmux::WaitUntil([&] {
    after = t.Screen();
    return after.rows == before.rows;
  })) << "before:\n"
      << before.Text() << "after:\n"
      << after.Text();
}

TEST_F(E2E, StartedSmallerThan80x23WaitsForTheTerminalToGrow) {
  // The program never resizes the user's window: it says what it needs
  // until the window is large enough, and asks the terminal for nothing.
  for (const auto& [cols, rows] : {std::pair{80, 22}, std::pair{79, 24}}) {
    const std::string has = std::to_string(cols) + "x" + std::to_string(rows);
    Tmux t("small-" + has);
    t.Start(InTerm(kTavcfg, "xterm-256color"), cols, rows);
    EXPECT_TRUE(t.WaitForText("has " + has + ".")) << t.Text();
    EXPECT_NE(t.Text().find("needs 80x23"), std::string::npos);
    t.Resize(80, 23);
    EXPECT_TRUE(t.WaitForText("TavCfg 3.0")) << t.Text();
  }
}

// A larger terminal shows the form in its middle (halves rounded down), the
// cells around it in the terminal's default colours; a resize centres it
// again, and a click lands on the form's cell under it.
TEST_F(E2E, LargerTerminalShowsTheScreenCentred) {
  struct Size {
    int cols, rows;
  };
  Tmux t("large");
  t.Start(InTerm(kTavcfg, "xterm-256color"), 100, 30);
  for (const Size size : {Size{100, 30}, Size{121, 40}, Size{80, 27}}) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    t.Resize(size.cols, size.rows);
    const int top = (size.rows - 25) / 2, left = (size.cols - 80) / 2;
    Capture cap;
    EXPECT_TRUE(Tmux::WaitUntil([&] {
      cap = t.Screen();
      return cap.at(top + 3, left + 35).ch == "T" && cap.at(top + 1, left + 1).bg == kCyan &&
             cap.at(top + 25, left + 80).bg == kLightGrey;
    })) << cap.Text();
    EXPECT_EQ(cap.at(top + 24, left + 80).bg, kCyan);
    for (int row = 1; row <= size.rows; ++row) {
      for (int col = 1; col <= size.cols; ++col) {
        if (row > top && row <= top + 25 && col > left && col <= left + 80) continue;
        EXPECT_EQ(cap.at(row, col), TermCell{}) << "beside the form at " << row << "," << col;
      }
    }
  }
}

// --- the cursor for screen readers

// The hidden cursor rests on the first cell of the focused label wherever
// the terminal shows the form, and follows the focus: screen readers and
// braille displays track the cursor. The screen itself does not change.
TEST_F(E2E, HiddenCursorRestsOnTheFocusedLabel) {
  struct Size {
    int cols, rows;
    int top, left;  // where the form's row 10 column 1 is, less 10 and 1
  };
  struct Focus {
    const char* key;  // typed before, "" for none
    int row, col;     // the label's first cell on the form: the blank its highlight begins with
  };
  const Focus steps[] = {{"", 10, 6}, {"Down", 12, 7}, {"Down", 14, 12}, {"Up", 12, 7}};
  for (const Size size :
       {Size{80, 25, 0, 0}, Size{80, 24, 0, 0}, Size{80, 23, -1, 0}, Size{100, 30, 2, 10}}) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    Tmux t("focus-" + std::to_string(size.rows));
    t.Start(InTerm(kTavcfg, "xterm-256color"), size.cols, size.rows);
    EXPECT_TRUE(t.WaitForText("Quit and lose changes")) << t.Text();
    for (const Focus& step : steps) {
      if (*step.key != '\0') t.Keys(step.key);
      const std::string want =
          std::to_string(step.row + size.top - 1) + " " + std::to_string(step.col + size.left - 1) + " 0";
      std::string got;
      EXPECT_TRUE(Tmux::WaitUntil([&] {
        got = t.Format("#{cursor_y} #{cursor_x} #{cursor_flag}");
        return got == want;
      })) << "after "
          << step.key << ": cursor (from 0) and shown flag " << got << ", want " << want;
    }
    t.Keys("Escape");
  }
}

// --- keys and mouse

struct KeyCase {
  const char* name;
  enum How { kKeyName, kBytes, kText } how;
  std::string send;
  std::string shows;  // what keyecho prints for it
};

class Keys : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    if (IsSkipped()) return;
    t_ = std::make_unique<Tmux>("keys-" +
                                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    t_->Start(InTerm(kKeyecho, "xterm-256color"));
    ASSERT_TRUE(t_->WaitForText("keyecho color=-1 mouse=2")) << t_->Text();
  }
  // Sends each case and waits for keyecho to show it as the next event.
  void Expect(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
      switch (c.how) {
        case KeyCase::kKeyName:
          t_->Keys(c.send);
          break;
        case KeyCase::kBytes:
          t_->Hex(c.send);
          break;
        case KeyCase::kText:
          t_->Literal(c.send);
          break;
      }
      char line[80];
      std::snprintf(line, sizeof line, "#%03d %s", ++count_, c.shows.c_str());
      EXPECT_TRUE(t_->WaitForText(line, 5s)) << c.name << ": wanted \"" << line << "\"\n" << t_->Text();
    }
  }
  std::unique_ptr<Tmux> t_;
  int count_ = 0;
};

TEST_F(Keys, EveryKeyAsTmuxSendsIt) {
  Expect({
      {"Up", KeyCase::kKeyName, "Up", "key 0 72"},
      {"Down", KeyCase::kKeyName, "Down", "key 0 80"},
      {"Left", KeyCase::kKeyName, "Left", "key 0 75"},
      {"Right", KeyCase::kKeyName, "Right", "key 0 77"},
      {"Home", KeyCase::kKeyName, "Home", "key 0 71"},
      {"End", KeyCase::kKeyName, "End", "key 0 79"},
      {"PgUp", KeyCase::kKeyName, "PPage", "key 0 73"},
      {"PgDn", KeyCase::kKeyName, "NPage", "key 0 81"},
      {"Ins", KeyCase::kKeyName, "IC", "key 0 82"},
      {"Del", KeyCase::kKeyName, "DC", "key 0 83"},
      {"F1", KeyCase::kKeyName, "F1", "key 0 59"},
      {"F2", KeyCase::kKeyName, "F2", "key 0 60"},
      {"F3", KeyCase::kKeyName, "F3", "key 0 61"},
      {"F4", KeyCase::kKeyName, "F4", "key 0 62"},
      {"F5", KeyCase::kKeyName, "F5", "key 0 63"},
      {"F6", KeyCase::kKeyName, "F6", "key 0 64"},
      {"F7", KeyCase::kKeyName, "F7", "key 0 65"},
      {"F8", KeyCase::kKeyName, "F8", "key 0 66"},
      {"F9", KeyCase::kKeyName, "F9", "key 0 67"},
      {"F10", KeyCase::kKeyName, "F10", "key 0 68"},
      {"F11", KeyCase::kKeyName, "F11", "key 0 133"},
      {"F12", KeyCase::kKeyName, "F12", "key 0 134"},
      {"Shift-Tab", KeyCase::kKeyName, "BTab", "key 0 15"},
      {"Alt-X", KeyCase::kKeyName, "M-x", "key 0 45"},
      {"Alt-A", KeyCase::kKeyName, "M-a", "key 0 30"},
      {"Enter", KeyCase::kKeyName, "Enter", "key 13 0"},
      {"Tab", KeyCase::kKeyName, "Tab", "key 9 0"},
      {"Backspace", KeyCase::kKeyName, "BSpace", "key 8 0"},
      {"Ctrl-H", KeyCase::kKeyName, "C-h", "key 8 0"},
      {"Escape", KeyCase::kKeyName, "Escape", "key 27 0"},
      {"Space", KeyCase::kKeyName, "Space", "key 32 0"},
      {"letter", KeyCase::kText, "a", "key 97 0"},
      {"e acute", KeyCase::kText, "é", "key 130 0"},
      {"shade", KeyCase::kText, "░", "key 176 0"},
  });
}

// Every byte form of the decoder's table, typed into the real program.
TEST_F(Keys, EveryFormOfTheDecodersTable) {
  std::vector<KeyCase> cases;
  for (const test::KeyForm& f : test::KeyForms()) {
    if (!f.throughTmux) continue;
    cases.push_back({f.name, KeyCase::kBytes, f.bytes,
                     "key " + std::to_string(f.key.code) + " " + std::to_string(f.key.scan)});
  }
  cases.push_back({"unknown sequence swallowed", KeyCase::kBytes, "\x1b[99~z", "key 122 0"});
  cases.push_back({"broken sequence swallowed", KeyCase::kBytes, "\x1b[12;\x1b[B", "key 0 80"});
  cases.push_back({"alt-ctrl-a dropped whole", KeyCase::kBytes, "\x1b\x01z", "key 122 0"});
  cases.push_back({"alt-e-acute dropped whole", KeyCase::kBytes, "\x1b\xc3\xa9z", "key 122 0"});
  Expect(cases);
}

// Bytes that come apart, as over a slow link: a cursor key stays a cursor
// key within the ESC wait, and ESCDELAY sets that wait.
TEST_F(E2E, SplitKeysAndTheEscWait) {
  struct Piece {
    std::string bytes;
    std::chrono::milliseconds gapBefore;
  };
  struct SplitCase {
    const char* name;
    const char* escdelay;  // null: unset
    std::vector<Piece> pieces;
    std::vector<std::string> shows;
  };
  // The pieces reach the program at least the gap apart, and on a busy
  // machine later still: where they must join, the wait is far longer than
  // the gap; where they must not, far shorter. (The default wait against
  // gaps of a given length is the decoder's unit test, on its own clock.)
  const SplitCase cases[] = {
      {"ESCDELAY 10000: cursor key 100 ms apart",
       "10000",
       {{"\x1b", 0ms}, {"[", 100ms}, {"B", 100ms}},
       {"key 0 80"}},
      {"ESCDELAY 10000: alt-x 500 ms apart", "10000", {{"\x1b", 0ms}, {"x", 500ms}}, {"key 0 45"}},
      {"ESCDELAY 20: 150 ms apart is ESC and x",
       "20",
       {{"\x1b", 0ms}, {"x", 150ms}},
       {"key 27 0", "key 120 0"}},
      {"default wait: a lone ESC is ESC", nullptr, {{"\x1b", 0ms}}, {"key 27 0"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tmux t("split");
    const std::string env = c.escdelay ? std::string("ESCDELAY=") + c.escdelay + " " : "";
    t.Start("env " + env + "LC_ALL=C.UTF-8 TERM=xterm-256color " + Quote(kKeyecho));
    ASSERT_TRUE(t.WaitForText("keyecho color=-1 mouse=2")) << t.Text();
    for (const Piece& p : c.pieces) {
      std::this_thread::sleep_for(p.gapBefore);
      t.Hex(p.bytes);
    }
    int n = 0;
    for (const std::string& shows : c.shows) {
      char line[80];
      std::snprintf(line, sizeof line, "#%03d %s", ++n, shows.c_str());
      EXPECT_TRUE(t.WaitForText(line, 5s)) << "wanted \"" << line << "\"\n" << t.Text();
    }
    std::this_thread::sleep_for(300ms);
    char extra[16];
    std::snprintf(extra, sizeof extra, "#%03d", n + 1);
    EXPECT_EQ(t.Text().find(extra), std::string::npos) << "nothing more:\n" << t.Text();
  }
}

TEST_F(Keys, MouseClickArrivesAsThePressAtThatCell) {
  // What a terminal sends for a click once the program has asked for mouse
  // reports: SGR (mode 1006) and the older encoding.
  ASSERT_EQ(t_->Format("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1");
  t_->Hex("\x1b[<35;5;5M");  // motion alone is no press: keyecho shows nothing for it
  Expect({
      {"left click SGR", KeyCase::kBytes, "\x1b[<0;41;13M\x1b[<0;41;13m", "press left row 13 col 41"},
      {"right click SGR", KeyCase::kBytes, "\x1b[<2;80;25M\x1b[<2;80;25m", "press right row 25 col 80"},
      {"left click X10", KeyCase::kBytes,
       std::string("\x1b[M") + char(32) + char(32 + 23) + char(32 + 10) + "\x1b[M" + char(35) + char(55) +
           char(42),
       "press left row 10 col 23"},
      {"a key after the clicks", KeyCase::kText, "q", "key 113 0"},
  });
}

// --- ways out

struct WayOut {
  const char* name;
  std::string keys;  // tmux keys to send, or empty to send `signal`
  int signal;
  int status;
  bool screenKept;  // the final screen stays on the normal screen
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class WaysOut : public E2E, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, TerminalRestored) {
  const WayOut& w = GetParam();
  ShellFiles dir;
  Tmux t(std::string("out-") + w.name);
  // The shell outlives a Ctrl-C to report what the program left behind.
  const std::string script = "trap : INT; ulimit -c 0; stty -g > " + Quote(dir.File("before")) + "; " +
                             InTerm(kTavcfg, "xterm-256color") + "; echo $? > " + Quote(dir.File("status")) +
                             "; stty -g > " + Quote(dir.File("after")) + "; exec sleep 600";
  t.Start("sh -c " + Quote(script));
  WaitForTitleBox(t);
  EXPECT_EQ(t.Format("#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}"), "1 1 1 0");

  const auto sent = std::chrono::steady_clock::now();
  if (!w.keys.empty()) {
    t.Keys(w.keys);
  } else {
    const int pid = ChildOf(t.PanePid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, w.signal), 0);
  }
  ASSERT_TRUE(Tmux::WaitUntil([&] { return dir.Has("status") && dir.Has("after"); }, 10s))
      << "the program did not end:\n"
      << t.Text();
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  std::printf("ended %lld ms after the %s\n", static_cast<long long>(took.count()), w.name);

  EXPECT_EQ(dir.Read("status"), std::to_string(w.status));
  EXPECT_EQ(dir.Read("after"), dir.Read("before")) << "stty modes restored";
  EXPECT_EQ(t.Format("#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag} "
                     "#{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}"),
            "0 0 0 0 1 0 0")
      << "normal screen, no mouse reporting, cursor shown, keypad reset";
  const std::string text = t.Text();
  EXPECT_EQ(text.find("TavCfg 3.0") != std::string::npos, w.screenKept) << text;
  EXPECT_EQ(text.find("\x1b"), std::string::npos);
  EXPECT_EQ(text.find("[<"), std::string::npos) << "no mouse report leaked into the shell";
  EXPECT_EQ(text.find("[?"), std::string::npos) << "no answer of the terminal leaked into the shell";
}

INSTANTIATE_TEST_SUITE_P(Ways, WaysOut,
                         ::testing::Values(WayOut{"escape", "Escape", 0, 0, true},
                                           WayOut{"ctrl_c", "C-c", 0, 128 + SIGINT, false},
                                           WayOut{"sigterm", "", SIGTERM, 128 + SIGTERM, false},
                                           WayOut{"sighup", "", SIGHUP, 128 + SIGHUP, false},
                                           WayOut{"crash", "", SIGSEGV, 128 + SIGSEGV, false}),
                         [](const ::testing::TestParamInfo<WayOut>& p) { return std::string(p.param.name); });

TEST_F(E2E, CtrlZSuspendsAndTheFormComesBack) {
  Tmux t("suspend");
  t.Start("env PS1='$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(t.WaitForText("$")) << t.Text();
  t.Literal(InTerm(kTavcfg, "xterm-256color"));
  t.Keys("Enter");
  const Capture before = WaitForSettledScreen(t);

  t.Keys("C-z");
  ASSERT_TRUE(t.WaitForText("Stopped")) << t.Text();
  EXPECT_EQ(t.Format("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");

  t.Literal("fg");
  t.Keys("Enter");
  Capture after;
  EXPECT_TRUE(Tmux::WaitUntil([&] {
    after = t.Screen();
    return after.rows == before.rows;
  })) << after.Text();
  EXPECT_EQ(t.Format("#{alternate_on} #{mouse_any_flag}"), "1 1");

  t.Keys("Escape");
  EXPECT_TRUE(Tmux::WaitUntil([&] { return t.Format("#{alternate_on}") == "0"; }));
}

// --- standard input or output redirected

struct Redirect {
  const char* name;
  std::string words;  // the redirections; OUT names a file of the test's
};
void PrintTo(const Redirect& r, std::ostream* os) { *os << r.name; }

class Redirected : public E2E, public ::testing::WithParamInterface<Redirect> {};

// With standard input or output not a terminal, the program runs on the
// controlling terminal, as dialog does; what was redirected gets nothing.
TEST_P(Redirected, RunsOnTheControllingTerminal) {
  ShellFiles files;
  std::string words = GetParam().words;
  if (const auto at = words.find("OUT"); at != std::string::npos)
    words.replace(at, 3, Quote(files.File("out")));
  Tmux t("redirected");
  t.Start("cd " + Quote(files.path.string()) + " && " + InTerm(kTavcfg, "xterm-256color") + " " + words +
          "; echo $? > " + Quote(files.File("status")) + "; sleep 600");
  WaitForTitleBox(t);
  EXPECT_EQ(t.Format("#{alternate_on} #{mouse_any_flag}"), "1 1");
  t.Keys("Escape");
  EXPECT_TRUE(Tmux::WaitUntil([&] { return files.Has("status"); })) << t.Text();
  EXPECT_EQ(files.Read("status"), "0");
  EXPECT_NE(t.Text().find("Configuration not saved - aborted by user."), std::string::npos) << t.Text();
  if (words.find('>') != std::string::npos) {
    EXPECT_TRUE(std::filesystem::exists(files.File("out")));
    EXPECT_EQ(files.Read("out"), "") << "nothing in the file";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, Redirected,
                         ::testing::Values(Redirect{"StdinFromDevNull", "< /dev/null"},
                                           Redirect{"StdoutToAFile", "> OUT"},
                                           Redirect{"BothRedirected", "< /dev/null > OUT"}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- no terminal

// Without a controlling terminal (a new session, setsid) and with standard
// input not a terminal, there is nothing to run on.
TEST(E2ENoTerminal, RefusesToRunWithoutATerminal) {
  if (!HaveCommand("setsid")) {
    NoteSkipped();
    GTEST_SKIP() << "setsid is not installed (Debian: util-linux)";
  }
  int status = 0;
  const std::string out = RunCommand("setsid -w " + Quote(kTavcfg) + " < /dev/null 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("needs a terminal: there is no controlling terminal (/dev/tty)"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace tav::e2e
