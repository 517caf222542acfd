// The one named temporary file the program may have on disk at a time, kept
// where a handler of a fatal signal can still remove it.
#pragma once

namespace tav {

// Notes `path` as the temporary file to remove should the program die now;
// a path too long to keep is not noted. Forget when it has been renamed or
// removed.
void NoteLeftoverFile(const char* path);
void ForgetLeftoverFile();
// Removes the noted file, if any. Safe in a signal handler.
void RemoveLeftoverFile();

}  // namespace tav
