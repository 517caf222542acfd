// Reading a scene of files with everything users see of them.
#include "support/file_scene.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace tav::test {

namespace fs = std::filesystem;

// Attributes and content appear only as sizes, so two entries that differ just in bytes of equal
// length print alike although they compare unequal.
std::string Show(const Entry& e) {
  std::ostringstream s;
  s << e.type << " " << e.uid << ":" << e.gid << " " << std::oct << e.mode << std::dec << " links " << e.links
    << " inode " << e.inode << " mtime " << e.mtimeNs << " attrs [" << e.attrs.size() << " bytes] flags "
    << std::hex << e.flags << std::dec << " " << e.content.size() << " bytes";
  return s.str();
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string AttributesOf(const fs::path& path) {
  // 65536 bytes is the Linux limit for the list of names and for a single value, so one call of
  // each kind is enough.
  std::string list(65536, '\0');
  const ssize_t n = ::llistxattr(path.c_str(), list.data(), list.size());
  if (n <= 0) return "";
  list.resize(static_cast<std::size_t>(n));
  std::vector<std::string> names;
  // The list is a run of names each ended by a NUL. For "user.a" and "user.b" the first ends at 6,
  // the next starts at 7 and ends at 13, and 14 is the list's size.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  // The kernel promises no order, so sorting keeps two looks at the same attributes equal.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) {
    std::string value(65536, '\0');
    const ssize_t v = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    // An attribute whose value cannot be read keeps its name with an empty value.
    value.resize(v < 0 ? 0 : static_cast<std::size_t>(v));
    out += name + "=" + value + ";";
  }
  return out;
}

// The flags that chattr sets; those the kernel keeps for itself (extents,
// inline data) differ between files that users see alike.
unsigned FlagsOf(const fs::path& path) {
  constexpr unsigned kChattrFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL |
                                    FS_APPEND_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                                    FS_NOCOMP_FL | FS_DIRSYNC_FL | FS_TOPDIR_FL | FS_PROJINHERIT_FL;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  int flags = 0;
  // A file system without this ioctl counts as having no flags, as does a file that cannot be
  // opened.
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
  ::close(fd);
  return static_cast<unsigned>(flags) & kChattrFlags;
}

Scene Look(const fs::path& root, std::initializer_list<const char*> dirs) {
  Scene scene;
  for (const char* dir : dirs) {
    std::error_code ec;
    // With the error code, a directory that cannot be opened adds no entries instead of throwing.
    // Subdirectories are listed but not entered.
    for (const auto& d : fs::directory_iterator(root / dir, ec)) {
      struct stat st;
      // lstat describes a link itself, not its target; an entry that has vanished meanwhile is
      // left out.
      if (::lstat(d.path().c_str(), &st) != 0) continue;
      Entry e;
      e.type = S_ISREG(st.st_mode)    ? 'f'
               : S_ISLNK(st.st_mode)  ? 'l'
               : S_ISDIR(st.st_mode)  ? 'd'
               : S_ISFIFO(st.st_mode) ? 'p'
               : S_ISSOCK(st.st_mode) ? 's'
               : S_ISCHR(st.st_mode)  ? 'c'
                                      : 'b';
      e.uid = st.st_uid;
      e.gid = st.st_gid;
      // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type
      // already held in type.
      e.mode = st.st_mode & 07777;
      e.links = st.st_nlink;
      e.inode = st.st_ino;
      e.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
      e.attrs = AttributesOf(d.path());
      if (e.type == 'f' || e.type == 'd') e.flags = FlagsOf(d.path());
      // Reading may move the access time, but Entry does not hold it, so one look cannot disturb
      // the next. Fifos and devices are never opened for their content.
      if (e.type == 'f') e.content = ReadAll(d.path());
      if (e.type == 'l') e.content = fs::read_symlink(d.path(), ec).string();
      scene[std::string(dir) + "/" + d.path().filename().string()] = e;
    }
  }
  return scene;
}

}  // namespace tav::test
