// The main input loop: keys for the focused field, clicks by where the
// pointer stands, ESC to leave.
#pragma once

namespace tav {

// Runs until ESC (or a click on the ESC half of the footer) and then leaves
// through the not-saved screen; never returns.
[[noreturn]] void MainLoop();

}  // namespace tav
