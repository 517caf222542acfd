// Opening a file only when it is a regular file. FIFOs, devices, sockets and
// directories are never opened as files: opening a FIFO can wait for a
// writer and opening a device can have effects of its own (a tape rewinds, a
// terminal becomes the controlling one), so what a name stands for is looked
// at before the open and checked again on what was opened.
#pragma once

#include <sys/stat.h>

#include <string>

namespace tav {

// Opens `path` (symbolic links followed as the kernel follows them for any
// open) with `flags` plus O_CLOEXEC and O_NOCTTY, without blocking on the
// open, and only when it is a regular file, both before the open and in
// what was opened. Returns the descriptor, in blocking mode, and fills `st`
// with what was opened; or -1 with errno set: the open's own error, EISDIR
// for a directory, EINVAL for anything else that is not a regular file, or
// ENOENT for a dangling link.
int OpenRegularFile(const std::string& path, int flags, struct stat& st);
// The same for `name` in the directory open as `dirFd` (or AT_FDCWD). With
// `followLink` false a symbolic link is not followed: the open fails with
// ELOOP, so that what was opened is the directory's own entry.
int OpenRegularFileAt(int dirFd, const std::string& name, int flags, struct stat& st, bool followLink = true);

// The errno that OpenRegularFile gives for a name that is neither missing
// nor a regular file.
bool IsNotRegularFileErrno(int err);

// An open descriptor (or -1) that is closed when it goes.
struct OwnedFd {
  int fd = -1;
  OwnedFd() = default;
  explicit OwnedFd(int f) : fd(f) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  OwnedFd(OwnedFd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  ~OwnedFd() { Close(); }
  void Close();
};

}  // namespace tav
