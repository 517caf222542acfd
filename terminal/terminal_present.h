// Presenting the 80x25 cells on a terminal: the control strings to send so
// that the terminal shows what the screen holds, sending only the cells that
// changed since the last time. Pure string building: the terminal backend
// fills in the terminal's control strings (from terminfo) and writes the
// result; tests use ANSI strings and read it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "terminal/locale_charset.h"

namespace tav {

// What a terminal needs to be sent for each effect.
struct TermCaps {
  // terminfo's colours: 16 or more gives bright colours directly, 8 gives
  // them through bold, fewer means no colour at all (the monochrome adapter).
  int colors = 8;
  // How the PC's colours are shown: as the terminal's own first sixteen
  // (which its theme sets), or as the VGA palette's values in the 256-colour
  // cube and grey ramp, or in direct colour.
  enum class PcColors { kTerminal, kPalette256, kDirect };
  PcColors pcColors = PcColors::kTerminal;
  // The locale's character set is UTF-8: CP437 is shown as Unicode.
  bool utf8 = true;
  // The locale's character set: each CP437 character it has is sent as
  // itself; line drawing it lacks goes through the alternate character set,
  // anything else it lacks shows as "?". Null: UTF-8 or ASCII, as `utf8` says.
  std::shared_ptr<const LocaleCharset> charset;
  // Cursor to a cell, counted from 0.
  std::function<std::string(int row, int col)> moveTo;
  // ANSI colour numbers: 0..15 (foreground), 0..7 (background); 16..255
  // with PcColors::kPalette256.
  std::function<std::string(int color)> foreground;
  std::function<std::string(int color)> background;
  std::string reset, bold, blink, reverse;
  // Where the terminal cannot blink (no `blink`), blinking cells show with
  // the first of these it has that the cell does not use already.
  std::string underline, standout;
  std::string acsOn, acsOff;
  // terminfo's acsc: pairs of (VT100 line-drawing character, the terminal's character).
  std::string acsPairs;
  std::string showCursor, hideCursor, clear;
  // terminfo's rep: `count` times the ASCII character `ch`, sent once (as
  // ncurses does where the description has it); empty where it has none.
  std::function<std::string(char ch, int count)> repeat;
};

// The plain control strings of TermCaps: each member with its terminfo name
// and the ANSI string sent where there is no description.
struct CapString {
  std::string TermCaps::*member;
  const char* terminfo;
  const char* ansi;
};
extern const std::array<CapString, 12> kCapStrings;

// ANSI colour caps for tests and for terminals without a description.
TermCaps AnsiCaps(int colors, bool utf8);

// Where a hidden cursor rests (1-based; row 0: wherever it was left): the
// first cell of what has the focus, so that screen readers and braille
// displays, which follow the cursor, follow the focus.
struct RestingPlace {
  int row = 0, col = 0;
  bool operator==(const RestingPlace&) const = default;
};

class Presenter {
 public:
  explicit Presenter(TermCaps caps);

  // What to send so that the terminal shows `screen` and the cursor at
  // (row, col), 1-based, shown or hidden (resting at `rest` where it can be
  // hidden). Empty when nothing changed.
  std::string Update(const Screen& screen, int cursorRow, int cursorCol, bool cursorVisible,
                     RestingPlace rest = {});
  // The terminal's contents are unknown (start, resume, resize): the next
  // Update clears it and sends every cell.
  void Invalidate();
  // The terminal scrolls when its bottom-right cell is written: where the
  // screen's last cell lands there, it is not written.
  void SetSkipLastCell(bool skip) { skipLastCell_ = skip; }
  // The terminal's size, from 80x23 up. Larger than 80x25 the screen is
  // centred in it. At 24 rows the screen's row 24 (which only ever holds
  // the ground) is left out and row 25 is shown on the terminal's last
  // row; at 23 rows row 1 (also only ground) is left out too, rows 2 to 23
  // go to the terminal's first rows. Takes effect with the next full
  // repaint. Until it is called, the terminal is 80x25.
  void SetTerminalSize(int rows, int cols);
  // The screen cell (from 0) that the terminal cell (from 0) shows; false
  // for a cell outside the screen.
  bool ScreenCellAt(int termRow, int termCol, int& row, int& col) const;

  // The screen's rows up to the last one that holds a visible character or
  // lies above `cursorRow`, in their colours, each ended by a line end: for
  // the normal screen after the program has left the alternate one. Grey on
  // black is shown in the terminal's own colours, and blanks in them at a
  // row's end are left out.
  std::string RowsForShell(const Screen& screen, int cursorRow) const;

 private:
  struct Glyph {
    std::string text;
    bool acs = false;      // sent in the alternate character set
    bool reverse = false;  // a block: a blank in reverse video
  };
  Glyph MakeGlyph(std::uint8_t ch) const;
  std::string AttrString(std::uint8_t attr, bool reverse, bool shellDefault) const;
  // What makes a blinking cell differ from a steady one: blink, or where
  // the terminal has none another attribute the cell does not use yet.
  std::string BlinkString(bool boldUsed, bool reverseUsed) const;
  // The colour strings for a PC foreground (0..15) and background (0..7).
  std::string ColorString(int fg, int bg) const;
  // Appends what switches to the cell's attribute and character set, then the character.
  void PutCell(std::string& out, Cell cell, bool shellDefault, int& currentKey, bool& acsOn) const;
  // Appends what switches the terminal to the attribute of `cell`'s glyph.
  void SwitchAttr(std::string& out, Cell cell, bool shellDefault, int& currentKey, bool& acsOn) const;
  // How many cells from (row, col) on (counted from 0), all equal to the
  // one there and all changed (every cell is, in a `full` repaint), go out
  // as one repeated character (0 when they cannot or that costs more).
  int RepeatableRun(const Screen& screen, int row, int col, bool full) const;
  // The terminal row (from 0) that shows screen row `row` (from 0), -1 for none.
  int TermRow(int row) const { return termRows_[row]; }
  // Takes the terminal's cursor to (terminal) row and column, unless it is there.
  void MoveTo(std::string& out, int termRow, int termCol);
  // Sends `cell` at screen (row, col), from 0, on terminal row `tr`.
  void PutOne(std::string& out, const Screen& screen, int row, int col, int tr);
  // Sends a run of `run` equal cells from screen (row, col) as one repeat.
  void PutRun(std::string& out, const Screen& screen, int row, int col, int tr, int run);
  // Places the cursor, shows or hides it, after the cells.
  void PlaceCursor(std::string& out, int cursorRow, int cursorCol, bool cursorVisible, RestingPlace rest);
  // Whether screen (row, col), from 0, is a cell the terminal must not be written at.
  bool Skipped(int row, int col) const;

  TermCaps caps_;
  std::array<Glyph, 256> glyphs_;
  std::array<Cell, Screen::kRows * Screen::kCols> shown_{};
  bool valid_ = false;
  int attrKey_ = -1;  // the attribute the terminal is in, -1 unknown
  bool acsOn_ = false;
  int termRow_ = -1, termCol_ = -1;  // where the terminal's cursor is, -1 unknown
  std::optional<bool> cursorShown_;
  bool skipLastCell_ = false;
  int termRowsTotal_ = Screen::kRows, termColsTotal_ = Screen::kCols;
  std::array<int, Screen::kRows> termRows_{};  // see TermRow
  int left_ = 0;                               // the terminal column of the screen's column 1, from 0
};

// The short message shown while the terminal is smaller than the screen:
// the size needed, the size it has, and that ESC quits.
std::vector<std::string> TooSmallMessage(int rows, int cols);

}  // namespace tav
