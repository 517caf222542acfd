// Counting an open tagline file: which path counts it, the read() path
// that takes what no other path can, and the buffer that reads go to.
#include "config/count_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/blocking.h"
#include "platform/dosfs.h"
#include "platform/errors.h"

namespace tav {

void FreePageBuffer::operator()(std::uint8_t* p) const { std::free(p); }

PageBuffer PageAlignedBuffer(std::size_t size) {
  constexpr std::size_t kPage = 4096;
  return PageBuffer(static_cast<std::uint8_t*>(std::aligned_alloc(kPage, (size + kPage - 1) / kPage * kPage)));
}

namespace {

// read() in blocks from where the file's own offset stands to the end of the
// file or of the text.
void CountByRead(int fd, CountState& state, const CountProgress& progress, std::size_t block) {
  if (block == 0) block = 1;
  const PageBuffer buffer = PageAlignedBuffer(block);
  if (!buffer) throw DosError(doserr::kOutOfMemory, "count: buffer");
  while (!state.carry.ended) {
    BeforeBlockingCall();  // the running count is on show while the read waits
    const ssize_t got = ::read(fd, buffer.get(), block);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, "read tagline file");
    }
    if (got == 0) break;
    state.count += CountTaglinesFast(buffer.get(), static_cast<std::size_t>(got), state.carry);
    if (progress) progress(state.count);
  }
}

}  // namespace

std::uint64_t CountTaglinesInFile(int fd, const CountProgress& progress, const CountPlan& plan) {
  using Path = CountPlan::Path;
  CountState state;
  struct stat st {};
  // Only a regular file of known size is mapped or split: anything else
  // (and a file whose size says nothing, as in /proc) is read as it comes.
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  std::uint64_t offset = 0;
  if (sized && plan.path != Path::kRead) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const bool threaded = plan.path == Path::kThreaded ||
                          (plan.path == Path::kChoose && size >= plan.threadedFrom && CountWorkers(plan) > 1);
    offset = threaded ? CountThreaded(fd, size, state, progress, plan)
                      : CountMapped(fd, size, state, progress, plan);
    if (state.carry.ended) return state.count;
    // What the file holds past that point (it grew, or was not mapped) is
    // read from there on.
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno(errno, "seek tagline file");
  }
  CountByRead(fd, state, progress, plan.block);
  return state.count;
}

}  // namespace tav
