// Opening regular files only: looked at by name, opened without blocking,
// checked again on the descriptor.
#include "dos/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tav {
namespace {

int NotRegular(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : EINVAL; }

}  // namespace

int OpenRegularFile(const std::string& path, int flags, struct stat& st) {
  return OpenRegularFileAt(AT_FDCWD, path, flags, st);
}

int OpenRegularFileAt(int dirFd, const std::string& name, int flags, struct stat& st, bool followLink) {
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  struct stat before;
  if (::fstatat(dirFd, name.c_str(), &before, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISLNK(before.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (!S_ISREG(before.st_mode)) {
    errno = NotRegular(before);
    return -1;
  }
  // O_NONBLOCK: should the name have become a FIFO since, the open does not
  // wait for its other end.
  const int fd = ::openat(dirFd, name.c_str(),
                          flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = NotRegular(st);
  } else if (st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
    err = EAGAIN;  // replaced between the look and the open: not what was checked
  } else {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
  }
  ::close(fd);
  errno = err;
  return -1;
}

bool IsNotRegularFileErrno(int err) { return err == EISDIR || err == EINVAL; }

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd = other.fd;
    other.fd = -1;
  }
  return *this;
}

void OwnedFd::Close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace tav
