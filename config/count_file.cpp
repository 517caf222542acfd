// Counting an open tagline file: which path counts it, the read() path
// that takes what no other path can, and the buffer that reads go to.
#include "config/count_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::uint64_t CountByRead(int fd, std::uint64_t len, std::uint8_t* buffer, std::size_t block, CountState& state,
                          const CountProgress& progress) {
  std::uint64_t done = 0;
  while (done < len && !state.carry.ended) {
    BeforeBlockingCall();  // the running count is on show while the read waits
    const ssize_t got = ::read(fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(block, len - done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno(errno, "read tagline file");
    if (got == 0) break;
    state.count += CountTaglinesFast(buffer, static_cast<std::size_t>(got), state.carry);
    done += static_cast<std::uint64_t>(got);
    if (progress) progress(state.count);
  }
  return done;
}

std::uint64_t CountTaglinesInFile(int fd, const CountProgress& progress, const CountPlan& plan) {
  using Path = CountPlan::Path;
  CountState state;
  struct stat st {};
  // Only a regular file of known size is mapped or split: anything else
  // (and a file whose size says nothing, as in /proc) is read as it comes.
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  const std::size_t block = std::max<std::size_t>(plan.block, 1);
  const PageBuffer buffer = PageAlignedBuffer(block);
  if (!buffer) throw DosError(doserr::kOutOfMemory, "count: buffer");
  std::uint64_t offset = 0;
  if (sized && plan.path != Path::kRead) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const bool threaded = plan.path == Path::kThreaded ||
                          (plan.path == Path::kChoose && size >= plan.threadedFrom && CountWorkers(plan) > 1);
    offset = threaded ? CountThreaded(fd, size, state, progress, plan)
                      : CountMapped(fd, size, buffer.get(), state, progress, plan);
    if (state.carry.ended) return state.count;
    // What the file holds past that point (it grew, or was not mapped) is
    // read from there on.
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno(errno, "seek tagline file");
  }
  CountByRead(fd, ~std::uint64_t{0}, buffer.get(), block, state, progress);
  return state.count;
}

}  // namespace tav
