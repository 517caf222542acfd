// Replacing a file so that it is never lost half-written.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// Replaces the file at host path `path` with `bytes`: the bytes go to a new
// temporary file in the same directory, which is flushed to disk, given the
// old file's permission bits (or the usual creation mode when there was no
// old file) and renamed over `path`. At every moment `path` is either the old
// file or the complete new one. A failure throws DosError, and any exception
// removes the temporary file. A symbolic link at `path` keeps its place: the
// file it points to is the one replaced. An old file without any write
// permission (the DOS read-only attribute), or one that the user may not
// write, is refused as it would be by an ordinary rewrite.
void ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace tav
