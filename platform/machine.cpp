/*
 * Gives the program's routines access to the current console's screen, adapter type and mouse,
 * passing results back through 16-bit references. Only the row clearing ends in a dispatch point,
 * so a trap routine may run before it returns.
 */
#include "platform/machine.h"

#include <algorithm>

#include "platform/console.h"

namespace tav {
namespace {

Int16 ToInt16(long v) { return static_cast<Int16>(v); }

}  // namespace

void ClearToEol() {
  Console& con = Con();
  Screen& screen = con.screen();
  int row = con.cursorRow();
  // After column 80 is written the cursor column is 81; the clamp then reads and blanks column 80.
  int col = std::min(con.cursorCol(), Screen::kCols);
  const std::uint8_t attr = screen.at(row, col).attr;
  for (int c = col; c <= Screen::kCols; ++c) screen.Put(row, c, Cell{' ', attr});
  con.Dispatch();
}

void IsColorAdapter(Int16& result) { result = Con().backend().IsColor() ? Int16{-1} : Int16{0}; }

void MouseReset(Int16& buttons) { buttons = ToInt16(Con().mouse().Reset()); }
void MouseShow() { Con().mouse().Show(); }
void MouseHide() { Con().mouse().Hide(); }

void MouseGetPos(Int16& x, Int16& y) {
  // The driver fills ints, which an Int16 reference can't bind to, hence the locals.
  int px = 0, py = 0;
  Con().mouse().GetPos(px, py);
  x = ToInt16(px);
  y = ToInt16(py);
}

void MouseSetPos(const Int16& x, const Int16& y) { Con().mouse().SetPos(x, y); }

void MousePressCounts(Int16& left, Int16& right) {
  MouseDriver& m = Con().mouse();
  left = ToInt16(m.TakePressCount(0));
  right = ToInt16(m.TakePressCount(1));
}

void MouseButtonState(Int16& left, Int16& right) {
  MouseDriver& m = Con().mouse();
  left = m.ButtonDown(0) ? Int16{-1} : Int16{0};
  right = m.ButtonDown(1) ? Int16{-1} : Int16{0};
}

void MouseSetRange(const Int16& x1, const Int16& y1, const Int16& x2, const Int16& y2) {
  Con().mouse().SetRange(x1, y1, x2, y2);
}

}  // namespace tav
