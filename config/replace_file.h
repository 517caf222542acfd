// Replacing a file so that it is never lost half-written, and never one that
// is not a regular file.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// Replaces the file at host path `path` with `bytes`. What is there must be
// a regular file, reached as an ordinary open for writing reaches it (a
// symbolic link only as far as the kernel lets such an open follow it); a
// device, FIFO, socket, directory or dangling link is refused before
// anything is written, and so is a file without any write permission (the
// DOS read-only attribute) or one the user may not write.
//
// The bytes go to a new file in the directory of the file replaced
// (unnamed until it is complete where the file system allows), which is
// flushed and renamed over it when that keeps the file as users see it: one
// link, its owner and group given to the new file, its permission bits.
// Otherwise the old file is rewritten in place once its new length has been
// reserved. A failure throws DosError; the old file then is as it was (a
// rewrite fails before it starts, except on a device error) and no other
// file is left.
void ReplaceFile(const std::string& path, std::string_view bytes);

// ReplaceFile, choosing whether a new file starts unnamed (O_TMPFILE) or
// under a temporary name, as it does where the file system has no unnamed
// files.
void ReplaceFileWith(const std::string& path, std::string_view bytes, bool unnamedNewFile);

}  // namespace tav
