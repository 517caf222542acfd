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
  // The locale's character set is UTF-8: CP437 is shown as Unicode.
  bool utf8 = true;
  // The locale's character set: each CP437 character it has is sent as
  // itself; line drawing it lacks goes through the alternate character set,
  // anything else it lacks shows as "?". Null: UTF-8 or ASCII, as `utf8` says.
  std::shared_ptr<const LocaleCharset> charset;
  // Cursor to a cell, counted from 0.
  std::function<std::string(int row, int col)> moveTo;
  // ANSI colour numbers: 0..15 (foreground), 0..7 (background).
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

// ANSI colour caps for tests and for terminals without a description.
TermCaps AnsiCaps(int colors, bool utf8);

class Presenter {
 public:
  explicit Presenter(TermCaps caps);

  // What to send so that the terminal shows `screen` and the cursor at
  // (row, col), 1-based, shown or hidden. Empty when nothing changed.
  std::string Update(const Screen& screen, int cursorRow, int cursorCol, bool cursorVisible);
  // The terminal's contents are unknown (start, resume, resize): the next
  // Update clears it and sends every cell.
  void Invalidate();
  // The bottom-right cell of the terminal is not written (a terminal that
  // would scroll when it is).
  void SetSkipLastCell(bool skip) { skipLastCell_ = skip; }
  // A terminal of 24 rows: screen rows 1 to 23 are shown in place, row 24
  // (which only ever holds the ground) is left out and row 25 is shown on
  // the terminal's last row. Takes effect with the next full repaint.
  void SetFolded(bool folded) { folded_ = folded; }
  bool folded() const { return folded_; }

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
  // Appends what switches to the cell's attribute and character set, then the character.
  void PutCell(std::string& out, Cell cell, bool shellDefault, int& currentKey, bool& acsOn) const;
  // Appends what switches the terminal to the attribute of `cell`'s glyph.
  void SwitchAttr(std::string& out, Cell cell, bool shellDefault, int& currentKey, bool& acsOn) const;
  // How many cells from (row, col) on (counted from 0), all equal to the
  // one there and all changed (every cell is, in a `full` repaint), go out
  // as one repeated character (0 when they cannot or that costs more).
  int RepeatableRun(const Screen& screen, int row, int col, bool full) const;
  // The terminal row (from 0) that shows screen row `row` (from 0), -1 for none.
  int TermRow(int row) const;

  TermCaps caps_;
  std::array<Glyph, 256> glyphs_;
  std::array<Cell, Screen::kRows * Screen::kCols> shown_{};
  bool valid_ = false;
  int attrKey_ = -1;  // the attribute the terminal is in, -1 unknown
  bool acsOn_ = false;
  int termRow_ = -1, termCol_ = -1;  // where the terminal's cursor is, -1 unknown
  std::optional<bool> cursorShown_;
  bool skipLastCell_ = false;
  bool folded_ = false;
};

// The short message shown while the terminal is smaller than the screen:
// the size needed, the size it has, and that ESC quits.
std::vector<std::string> TooSmallMessage(int rows, int cols);

}  // namespace tav
