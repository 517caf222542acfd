// Replacing a file so that it is never lost half-written, never one that is
// not a regular file, and never any other file than the one checked.
#pragma once

#include <string>
#include <string_view>

#include "dos/regular_file.h"

namespace tav {

// Replaces the file at host path `path` with `bytes` and returns the file
// that now holds them, open for writing, for the steps that follow (the
// date stamp): they act on that file, never on whatever the name stands
// for by then.
//
// The directory of `path` is opened once; every later step names files
// relative to it. What stands at the name must be a regular file, reached
// as an ordinary open for writing reaches it (a symbolic link only as far
// as the kernel lets such an open follow it); a device, FIFO, socket,
// directory or dangling link is refused before anything is written, and so
// is a file without any write permission (the DOS read-only attribute) or
// one the user may not write.
//
// A plain entry of the directory is replaced by a new file there (unnamed
// until it is complete where the file system allows) that is given the old
// file's owner and group, extended attributes and ACL, and mode, flushed,
// and exchanged with the name; only when what came out of the name is the
// file that was checked is it removed, else it is put back. Where the new
// file cannot have all that (more than one link, an owner or group or an
// attribute the caller may not give, a directory that takes no new file, a
// file system without exchange), and always when the name is a symbolic
// link, the file that was opened is rewritten in place through its
// descriptor once its new length has been reserved: no directory reached
// through a link is written.
//
// A failure throws DosError; a signal that ends the program and comes
// before the change is made throws QuitRequest. Either way the old file is
// as it was (a rewrite fails before it starts, except on a device error)
// and no other file is left.
OwnedFd ReplaceFile(const std::string& path, std::string_view bytes);

// ReplaceFile, choosing whether a new file starts unnamed (O_TMPFILE) or
// under a temporary name, as it does where the file system has no unnamed
// files.
OwnedFd ReplaceFileWith(const std::string& path, std::string_view bytes, bool unnamedNewFile);

}  // namespace tav
