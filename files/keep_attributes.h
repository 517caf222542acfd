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

}  // namespace tav
