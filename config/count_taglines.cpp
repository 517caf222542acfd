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
#include "platform/regular_file.h"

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
  // Only a regular file is counted: a name that has become a FIFO or a
  // device since the form looked is refused without waiting on it.
  struct stat st;
  file.fd = OpenRegularFile(path, O_RDONLY, st);
  if (file.fd < 0) ThrowErrno(errno, "open tagline file " + path);
  (void)::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return CountTaglinesInFile(file.fd, progress);
}

}  // namespace tav
