// Owner and group, extended attributes and ACL, mode: copied from the old
// file to the new one, in the order that keeps each of them. The owner
// first, since a change of owner clears the set-id bits; the attributes
// next, the ACL among them, which sets the group bits of the mode from its
// mask; the mode last, which on a file with an ACL sets the mask from the
// group bits, so that both end as they were and the mask never becomes the
// group's own permission.
#include "files/keep_attributes.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace tav {
namespace {

// The names of the extended attributes of `fd`; false when they cannot be
// listed. A file system without them has none.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string buf;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    buf.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, buf.data(), buf.size());
    if (got >= 0) {
      buf.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // grew in between: ask again
  }
  for (std::size_t at = 0; at < buf.size();) {
    const std::size_t end = buf.find('\0', at);
    const std::size_t stop = end == std::string::npos ? buf.size() : end;
    if (stop > at) names.push_back(buf.substr(at, stop - at));
    at = stop + 1;
  }
  return true;
}

bool AttributeValue(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The new file gets exactly the old one's attributes: those it has and the
// old one has not (a default ACL of the directory, inherited when it was
// made) go.
bool CopyAttributes(int from, int to) {
  std::vector<std::string> want, have;
  if (!AttributeNames(from, want) || !AttributeNames(to, have)) return false;
  for (const std::string& name : have) {
    if (std::find(want.begin(), want.end(), name) != want.end()) continue;
    if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  std::string value;
  for (const std::string& name : want) {
    if (!AttributeValue(from, name, value)) return false;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// The inode flags that the owner of a file may change without privilege.
// The append-only and immutable flags need CAP_LINUX_IMMUTABLE, data
// journalling CAP_SYS_RESOURCE, and the rest (extents, inline data,
// encryption, verity, case folding, ...) are the kernel's own.
constexpr unsigned kUserFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                                FS_NOATIME_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL | FS_DIRSYNC_FL |
                                FS_TOPDIR_FL | FS_PROJINHERIT_FL;

// Errors of a file system (or a kind of file) that has no inode flags.
bool NoFlagsHere(int err) {
  return err == ENOTTY || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

}  // namespace

bool KeepInodeFlags(int from, int to) {
  int want = 0;
  if (::ioctl(from, FS_IOC_GETFLAGS, &want) != 0) return NoFlagsHere(errno);
  want &= static_cast<int>(kUserFlags);
  int have = 0;
  if (::ioctl(to, FS_IOC_GETFLAGS, &have) != 0) return want == 0 && NoFlagsHere(errno);
  const int target = (have & ~static_cast<int>(kUserFlags)) | want;
  if (target == have) return true;
  if (::ioctl(to, FS_IOC_SETFLAGS, &target) != 0) return false;
  // A file system may take the call and drop a flag it does not keep.
  int now = 0;
  return ::ioctl(to, FS_IOC_GETFLAGS, &now) == 0 && (now & static_cast<int>(kUserFlags)) == want;
}

bool KeepAttributes(int from, const struct stat& fromSt, int to) {
  struct stat st;
  if (::fstat(to, &st) != 0) return false;
  // A setgid directory gives a new file its own group: it goes back as well.
  if ((st.st_uid != fromSt.st_uid || st.st_gid != fromSt.st_gid) &&
      ::fchown(to, fromSt.st_uid, fromSt.st_gid) != 0)
    return false;
  if (!CopyAttributes(from, to)) return false;
  const mode_t mode = fromSt.st_mode & 07777;
  // File systems that keep no modes (FAT) refuse the change; their files
  // all show the same mode anyway, which the check below finds.
  if (::fchmod(to, mode) != 0 && errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS)
    return false;
  return ::fstat(to, &st) == 0 && (st.st_mode & 07777) == mode && st.st_uid == fromSt.st_uid &&
         st.st_gid == fromSt.st_gid;
}

}  // namespace tav
