// The machine-level services: the rest of a row cleared in the colours on
// screen, the adapter test and the mouse driver. Arguments are passed by
// reference and are 16-bit integers; truth values are -1 and 0.
#pragma once

#include <cstdint>

namespace tav {

using Int16 = std::int16_t;

// Blanks from the cursor to the end of its row in the attribute of the cell
// under the cursor; the cursor and the console colours stay as they were.
void ClearToEol();
// 0 on a monochrome adapter, -1 otherwise.
void IsColorAdapter(Int16& result);
void MouseReset(Int16& buttons);
void MouseShow();
void MouseHide();
void MouseGetPos(Int16& x, Int16& y);
void MouseSetPos(const Int16& x, const Int16& y);
void MousePressCounts(Int16& left, Int16& right);
void MouseButtonState(Int16& left, Int16& right);
void MouseSetRange(const Int16& x1, const Int16& y1, const Int16& x2, const Int16& y2);

}  // namespace tav
