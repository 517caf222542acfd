// The one thing file and device routines (platform/, config/) tell the
// console: a call that can wait is coming. They never print.
#pragma once

namespace tav {

// Called before each call that can wait on a file or a device (open, read,
// write, fsync, rename, a date query or stamp): the current console, if one
// is installed, is brought on show first, so that the user sees what the
// program is doing while it waits.
void BeforeBlockingCall();

}  // namespace tav
