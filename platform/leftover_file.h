// The one named temporary file the program may have on disk at a time, kept
// where a handler of a fatal signal can still remove it.
#pragma once

#include <sys/types.h>

namespace tav {

// Notes `name` in the directory open as `dirFd` (AT_FDCWD for the current
// one) as the temporary file to remove should the program die now. Noted
// before the name is made, so that no moment is left where the file has
// its name and a dying program would not know it; a name too long to keep
// is not noted. Forget when it has been renamed or removed.
void NoteLeftoverFile(int dirFd, const char* name);
void NoteLeftoverFile(const char* path);
// Notes which file the noted name was made for, once it is made: from then
// on only that file is removed, never another that was put at the name.
void NoteLeftoverFileIs(dev_t dev, ino_t ino);
void ForgetLeftoverFile();
// Removes the noted file, if any. Safe in a signal handler.
void RemoveLeftoverFile();

}  // namespace tav
