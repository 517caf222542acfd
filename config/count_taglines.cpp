// Counting the taglines of a tagline file: a read loop over the fast kernel.
#include "config/count_taglines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "config/count_kernel.h"
#include "platform/blocking.h"
#include "platform/dosfs.h"
#include "platform/errors.h"

namespace tav {
namespace {

constexpr std::size_t kPage = 4096;

struct FreeBuffer {
  void operator()(std::uint8_t* p) const { std::free(p); }
};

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

std::uint64_t CountTaglinesInFile(int fd, const std::function<void(std::uint64_t)>& afterBlock,
                                  std::size_t blockSize) {
  // Page-aligned: the kernel's copy into a buffer that starts 16 bytes into a
  // page (where a large malloc block starts) runs at a third of the speed on
  // some processors.
  const std::size_t size = (blockSize + kPage - 1) / kPage * kPage;
  std::unique_ptr<std::uint8_t, FreeBuffer> buffer(
      static_cast<std::uint8_t*>(std::aligned_alloc(kPage, size)));
  if (!buffer) throw DosError(doserr::kOutOfMemory, "count: buffer");
  LineCarry carry;
  std::uint64_t count = 0;
  while (!carry.ended) {
    BeforeBlockingCall();  // the running count is on show while the read waits
    const ssize_t got = ::read(fd, buffer.get(), blockSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, "read tagline file");
    }
    if (got == 0) break;
    count += CountTaglinesFast(buffer.get(), static_cast<std::size_t>(got), carry);
    if (afterBlock) afterBlock(count);
  }
  return count;
}

std::uint64_t CountTaglines(const std::string& dosName, const CountProgress& progress) {
  BeforeBlockingCall();  // the caller's message is on show while the file opens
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
