// Replacing a file so that it is never lost half-written, never one that is
// not a regular file, and never any other file than the one checked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/regular_file.h"

namespace tav {

// What a save's own file holds, to know a copy that a killed save left.
struct OwnContent {
  bool (*accepts)(std::string_view bytes) = nullptr;
  std::size_t maxSize = 0;
};

// Replaces the file at host path `path` with `bytes` and returns the file
// that now holds them, open for writing, for the steps that follow (the
// date stamp): they act on that file, never on whatever the name stands
// for by then.
//
// The directory of `path` is opened once; every later step names files
// relative to it. What stands at the name must be a regular file, reached
// as an ordinary open for writing reaches it, with the kernel's guards of
// sticky world-writable directories applied whatever the system's settings:
// there a symbolic link is followed, and a file replaced, only when it
// belongs to the user or to the directory's owner. A device, FIFO, socket,
// directory or dangling link is refused before anything is written, and so
// is a file without any write permission (the DOS read-only attribute) or
// one the user may not write.
//
// A plain entry of the directory is replaced by a new file there (unnamed
// until it is complete where the file system allows) that is given the old
// file's owner and group, extended attributes and ACL, inode flags and
// mode, flushed, and exchanged with the name; only when what came out of
// the name is the file that was checked is it removed, else it is put back.
// Where the new file cannot have all that (more than one link, an owner or
// group or an attribute or flag the caller may not give), where the name
// cannot be exchanged (a file mounted over the name, an append-only
// directory, a file system without exchange) or the new file finds no room,
// and always when the name is a symbolic link, the file that was opened is
// rewritten in place through its descriptor: one write of the whole
// content from offset 0, padded with Ctrl-Z (the DOS end-of-text mark) up to
// the old length where the new content is shorter, and only then the
// truncation. No directory reached through a link is written.
//
// With `own.accepts` set, the copies that killed saves left under the
// temporary names of `path` are removed first (see RemoveLeftCopies).
//
// A failure throws DosError; a signal that ends the program and comes
// before the change is made throws QuitRequest. Either way the old file is
// as it was (a rewrite fails before it starts, except on a device error)
// and no other file is left.
OwnedFd ReplaceFile(const std::string& path, std::string_view bytes, const OwnContent& own = {});

}  // namespace tav
