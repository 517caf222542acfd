// Framed boxes painted straight into the screen cells: five frame styles, a
// title in the top edge, a drop shadow and a box that grows from its centre.
#pragma once

#include <string>

#include "platform/machine.h"

namespace tav {

// left, top, right, bottom name the inner area; the frame lies one cell
// outside it. Style 0 blanks, 1 single, 2 double, 3 double sides, 4 double
// top and bottom (above 4 acts as 4). Effects: bit 0 grows the box from its
// centre, 2 or more adds a shadow. The cursor and the console colours are
// left as they were.
void DrawBox(const Int16& left, const Int16& top, const Int16& right, const Int16& bottom,
             const std::string& title, const Int16& frameStyle, const Int16& effects, const Int16& foreground,
             const Int16& background, const Int16& page);

}  // namespace tav
