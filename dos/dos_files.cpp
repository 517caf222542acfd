#include "dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "dos/dos_errors.h"
#include "dos/dos_paths.h"
#include "dos/regular_file.h"
#include "platform/blocking.h"

namespace tav {
namespace {

// Opens the host path of a DOS name, only when it is a regular file (or a
// link to one), and fills `st` with what was opened; -1 with errno set
// otherwise. Critical device errors end the current step through the error
// trap instead of becoming a result.
int OpenHost(const std::string& path, int flags, struct stat& st) {
  const int fd = OpenRegularFile(path, flags, st);
  if (fd < 0 && IsCriticalErrno(errno)) ThrowErrno(errno, "open " + path);
  return fd;
}

int OpenDos(const std::string& name, int flags, struct stat& st) {
  return OpenHost(DosToHostPath(name), flags, st);
}

Int16 ToInt16(long v) { return static_cast<Int16>(v); }

}  // namespace

void FileExists(const std::string& name, Int16& result) {
  BeforeBlockingCall();
  struct stat st;
  OwnedFd f{OpenDos(name, O_RDONLY, st)};
  result = f.fd >= 0 ? Int16{-1} : Int16{0};
}

void GetFileDate(const std::string& name, Int16& month, Int16& day, Int16& year) {
  BeforeBlockingCall();
  struct stat st;
  OwnedFd f{OpenDos(name, O_RDONLY, st)};
  if (f.fd < 0) {
    month = -1;
    return;
  }
  std::tm tm{};
  time_t t = st.st_mtim.tv_sec;
  if (::localtime_r(&t, &tm) == nullptr) {
    month = -1;
    return;
  }
  int y = tm.tm_year + 1900;
  if (y < 1980) {
    year = 1980;
    month = 1;
    day = 1;
  } else if (y > 2107) {
    year = 2107;
    month = 12;
    day = 31;
  } else {
    year = ToInt16(y);
    month = ToInt16(tm.tm_mon + 1);
    day = ToInt16(tm.tm_mday);
  }
}

void SetFileDateTime(const std::string& name, Int16& month, const Int16& day, const Int16& year,
                     const Int16& hour, const Int16& minute, const Int16& second) {
  BeforeBlockingCall();
  std::string path = IsOnReadOnlyDrive(name) ? std::string() : DosToHostPath(name);
  struct stat st;
  OwnedFd f{path.empty() ? -1 : OpenHost(path, O_WRONLY, st)};
  if (f.fd < 0) {
    month = -1;
    return;
  }
  SetFileDateTimeOf(f.fd, month, day, year, hour, minute, second);
}

void SetFileDateTimeOf(int fd, Int16& month, const Int16& day, const Int16& year, const Int16& hour,
                       const Int16& minute, const Int16& second) {
  BeforeBlockingCall();
  struct stat st;
  // The DOS read-only attribute: no write permission bit at all. Even root
  // may not stamp such a file.
  if (::fstat(fd, &st) != 0 || (st.st_mode & 0222) == 0) {
    month = -1;
    return;
  }
  // Pack as DOS does, then unpack: what is stored is what DOS would keep.
  int yearField = (year >= 1980 ? year - 1980 : year - 80) & 0x7F;
  std::tm tm{};
  tm.tm_year = yearField + 80;
  tm.tm_mon = (month & 0x0F) - 1;
  tm.tm_mday = day & 0x1F;
  tm.tm_hour = hour & 0x1F;
  tm.tm_min = minute & 0x3F;
  tm.tm_sec = ((second / 2) & 0x1F) * 2;
  tm.tm_isdst = -1;
  time_t t = ::mktime(&tm);
  if (t == static_cast<time_t>(-1)) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  if (::futimens(fd, times) != 0 && IsCriticalErrno(errno)) ThrowErrno(errno, "stamp the file");
}

void CheckFileAbsent(const std::string& name) {
  BeforeBlockingCall();
  struct stat st;
  OwnedFd f{OpenDos(name, O_RDONLY, st)};
  if (f.fd >= 0) return;
  const int err = errno;
  // A name longer than the system takes names no file that could be there.
  if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || IsNotRegularFileErrno(err)) return;
  ThrowErrno(err, "open " + name);
}

}  // namespace tav
