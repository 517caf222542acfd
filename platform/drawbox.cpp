/*
 * Paints framed boxes cell by cell into the current console's screen, bypassing its cursor and
 * colours. The entry point decodes its arguments and then paints the box once, or repaints it at
 * growing sizes until it reaches full size. A dispatch point follows each painting, so a trap
 * routine may run between steps.
 */
#include "platform/drawbox.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/console.h"

namespace tav {
namespace {

struct Frame {
  std::uint8_t topLeft, top, topRight, side, bottomLeft, bottom, bottomRight;
};

constexpr Frame kFrames[5] = {
    {32, 32, 32, 32, 32, 32, 32},        {218, 196, 191, 179, 192, 196, 217},
    {201, 205, 187, 186, 200, 205, 188}, {214, 196, 183, 186, 211, 196, 189},
    {213, 205, 184, 179, 212, 205, 190},
};

void PutRun(Screen& screen, int row, int col, const std::vector<std::uint8_t>& chars, std::uint8_t attr) {
  for (std::size_t i = 0; i < chars.size(); ++i)
    screen.Put(row, col + static_cast<int>(i), Cell{chars[i], attr});
}

void DrawOnce(Screen& screen, int left, int top, int right, int bottom, const std::string& title,
              const Frame& f, bool shadow, std::uint8_t attr, std::uint8_t shadowAttr) {
  // For left 10 and right 20 the frame spans columns 9 to 21: 13 cells, 11 of them inner.
  const int width = right - left + 3;  // frame included
  const int inner = right - left + 1;
  std::vector<std::uint8_t> topRow(width, f.top), middle(width, ' '), bottomRow(width, f.bottom);
  topRow.front() = f.topLeft;
  topRow.back() = f.topRight;
  middle.front() = middle.back() = f.side;
  bottomRow.front() = f.bottomLeft;
  bottomRow.back() = f.bottomRight;
  // A title that doesn't fit with its brackets is dropped, not cut: 11 inner cells take at most 8
  // characters.
  if (!title.empty() && static_cast<int>(title.size()) + 2 < inner) {
    topRow[1] = '[';
    for (std::size_t i = 0; i < title.size(); ++i) topRow[2 + i] = static_cast<std::uint8_t>(title[i]);
    topRow[2 + title.size()] = ']';
  }
  PutRun(screen, top - 1, left - 1, topRow, attr);
  const std::vector<std::uint8_t> shadowCells(2, ' ');
  // With a shadow the loop runs one row further, so the bottom edge also gets shadow cells on its
  // left.
  for (int row = top; row <= bottom + (shadow ? 1 : 0); ++row) {
    if (shadow) PutRun(screen, row, left - 3, shadowCells, shadowAttr);
    PutRun(screen, row, left - 1, row == bottom + 1 ? bottomRow : middle, attr);
  }
  if (shadow) {
    // The shadow falls to the lower left, two columns out, and stops two cells short of the right
    // edge.
    PutRun(screen, bottom + 2, left - 3, std::vector<std::uint8_t>(right - left + 3, ' '), shadowAttr);
  } else {
    PutRun(screen, bottom + 1, left - 1, bottomRow, attr);
  }
}

}  // namespace

void DrawBox(const Int16& left, const Int16& top, const Int16& right, const Int16& bottom,
             const std::string& title, const Int16& frameStyle, const Int16& effects, const Int16& foreground,
             const Int16& background, const Int16& /*page*/) {
  Console& con = Con();
  Screen& screen = con.screen();
  auto low = [](Int16 v) { return static_cast<int>(v & 0xFF); };
  const int L = low(left), T = low(top), R = low(right), B = low(bottom);
  const int style = std::min(static_cast<int>(frameStyle & 0xFF), 4);
  const int fx = effects & 0xFF;
  const int fg = foreground & 0xFF;
  const std::uint8_t attr = MakeAttr(fg, background & 0xFF);
  // The background bits are zero, so the shadow's blanks show as black.
  const std::uint8_t shadowAttr = static_cast<std::uint8_t>(fg & 0x0F);
  const bool shadow = fx >= 2;
  const Frame& frame = kFrames[style];

  if ((fx & 1) == 0) {
    DrawOnce(screen, L, T, R, B, title, frame, shadow, attr, shadowAttr);
    con.Dispatch();
    return;
  }
  // Inner columns 10 to 21 start at 15 and 16, then go to 12 and 19, then 10 and 21.
  int l = L + (R - L) / 2, r = R - (R - L) / 2, t = T + (B - T) / 2, b = B - (B - T) / 2;
  for (;;) {
    // Clamping makes each side land exactly on its target, which the exit test below relies on.
    if (l != L) l = std::max(l - 3, L);
    if (r != R) r = std::min(r + 3, R);
    if (t != T) t -= 1;
    if (b != B) b += 1;
    DrawOnce(screen, l, t, r, b, title, frame, shadow, attr, shadowAttr);
    con.backend().PaceBoxStep(con);
    con.Dispatch();
    if (l == L && r == R && t == T && b == B) break;
  }
}

}  // namespace tav
