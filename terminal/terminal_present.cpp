#include "terminal/terminal_present.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "terminal/pc_palette.h"

namespace tav {
namespace {

// PC colour order (blue is 1, red is 4) to ANSI order (red is 1, blue is 4).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Plain ASCII for the shades and the lines of boxes (CP437 176..223), where
// neither the locale nor the terminal's line-drawing set has them.
constexpr std::string_view kAsciiBox =
    "###|++++++|+++++"   // 176..191
    "++++-++++++++-++"   // 192..207
    "+++++++++++     ";  // 208..223 (blocks: see below)
static_assert(kAsciiBox.size() == 48);

// The VT100 line-drawing characters and the CP437 characters each stands for.
struct AcsRow {
  char vt100;
  std::string_view cp437;
};
constexpr AcsRow kAcsRows[] = {
    {'x', "\xb3\xba"},          // vertical lines
    {'q', "\xc4\xcd"},          // horizontal lines
    {'l', "\xda\xc9\xd6\xd5"},  // top-left corners
    {'k', "\xbf\xbb\xb7\xb8"},  // top-right corners
    {'m', "\xc0\xc8\xd3\xd4"},  // bottom-left corners
    {'j', "\xd9\xbc\xbd\xbe"},  // bottom-right corners
    {'t', "\xc3\xcc\xc7\xc6"},  // tees pointing right
    {'u', "\xb4\xb9\xb6\xb5"},  // tees pointing left
    {'v', "\xc1\xca\xd0\xcf"},  // tees pointing up
    {'w', "\xc2\xcb\xd2\xd1"},  // tees pointing down
    {'n', "\xc5\xce\xd7\xd8"},  // crosses
    {'a', "\xb0\xb1\xb2"},      // shades
    {'f', "\xf8"},              // degree
    {'g', "\xf1"},              // plus-minus
    {'y', "\xf3"},              // less or equal
    {'z', "\xf2"},              // greater or equal
    {'{', "\xe3"},              // pi
    {'}', "\x9c"},              // pound
    {'~', "\xf9\xfa\x07"},      // bullets
    {'-', "\x18\x1e"},          // arrows up
    {'.', "\x19\x1f"},          // arrows down
    {'+', "\x1a\x10"},          // arrows right
    {',', "\x1b\x11"},          // arrows left
};

// The VT100 line-drawing character that stands for each CP437 character, 0 for none.
constexpr std::array<char, 256> kAcsFor = [] {
  std::array<char, 256> t{};
  for (const AcsRow& row : kAcsRows) {
    for (const char ch : row.cp437) t[static_cast<unsigned char>(ch)] = row.vt100;
  }
  return t;
}();

bool IsBlock(std::uint8_t ch) { return ch >= 219 && ch <= 223; }

std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

// ANSI colour `color` as foreground (base 30) or background (base 40):
// 0..7, the bright 8..15, or an entry of the 256 colours.
std::string AnsiColor(int base, int color) {
  if (color < 8) return Csi(base + color, 'm');
  if (color < 16) return Csi(base + 60 + color - 8, 'm');
  return "\x1b[" + std::to_string(base + 8) + ";5;" + std::to_string(color) + "m";
}

// A colour given by its values, as foreground (base 30) or background (base 40).
std::string DirectColor(int base, Rgb c) {
  return "\x1b[" + std::to_string(base + 8) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
         std::to_string(c.b) + "m";
}

}  // namespace

const std::array<CapString, 12> kCapStrings = {{
    {&TermCaps::reset, "sgr0", "\x1b[m"},
    {&TermCaps::bold, "bold", "\x1b[1m"},
    {&TermCaps::blink, "blink", "\x1b[5m"},
    {&TermCaps::reverse, "rev", "\x1b[7m"},
    {&TermCaps::underline, "smul", "\x1b[4m"},
    {&TermCaps::standout, "smso", "\x1b[7m"},
    {&TermCaps::acsOn, "smacs", "\x1b(0"},
    {&TermCaps::acsOff, "rmacs", "\x1b(B"},
    {&TermCaps::acsPairs, "acsc", "aaffggjjkkllmmnnooqqssttuuvvwwxxyyzz{{||}}~~++,,--.."},
    {&TermCaps::showCursor, "cnorm", "\x1b[?25h"},
    {&TermCaps::hideCursor, "civis", "\x1b[?25l"},
    {&TermCaps::clear, "clear", "\x1b[H\x1b[2J"},
}};

TermCaps AnsiCaps(int colors, bool utf8) {
  TermCaps c;
  c.colors = colors;
  c.utf8 = utf8;
  c.charset = utf8 ? LocaleCharset::Utf8() : LocaleCharset::Ascii();
  c.moveTo = [](int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  };
  c.foreground = [](int color) { return AnsiColor(30, color); };
  c.background = [](int color) { return AnsiColor(40, color); };
  for (const CapString& cap : kCapStrings) c.*cap.member = cap.ansi;
  c.repeat = [](char ch, int count) { return std::string(1, ch) + Csi(count - 1, 'b'); };
  return c;
}

Presenter::Presenter(TermCaps caps) : caps_(std::move(caps)) {
  for (int i = 0; i < 256; ++i) glyphs_[i] = MakeGlyph(static_cast<std::uint8_t>(i));
  SetTerminalSize(Screen::kRows, Screen::kCols);
}

Presenter::Glyph Presenter::MakeGlyph(std::uint8_t ch) const {
  Glyph g;
  const std::shared_ptr<const LocaleCharset> charset = caps_.charset ? caps_.charset
                                                       : caps_.utf8  ? LocaleCharset::Utf8()
                                                                     : LocaleCharset::Ascii();
  const char32_t cp = Cp437ToUnicode(ch);
  g.text = charset->Encode(cp);
  if (!g.text.empty()) return g;
  if (cp == 0xA0) {  // the no-break space
    g.text = " ";
    return g;
  }
  if (IsBlock(ch)) {  // a cell (or half of one) in the foreground colour
    g.text = " ";
    g.reverse = true;
    return g;
  }
  if (const char want = kAcsFor[ch]; want != 0 && !caps_.acsOn.empty()) {
    for (std::size_t i = 0; i + 1 < caps_.acsPairs.size(); i += 2) {
      if (caps_.acsPairs[i] == want) {
        g.text = std::string(1, caps_.acsPairs[i + 1]);
        g.acs = true;
        return g;
      }
    }
  }
  g.text = ch >= 176 && ch <= 223 ? std::string(1, kAsciiBox[ch - 176]) : std::string("?");
  return g;
}

std::string Presenter::AttrString(std::uint8_t attr, bool reverse, bool shellDefault) const {
  std::string s = caps_.reset;
  if (shellDefault && attr == 0x07 && !reverse) return s;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  if (attr & 0x80) {
    // Bold stands for intensity below 16 colours; reverse video for a lit
    // background without colours.
    const bool boldUsed =
        (fg & 8) != 0 && caps_.colors < 16 && caps_.pcColors == TermCaps::PcColors::kTerminal;
    const bool reverseUsed = reverse || (caps_.colors < 8 && bg != 0);
    s += BlinkString(boldUsed, reverseUsed);
  }
  if (caps_.colors < 8) {
    // The monochrome adapter: intensity as bold, a lit background as reverse video.
    if (fg & 8) s += caps_.bold;
    if (bg != 0 || reverse) s += caps_.reverse;
    return s;
  }
  if (reverse) s += caps_.reverse;
  return s + ColorString(fg, bg);
}

std::string Presenter::ColorString(int fg, int bg) const {
  switch (caps_.pcColors) {
    case TermCaps::PcColors::kDirect:
      return DirectColor(30, kVgaPalette[fg]) + DirectColor(40, kVgaPalette[bg]);
    case TermCaps::PcColors::kPalette256:
      return caps_.foreground(VgaPalette256()[fg]) + caps_.background(VgaPalette256()[bg]);
    case TermCaps::PcColors::kTerminal:
      break;
  }
  if (caps_.colors >= 16) return caps_.foreground(kAnsi[fg & 7] + (fg & 8)) + caps_.background(kAnsi[bg]);
  return ((fg & 8) ? caps_.bold : std::string()) + caps_.foreground(kAnsi[fg & 7]) +
         caps_.background(kAnsi[bg]);
}

std::string Presenter::BlinkString(bool boldUsed, bool reverseUsed) const {
  if (!caps_.blink.empty()) return caps_.blink;
  if (!caps_.underline.empty()) return caps_.underline;
  if (!caps_.bold.empty() && !boldUsed) return caps_.bold;
  if (!caps_.standout.empty() && !(reverseUsed && caps_.standout == caps_.reverse)) return caps_.standout;
  return {};
}

void Presenter::SwitchAttr(std::string& out, Cell cell, bool shellDefault, int& currentKey,
                           bool& acsOn) const {
  const Glyph& g = glyphs_[cell.ch];
  const int key = cell.attr | (g.reverse ? 0x100 : 0);
  if (key == currentKey) return;
  if (acsOn) {  // not every terminal's reset leaves the alternate set
    out += caps_.acsOff;
    acsOn = false;
  }
  out += AttrString(cell.attr, g.reverse, shellDefault);
  currentKey = key;
}

void Presenter::PutCell(std::string& out, Cell cell, bool shellDefault, int& currentKey, bool& acsOn) const {
  const Glyph& g = glyphs_[cell.ch];
  SwitchAttr(out, cell, shellDefault, currentKey, acsOn);
  if (g.acs != acsOn) {
    out += g.acs ? caps_.acsOn : caps_.acsOff;
    acsOn = g.acs;
  }
  out += g.text;
}

void Presenter::Invalidate() {
  valid_ = false;
  attrKey_ = -1;
  termRow_ = termCol_ = -1;
  cursorShown_.reset();
}

std::string Presenter::Update(const Screen& screen, int cursorRow, int cursorCol, bool cursorVisible,
                              RestingPlace rest) {
  std::string out;
  const bool full = !valid_;
  if (full) {
    // Clearing in the terminal's default colours leaves the cells around a
    // centred screen as the terminal shows an empty one.
    if (acsOn_) out += caps_.acsOff;
    acsOn_ = false;
    out += caps_.reset;
    out += caps_.clear;
    attrKey_ = -1;
    termRow_ = termCol_ = -1;
  }
  for (int r = 0; r < Screen::kRows; ++r) {
    const int tr = TermRow(r);
    for (int c = 0; c < Screen::kCols; ++c) {
      Cell& shown = shown_[r * Screen::kCols + c];
      if (!full && shown == screen.at(r + 1, c + 1)) continue;
      if (tr < 0 || Skipped(r, c)) {  // not on the terminal: nothing to send
        shown = screen.at(r + 1, c + 1);
        continue;
      }
      if (const int run = RepeatableRun(screen, r, c, full); run > 0) {
        PutRun(out, screen, r, c, tr, run);
        c += run - 1;
      } else {
        PutOne(out, screen, r, c, tr);
      }
    }
  }
  valid_ = true;
  PlaceCursor(out, cursorRow, cursorCol, cursorVisible, rest);
  return out;
}

void Presenter::MoveTo(std::string& out, int termRow, int termCol) {
  if (termRow_ == termRow && termCol_ == termCol) return;
  out += caps_.moveTo(termRow, termCol);
  termRow_ = termRow;
  termCol_ = termCol;
}

void Presenter::PutOne(std::string& out, const Screen& screen, int row, int col, int tr) {
  const Cell cell = screen.at(row + 1, col + 1);
  shown_[row * Screen::kCols + col] = cell;
  MoveTo(out, tr, left_ + col);
  PutCell(out, cell, false, attrKey_, acsOn_);
  // After the screen's last column the cursor is taken to be nowhere: a
  // terminal may keep it on that column, or wrap.
  termCol_ = col + 1 < Screen::kCols ? left_ + col + 1 : -1;
}

void Presenter::PutRun(std::string& out, const Screen& screen, int row, int col, int tr, int run) {
  const Cell cell = screen.at(row + 1, col + 1);
  MoveTo(out, tr, left_ + col);
  SwitchAttr(out, cell, false, attrKey_, acsOn_);
  if (acsOn_) {
    out += caps_.acsOff;
    acsOn_ = false;
  }
  out += caps_.repeat(static_cast<char>(cell.ch), run);
  for (int i = 0; i < run; ++i) shown_[row * Screen::kCols + col + i] = cell;
  termCol_ = col + run < Screen::kCols ? left_ + col + run : -1;
}

void Presenter::PlaceCursor(std::string& out, int cursorRow, int cursorCol, bool cursorVisible,
                            RestingPlace rest) {
  const int footer = TermRow(Screen::kRows - 1);
  if (cursorVisible) {
    // A cursor on a row the terminal does not show stands on the footer's.
    const int r = TermRow(cursorRow - 1) >= 0 ? TermRow(cursorRow - 1) : footer;
    MoveTo(out, r, left_ + std::min(cursorCol, Screen::kCols) - 1);
    if (cursorShown_ != true) out += caps_.showCursor;
  } else if (caps_.hideCursor.empty()) {
    // A cursor that cannot be hidden waits in the bottom-right corner,
    // where it marks no field.
    MoveTo(out, footer, left_ + Screen::kCols - 1);
  } else {
    if (cursorShown_ != false) out += caps_.hideCursor;
    if (rest.row > 0 && TermRow(rest.row - 1) >= 0) MoveTo(out, TermRow(rest.row - 1), left_ + rest.col - 1);
  }
  cursorShown_ = cursorVisible;
}

void Presenter::SetTerminalSize(int rows, int cols) {
  termRowsTotal_ = rows;
  termColsTotal_ = cols;
  left_ = std::max(0, (cols - Screen::kCols) / 2);
  const int top = std::max(0, (rows - Screen::kRows) / 2);
  // Rows 24 and then 1 only ever hold the ground: left out, in that order,
  // on a terminal one or two rows short.
  const bool without24 = rows < Screen::kRows, without1 = rows < Screen::kRows - 1;
  int next = top;
  for (int r = 0; r < Screen::kRows; ++r) {
    const bool leftOut = (r == Screen::kRows - 2 && without24) || (r == 0 && without1);
    termRows_[r] = leftOut ? -1 : next++;
  }
}

bool Presenter::ScreenCellAt(int termRow, int termCol, int& row, int& col) const {
  col = termCol - left_;
  if (col < 0 || col >= Screen::kCols) return false;
  for (int r = 0; r < Screen::kRows; ++r) {
    if (termRows_[r] == termRow) {
      row = r;
      return true;
    }
  }
  return false;
}

bool Presenter::Skipped(int row, int col) const {
  return skipLastCell_ && row == Screen::kRows - 1 && col == Screen::kCols - 1 &&
         TermRow(row) == termRowsTotal_ - 1 && left_ + col == termColsTotal_ - 1;
}

int Presenter::RepeatableRun(const Screen& screen, int row, int col, bool full) const {
  // Printable ASCII only: the character is sent as itself.
  const Cell cell = screen.at(row + 1, col + 1);
  if (!caps_.repeat || cell.ch < 32 || cell.ch > 126 || glyphs_[cell.ch].acs) return 0;
  const int last = Skipped(row, Screen::kCols - 1) ? Screen::kCols - 1 : Screen::kCols;
  // Only cells that changed: the terminal shows the others already.
  auto joins = [&](int c) {
    return screen.at(row + 1, c + 1) == cell && (full || shown_[row * Screen::kCols + c] != cell);
  };
  int end = col + 1;
  while (end < last && joins(end)) ++end;
  // Some emulators (libvterm) take a repeat that ends next to the last
  // column as having reached it, and wrap the next character: such a run
  // leaves its last cell to be sent by itself.
  if (end == Screen::kCols - 1) --end;
  // Shorter runs cost less sent cell by cell.
  constexpr int kShortestRun = 8;
  return end - col >= kShortestRun ? end - col : 0;
}

std::string Presenter::RowsForShell(const Screen& screen, int cursorRow) const {
  auto visible = [](std::uint8_t ch) { return ch != ' ' && ch != 0 && ch != 255; };
  // Empty rows above the cursor are part of the report: the cursor is left
  // where the program left it.
  int lastRow = std::min(cursorRow, Screen::kRows + 1) - 1;
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      if (visible(screen.at(r, c).ch) || IsBlock(screen.at(r, c).ch)) lastRow = std::max(lastRow, r);
    }
  }
  std::string out;
  for (int r = 1; r <= lastRow; ++r) {
    int lastCol = Screen::kCols;
    while (lastCol > 0) {
      const Cell cell = screen.at(r, lastCol);
      if (visible(cell.ch) || IsBlock(cell.ch) || cell.attr != 0x07) break;
      --lastCol;
    }
    int key = -1;
    bool acsOn = false;
    for (int c = 1; c <= lastCol; ++c) PutCell(out, screen.at(r, c), true, key, acsOn);
    if (acsOn) out += caps_.acsOff;
    out += caps_.reset;
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> TooSmallMessage(int rows, int cols) {
  return {"Terminal too small:", "needs 80x23,",
          "has " + std::to_string(cols) + "x" + std::to_string(rows) + ".", "ESC quits."};
}

}  // namespace tav
