/*
 * Turns host errno values into DOS error numbers through a fixed switch and throws them as
 * DosError, which keeps the errno as well because several values share one number.
 */
#include "dos/dos_errors.h"

#include <cerrno>

#include "platform/errors.h"

namespace tav {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOMEM:
      return doserr::kOutOfMemory;
    case EIO:
      return doserr::kDeviceIo;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return doserr::kDiskFull;
    case EMFILE:
    case ENFILE:
      return doserr::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return doserr::kPermission;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return doserr::kNotReady;
    case EBADMSG:
    case EMEDIUMTYPE:
      return doserr::kMediaError;
    case ENOENT:
      return 2;  // file not found
    case ENOTDIR:
      return 3;  // path not found
    default:
      // Any errno without a case ends here: ENAMETOOLONG, for one, gives 5.
      return doserr::kOther;
  }
}

bool IsCriticalErrno(int err) {
  // These are exactly the values that DosErrorFromErrno maps to 57, 71 and 72, so the two lists
  // must change together.
  return err == EIO || err == ENXIO || err == ENODEV || err == ENOMEDIUM || err == EBADMSG ||
         err == EMEDIUMTYPE;
}

void ThrowErrno(int err, const std::string& what) { throw DosError(DosErrorFromErrno(err), what, err); }

}  // namespace tav
