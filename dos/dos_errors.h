// Host errors as the DOS error numbers that the program tells apart.
#pragma once

#include <string>

namespace tav {

namespace doserr {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermission = 70;
inline constexpr int kNotReady = 71;
inline constexpr int kMediaError = 72;
// A failure the program's reason table does not know.
inline constexpr int kOther = 5;
}  // namespace doserr

// The DOS error number of a host errno value.
int DosErrorFromErrno(int err);

// True for the errors a DOS critical-error handler would see (device not
// ready, media error, I/O error): these are never turned into a plain result.
bool IsCriticalErrno(int err);

// Throws DosError for the host error `err` (kept beside its DOS number) met
// while doing `what`.
[[noreturn]] void ThrowErrno(int err, const std::string& what);

}  // namespace tav
