// The top of the two screens the program ends on (the closing screen of a
// save and the not-saved report): the title and the maker's notice.
#pragma once

namespace tav {

// Stops the key traps, so nothing runs on top of the report (a pending focus
// key would paint labels over it, a pending Alt-X would save after a failure
// was reported); sets 7 on 0; parks and hides the mouse pointer; clears the
// screen and prints the title, the two notice lines and an empty line.
void BeginExitScreen();

}  // namespace tav
