#include "config/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dosfs.h"

namespace tav {
namespace {

// The temporary file: closed and removed unless it became the new file.
struct TempFile {
  std::string path;
  int fd = -1;
  bool renamed = false;
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!renamed && !path.empty()) ::unlink(path.c_str());
  }
};

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, what);
    }
    // A write that takes nothing and reports no error: the disk is full.
    if (n == 0) ThrowErrno(ENOSPC, what);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Makes the rename itself durable. The new file is in place already, so a
// directory that cannot be synced (some file systems refuse) changes nothing
// the user could act on.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

void ReplaceFile(const std::string& requested, std::string_view bytes) {
  std::string path = requested;
  if (path.empty()) ThrowErrno(ENOENT, "replace: no name");
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }

  bool hadOld = false;
  mode_t mode = 0;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR, "replace " + path);
    if ((st.st_mode & 0222) == 0) ThrowErrno(EACCES, "replace read-only " + path);
    if (::access(path.c_str(), W_OK) != 0) ThrowErrno(errno, "replace " + path);
    hadOld = true;
    mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = 0666 & ~CurrentUmask();
  } else {
    ThrowErrno(errno, "replace " + path);
  }

  TempFile temp;
  std::string name = DirectoryOf(path) + "/" + NameOf(path) + ".XXXXXX";
  temp.fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (temp.fd < 0) ThrowErrno(errno, "create temporary for " + path);
  temp.path = name;

  // The owner first (which may clear set-id bits), then the permission bits.
  // File systems that keep no owners or modes (FAT) refuse these; that is no
  // reason to refuse the save.
  if (hadOld && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
    (void)::fchown(temp.fd, st.st_uid, st.st_gid);
  if (::fchmod(temp.fd, mode) != 0 && errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
    ThrowErrno(errno, "chmod " + temp.path);

  WriteAll(temp.fd, bytes, "write " + temp.path);
  if (::fsync(temp.fd) != 0 && errno != EINVAL) ThrowErrno(errno, "fsync " + temp.path);
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno, "close " + temp.path);
  if (::rename(temp.path.c_str(), path.c_str()) != 0) ThrowErrno(errno, "rename to " + path);
  temp.renamed = true;
  SyncDirectory(DirectoryOf(path));
}

}  // namespace tav
