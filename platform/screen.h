// The 80x25 text screen as video memory: a CP437 byte and a PC attribute byte
// per cell (bit 7 blink, bits 6-4 background, bits 3-0 foreground).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tav {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The PC attribute for a console colour pair: foreground 0..31 (16..31 blink),
// background 0..7 (higher values wrap).
constexpr std::uint8_t MakeAttr(int fg, int bg) {
  return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | ((fg & 0x10) ? 0x80 : 0));
}

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // Rows and columns count from 1.
  static constexpr bool Inside(int row, int col) {
    return row >= 1 && row <= kRows && col >= 1 && col <= kCols;
  }
  Cell& at(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& at(int row, int col) const { return cells_[Index(row, col)]; }

  // Writes a cell when it lies on the screen; cells outside are dropped.
  void Put(int row, int col, Cell cell) {
    if (Inside(row, col)) {
      Cell& c = at(row, col);
      if (c != cell) {
        c = cell;
        ++version_;
      }
    }
  }
  void Fill(Cell cell) {
    cells_.fill(cell);
    ++version_;
  }

  // The CP437 bytes of one row.
  std::string RowText(int row) const {
    std::string s(kCols, ' ');
    for (int c = 1; c <= kCols; ++c) s[c - 1] = static_cast<char>(at(row, c).ch);
    return s;
  }

  // Grows whenever a cell changes, so a presenter can skip an unchanged screen.
  std::uint64_t version() const { return version_; }

 private:
  static constexpr int Index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  std::array<Cell, kRows * kCols> cells_{};
  std::uint64_t version_ = 0;
};

}  // namespace tav
