// Counting the taglines of a tagline file: the file opened by its DOS name,
// then counted by CountTaglinesInFile.
#include "count/count_taglines.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "dos/dos_errors.h"
#include "dos/dos_paths.h"
#include "dos/regular_file.h"
#include "platform/blocking.h"
#include "platform/errors.h"

namespace tav {
std::uint64_t CountTaglines(const std::string& dosName, const CountProgress& progress) {
  BeforeBlockingCall();  // the caller's message is on show while the file opens
  const std::string path = DosToHostPath(dosName);
  // Only a regular file is counted: a name that has become a FIFO or a
  // device since the form looked is refused without waiting on it.
  struct stat st;
  const OwnedFd file(OpenRegularFile(path, O_RDONLY, st));
  if (file.fd < 0) ThrowErrno(errno, "open tagline file " + path);
  (void)::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return CountTaglinesInFile(file.fd, progress);
}

}  // namespace tav
