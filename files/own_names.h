// Names in a directory that others may change too: the save's temporary
// names, removed only while they hold the save's own file, and the copies a
// killed save left behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tav {

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// "NAME.xxxxxx" with six random letters and digits.
std::string TemporaryName(const std::string& name);

// Whether `candidate` is a temporary name that TemporaryName(name) gives.
bool IsTemporaryName(const std::string& candidate, const std::string& name);

// Whether `name` in the directory is, itself and not through a link, the
// file `id`.
bool Holds(int dirFd, const std::string& name, const FileId& id);

// Removes `name` from the directory open as `dirFd` only when it is the
// file `id` at the moment of removal. Where other users may change the
// directory's names (`shared`), the entry is first moved into a directory
// that only this user can change, looked at there and removed there, or
// put back when it is not `id`: nothing another user put at the name in
// the meantime is ever removed. True when it was removed.
bool RemoveIfItIs(int dirFd, const std::string& name, const FileId& id, bool shared);

// Removes every name of the file `id` in the directory, each as
// RemoveIfItIs does.
void RemoveNamesOf(int dirFd, const FileId& id, bool shared);

// Removes the copies that killed saves left in the directory: temporary
// names of `name` that are regular files of this user with one link, older
// than a minute, no larger than `maxSize` and whose bytes `isOwnContent`
// accepts. Nothing else is touched; a copy that cannot be removed stays.
void RemoveLeftCopies(int dirFd, const std::string& name, bool shared, std::size_t maxSize,
                      bool (*isOwnContent)(std::string_view bytes));

}  // namespace tav
