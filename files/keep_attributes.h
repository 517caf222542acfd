// Giving a new file everything users see of the file it replaces.
#pragma once

#include <sys/stat.h>

namespace tav {

// Gives the file open as `to` the owner and group, the extended attributes
// (the ACL among them) and the mode of `from`, whose status is `fromSt`.
// False when any of it cannot be given by this caller (another owner, a
// group the caller is not in, an attribute it may not set, a file system
// that keeps none): the new file then would not look as the old one did.
bool KeepAttributes(int from, const struct stat& fromSt, int to);

// Gives the file open as `to` the inode flags of `from` that a user may set
// (no-dump, no-atime, secure deletion, synchronous writes, compression, no
// copy-on-write and the like); those only the kernel or a privileged user
// sets are left as the kernel made them. Before anything is written, since
// some flags (no copy-on-write) take only on an empty file. False when a
// flag of the old file cannot be given; a file system without inode flags
// keeps none, and then there are none to give.
bool KeepInodeFlags(int from, int to);

}  // namespace tav
