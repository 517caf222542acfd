/*
 * Reads a bounded file whole into memory, or gives the reason it did not. The size is tested
 * twice: as the open reported it, then by counting what the reads deliver. A failure returns no
 * bytes, and two helpers word the reasons for names that are no regular file and for oversize
 * files.
 */
#include "dos/option_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "dos/regular_file.h"
#include "platform/blocking.h"

namespace tav {
namespace {

// What a name stands for that is not a regular file.
std::string NotRegular(const std::string& path) {
  // Looks the name up again only to word the message; the refusal already stands if this look
  // fails or differs.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "not a regular file";
  if (S_ISDIR(st.st_mode)) return "a directory, not a file";
  if (S_ISFIFO(st.st_mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "a socket, not a regular file";
  return "not a regular file";
}

std::string TooLarge(std::size_t maxBytes) {
  constexpr std::size_t kKiB = 1024;
  // The largest unit that divides evenly: 1048576 gives "1 MiB", 2048 "2 KiB", 1536 "1536 bytes".
  const std::string bound = maxBytes % (kKiB * kKiB) == 0 ? std::to_string(maxBytes / (kKiB * kKiB)) + " MiB"
                            : maxBytes % kKiB == 0        ? std::to_string(maxBytes / kKiB) + " KiB"
                                                          : std::to_string(maxBytes) + " bytes";
  return "larger than " + bound + ", more than such a file holds";
}

}  // namespace

OptionFileRead ReadOptionFile(const std::string& path, std::size_t maxBytes) {
  BeforeBlockingCall();
  OptionFileRead out;
  struct stat st;
  const OwnedFd file(OpenRegularFile(path, O_RDONLY, st));
  if (file.fd < 0) {
    // Saved first, since the stat in NotRegular can overwrite errno.
    const int err = errno;
    out.outcome = err == ENOENT ? OptionFileRead::kMissing : OptionFileRead::kRefused;
    out.reason = IsNotRegularFileErrno(err) ? NotRegular(path) : std::strerror(err);
    return out;
  }
  // Holds for every early return below; only a complete read changes it.
  out.outcome = OptionFileRead::kRefused;
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    out.reason = TooLarge(maxBytes);
    return out;
  }
  // The size can grow while the file is read: one byte beyond the bound is
  // the most that is read.
  std::size_t have = 0;
  char buffer[16384];
  while (have <= maxBytes) {
    // Never 0 here, so a read of 0 means end of file. With a bound of 20000, full reads ask for
    // 16384, then 3617.
    const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - have);
    const ssize_t n = ::read(file.fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.reason = std::strerror(errno);
      out.bytes.clear();
      return out;
    }
    if (n == 0) break;
    out.bytes.append(buffer, static_cast<std::size_t>(n));
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) {
    out.reason = TooLarge(maxBytes);
    out.bytes.clear();
    return out;
  }
  out.outcome = OptionFileRead::kRead;
  return out;
}

}  // namespace tav
