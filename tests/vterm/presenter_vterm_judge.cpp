// The presenter judged by a terminal emulator it was not written against:
// random sequences of screen updates go through the presenter, its bytes
// into libvterm, and after every update each emulator cell must show the
// console's cell (character, colours, bold, blink, reverse video) and the
// cursor must stand where the console's does, shown or hidden. This catches
// what byte-exact tests cannot: an attribute leaking into the next cell, a
// character set left on, a repeat that covers the wrong cells, a skipped
// cell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "terminal/pc_palette.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_present.h"

// Each terminal description that ncurses loads stays allocated for the
// life of the process, by ncurses' design; loading several is no leak of
// the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtinfo.so\n"; }

namespace tav {
namespace {

// PC colour numbers (blue 1, red 4) to the terminal's (red 1, blue 4).
constexpr int kPcToTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a cell must look like on the terminal.
struct Look {
  char32_t ch = ' ';
  bool checkChar = true;
  int fg = -1, bg = -1;  // palette index, kDirect + 0xRRGGBB a direct colour, -1 the terminal's default
  bool bold = false, blink = false, reverse = false, underline = false;
  bool operator==(const Look&) const = default;
};

std::string Describe(const Look& l) {
  std::ostringstream os;
  os << "U+" << std::hex << static_cast<std::uint32_t>(l.ch) << std::dec << " fg " << l.fg << " bg " << l.bg
     << (l.bold ? " bold" : "") << (l.blink ? " blink" : "") << (l.reverse ? " reverse" : "")
     << (l.underline ? " underline" : "");
  return os.str();
}

bool IsBlock(std::uint8_t ch) { return ch >= 219 && ch <= 223; }

constexpr int kDirect = 1 << 24;

int DirectOf(Rgb c) { return kDirect | c.r << 16 | c.g << 8 | c.b; }

// The look of a console cell on a terminal with `caps`.
Look Expected(Cell cell, const TermCaps& caps) {
  Look l;
  const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
  const bool blockAsReverse = !caps.utf8 && IsBlock(cell.ch);
  // A terminal that cannot blink underlines instead.
  l.blink = (cell.attr & 0x80) != 0 && !caps.blink.empty();
  l.underline = (cell.attr & 0x80) != 0 && caps.blink.empty();
  if (caps.utf8) {
    l.ch = Cp437ToUnicode(cell.ch);
  } else if (blockAsReverse) {
    l.ch = ' ';
  } else if (cell.ch >= 32 && cell.ch < 127) {
    l.ch = cell.ch;
  } else {
    l.checkChar = false;  // a look-alike of the terminal's own choosing
  }
  if (l.ch == 0) l.ch = ' ';
  if (caps.colors < 8) {
    l.bold = (fg & 8) != 0;
    l.reverse = bg != 0 || blockAsReverse;
    return l;
  }
  l.reverse = blockAsReverse;
  if (caps.pcColors == TermCaps::PcColors::kDirect) {
    l.fg = DirectOf(kVgaPalette[fg]);
    l.bg = DirectOf(kVgaPalette[bg]);
    return l;
  }
  if (caps.pcColors == TermCaps::PcColors::kPalette256) {
    l.fg = VgaPalette256()[fg];
    l.bg = VgaPalette256()[bg];
    return l;
  }
  l.bg = kPcToTerminal[bg];
  if (caps.colors >= 16) {
    l.fg = kPcToTerminal[fg & 7] + (fg & 8);
  } else {
    l.fg = kPcToTerminal[fg & 7];
    l.bold = (fg & 8) != 0;
  }
  return l;
}

int PaletteIndex(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return DirectOf({c.rgb.red, c.rgb.green, c.rgb.blue});
}

class Emulator {
 public:
  Emulator(bool utf8, int rows, int cols) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible_ = val->boolean != 0;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  Look At(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    Look l;
    l.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    l.fg = PaletteIndex(cell.fg, true);
    l.bg = PaletteIndex(cell.bg, false);
    l.bold = cell.attrs.bold != 0;
    l.blink = cell.attrs.blink != 0;
    l.reverse = cell.attrs.reverse != 0;
    l.underline = cell.attrs.underline != 0;
    return l;
  }
  // Row and column from 1.
  std::pair<int, int> Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
};

// Random screens that look like the program's and stress the presenter:
// runs of one cell, line drawing beside letters, blocks, any attribute.
class Scribbler {
 public:
  explicit Scribbler(unsigned seed) : rng_(seed) {}

  void Scribble(Screen& s) {
    const int ops = Pick(1, 6);
    for (int i = 0; i < ops; ++i) {
      switch (Pick(0, 9)) {
        case 0:
          s.Fill(RandomCell());
          break;
        case 1:
        case 2:
        case 3: {  // a run of one cell, often to the row's end
          const int row = Pick(1, Screen::kRows), col = Pick(1, Screen::kCols);
          const int len = Pick(0, 1) ? Screen::kCols - col + 1 : Pick(1, 40);
          const Cell cell = RandomCell();
          for (int c = col; c < col + len; ++c) s.Put(row, c, cell);
          break;
        }
        case 4:
        case 5: {  // text in one attribute
          const int row = Pick(1, Screen::kRows), col = Pick(1, Screen::kCols);
          const std::uint8_t attr = static_cast<std::uint8_t>(Pick(0, 255));
          for (int c = col; c < col + Pick(1, 30); ++c) s.Put(row, c, Cell{RandomChar(), attr});
          break;
        }
        default:  // scattered cells
          for (int n = Pick(1, 30); n > 0; --n)
            s.Put(Pick(1, Screen::kRows), Pick(1, Screen::kCols), RandomCell());
          break;
      }
    }
  }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  std::uint8_t RandomChar() {
    static const std::uint8_t kOdd[] = {0,   7,   24,  25,  26,  27,  130, 156, 176, 177, 178, 179, 180, 186,
                                        187, 188, 191, 192, 193, 194, 195, 196, 197, 200, 201, 205, 217, 218,
                                        219, 220, 221, 222, 223, 227, 241, 248, 249, 250, 254, 255};
    switch (Pick(0, 3)) {
      case 0:
        return ' ';
      case 1:
        return kOdd[Pick(0, static_cast<int>(sizeof kOdd) - 1)];
      default:
        return static_cast<std::uint8_t>(Pick(33, 126));
    }
  }
  Cell RandomCell() { return Cell{RandomChar(), static_cast<std::uint8_t>(Pick(0, 255))}; }
  std::mt19937 rng_;
};

struct Terminal {
  const char* name;
  TermCaps caps;
  std::string setUp;  // sent first, as the backend does when it takes the terminal
  bool skipLastCell = false;
  // The terminal's size: at 24 rows screen row 24 is left out, at 23 rows
  // rows 1 and 24; larger, the screen is centred.
  int rows = Screen::kRows, cols = Screen::kCols;
};

// The emulator row that shows screen row `row`, 0 for none.
int ShownRow(const Terminal& t, int row) {
  if (t.rows > Screen::kRows) return row + (t.rows - Screen::kRows) / 2;
  if (t.rows < Screen::kRows && row == Screen::kRows - 1) return 0;
  if (t.rows < Screen::kRows - 1 && row == 1) return 0;
  const int above = t.rows < Screen::kRows - 1 ? 1 : 0;  // row 1 left out
  return row - above - (row == Screen::kRows && t.rows < Screen::kRows ? 1 : 0);
}

// The emulator column that shows screen column `col`.
int ShownCol(const Terminal& t, int col) { return col + std::max(0, (t.cols - Screen::kCols) / 2); }

// Runs random updates through the presenter into the emulator; empty when
// every cell and the cursor matched after every update, else the first
// difference.
std::string Judge(const Terminal& t, unsigned seed, int rounds) {
  Presenter presenter(t.caps);
  presenter.SetSkipLastCell(t.skipLastCell);
  presenter.SetTerminalSize(t.rows, t.cols);
  Emulator emu(t.caps.utf8, t.rows, t.cols);
  emu.Feed(t.setUp);
  Scribbler scribbler(seed);
  Screen screen;
  for (int round = 1; round <= rounds; ++round) {
    if (scribbler.Pick(0, 40) == 0) presenter.Invalidate();
    scribbler.Scribble(screen);
    const int row = scribbler.Pick(1, Screen::kRows), col = scribbler.Pick(1, Screen::kCols + 1);
    const bool visible = scribbler.Pick(0, 2) == 0;
    // Where a hidden cursor rests: often a label's first cell, at times nowhere.
    const RestingPlace rest = scribbler.Pick(0, 3) == 0
                                  ? RestingPlace{}
                                  : RestingPlace{scribbler.Pick(1, 25), scribbler.Pick(1, 80)};
    emu.Feed(presenter.Update(screen, row, col, visible, rest));
    std::ostringstream where;
    where << t.name << ", seed " << seed << ", round " << round << ": ";
    // The cells around a centred screen stay as cleared: blanks in the
    // terminal's default colours.
    std::vector<bool> form(static_cast<std::size_t>(t.rows * t.cols), false);
    for (int r = 1; r <= Screen::kRows; ++r) {
      if (ShownRow(t, r) == 0) continue;
      for (int c = 1; c <= Screen::kCols; ++c) {
        form[static_cast<std::size_t>((ShownRow(t, r) - 1) * t.cols + ShownCol(t, c) - 1)] = true;
        const bool atCorner = ShownRow(t, r) == t.rows && ShownCol(t, c) == t.cols;
        if (t.skipLastCell && r == Screen::kRows && c == Screen::kCols && atCorner) continue;
        const Cell cell = screen.at(r, c);
        Look want = Expected(cell, t.caps);
        Look got = emu.At(ShownRow(t, r), ShownCol(t, c));
        if (!want.checkChar) got.checkChar = false, got.ch = want.ch;
        if (got != want) {
          where << "cell " << r << "," << c << " (CP437 " << int{cell.ch} << ", attr 0x" << std::hex
                << int{cell.attr} << std::dec << "): want " << Describe(want) << ", got " << Describe(got);
          return where.str();
        }
      }
    }
    for (int r = 1; r <= t.rows; ++r) {
      for (int c = 1; c <= t.cols; ++c) {
        if (form[static_cast<std::size_t>((r - 1) * t.cols + c - 1)]) continue;
        if (emu.At(r, c) != Look{}) {
          where << "terminal cell " << r << "," << c << " beside the screen: " << Describe(emu.At(r, c));
          return where.str();
        }
      }
    }
    const bool canHide = !t.caps.hideCursor.empty();
    // A cursor on a row that is not shown stands on the footer's row.
    const int shownRow = ShownRow(t, row) != 0 ? ShownRow(t, row) : ShownRow(t, Screen::kRows);
    const std::pair<int, int> footerCorner{ShownRow(t, Screen::kRows), ShownCol(t, Screen::kCols)};
    std::pair<int, int> wantPos = visible   ? std::pair{shownRow, ShownCol(t, std::min(col, Screen::kCols))}
                                  : canHide ? emu.Cursor()
                                            : footerCorner;
    if (!visible && canHide && rest.row > 0 && ShownRow(t, rest.row) != 0)
      wantPos = {ShownRow(t, rest.row), ShownCol(t, rest.col)};
    if (emu.Cursor() != wantPos) {
      where << "cursor at " << emu.Cursor().first << "," << emu.Cursor().second << ", want " << wantPos.first
            << "," << wantPos.second << (visible ? " (shown)" : " (parked)");
      return where.str();
    }
    if (canHide && emu.cursorVisible() != visible) {
      where << "cursor " << (emu.cursorVisible() ? "shown" : "hidden") << ", want the other";
      return where.str();
    }
  }
  return {};
}

TermCaps WithoutRepeat(TermCaps caps) {
  caps.repeat = nullptr;
  return caps;
}

TermCaps WithoutBlink(TermCaps caps) {
  caps.blink.clear();
  return caps;
}

TermCaps WithoutHiding(TermCaps caps) {
  caps.hideCursor.clear();
  caps.showCursor.clear();
  return caps;
}

TermCaps WithColors(TermCaps caps, TermCaps::PcColors pcColors) {
  caps.pcColors = pcColors;
  return caps;
}

constexpr int kSeeds = 12;
constexpr int kRounds = 60;

TEST(PresenterJudgedByVterm, AnsiTerminals) {
  const Terminal terminals[] = {
      {"16 colours, UTF-8", AnsiCaps(16, true), ""},
      {"8 colours (bright as bold), UTF-8", AnsiCaps(8, true), ""},
      {"16 colours, line drawing by the alternate set", AnsiCaps(16, false), ""},
      {"monochrome", AnsiCaps(0, true), ""},
      {"monochrome, line drawing by the alternate set", AnsiCaps(0, false), ""},
      {"no repeat", WithoutRepeat(AnsiCaps(16, true)), ""},
      {"last cell skipped", AnsiCaps(16, true), "", true},
      {"a cursor that cannot be hidden", WithoutHiding(AnsiCaps(16, false)), ""},
      {"no blink", WithoutBlink(AnsiCaps(16, true)), ""},
      {"monochrome, no blink", WithoutBlink(AnsiCaps(0, false)), ""},
      {"24 rows", AnsiCaps(16, true), "", false, 24},
      {"24 rows, last cell skipped, alternate set", AnsiCaps(16, false), "", true, 24},
      {"24 rows, a cursor that cannot be hidden", WithoutHiding(AnsiCaps(0, true)), "", false, 24},
      {"23 rows", AnsiCaps(16, true), "", false, 23},
      {"23 rows, last cell skipped, alternate set", AnsiCaps(16, false), "", true, 23},
      {"23 rows, a cursor that cannot be hidden", WithoutHiding(AnsiCaps(0, true)), "", false, 23},
      {"120x40: centred", AnsiCaps(16, true), "", true, 40, 120},
      {"81x26: centred by halves rounded down", AnsiCaps(16, false), "", true, 26, 81},
      {"110x23: centred across, rows left out", WithoutHiding(AnsiCaps(16, true)), "", true, 23, 110},
      {"PC colours in 256 colours", WithColors(AnsiCaps(256, true), TermCaps::PcColors::kPalette256), ""},
      {"PC colours in direct colour", WithColors(AnsiCaps(256, true), TermCaps::PcColors::kDirect), ""},
      {"PC colours, direct, no blink, 23 rows",
       WithColors(WithoutBlink(AnsiCaps(16, false)), TermCaps::PcColors::kDirect), "", true, 23},
  };
  for (const Terminal& t : terminals) {
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
      const std::string diff = Judge(t, seed, kRounds);
      EXPECT_EQ(diff, "");
      if (!diff.empty()) break;
    }
  }
}

// The control strings as terminfo gives them for the terminals the program
// meets most, set up as the backend sets them up.
TEST(PresenterJudgedByVterm, TerminfoTerminals) {
  struct Named {
    const char* term;
    bool utf8;
  };
  const Named names[] = {
      {"xterm-256color", true}, {"xterm-256color", false}, {"xterm", true},
      {"vt100", false},         {"vt220", false},          {"linux", true},
      {"screen", true},         {"xterm-mono", true},      {"xterm-mono", false},
  };
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(devNull, 0);
  for (const Named& n : names) {
    ::setenv("TERM", n.term, 1);
    TermInfo info;
    try {
      info = LoadTermInfo(devNull, n.utf8 ? LocaleCharset::Utf8() : LocaleCharset::Ascii());
    } catch (const TerminalError& e) {
      std::printf("skipped %s: %s\n", n.term, e.what());
      continue;
    }
    for (const int rows : {25, 24, 23}) {
      const std::string name = std::string(n.term) + (n.utf8 ? ", UTF-8" : ", alternate set") + ", " +
                               std::to_string(rows) + " rows";
      const Terminal t{name.c_str(), info.caps, info.enableAcs + info.marginsOff,
                       info.autoMargins && !info.eatNewline && info.marginsOff.empty(), rows};
      for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        const std::string diff = Judge(t, seed, kRounds);
        EXPECT_EQ(diff, "");
        if (!diff.empty()) break;
      }
    }
  }
  ::close(devNull);
}

}  // namespace
}  // namespace tav
