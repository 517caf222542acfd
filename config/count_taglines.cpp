// Counting the taglines of a tagline file: the file opened by its DOS name,
// then counted by CountTaglinesInFile.
#include "config/count_taglines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dosfs.h"
#include "platform/errors.h"

namespace tav {
namespace {

struct FileHandle {
  int fd = -1;
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::uint64_t CountTaglines(const std::string& dosName, const CountProgress& progress) {
  const std::string path = DosToHostPath(dosName);
  FileHandle file;
  // Not blocking on open, so that a named pipe cannot hang the save here.
  file.fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file.fd < 0) ThrowErrno(path.empty() ? ENOENT : errno, "open tagline file " + path);
  struct stat st;
  if (::fstat(file.fd, &st) != 0) ThrowErrno(errno, "stat tagline file " + path);
  // DOS refuses to open a directory as a file: access denied.
  if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR, "tagline file is a directory: " + path);
  const int flags = ::fcntl(file.fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
  (void)::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return CountTaglinesInFile(file.fd, progress);
}

}  // namespace tav
