// DOS file names on the host, and host errors as DOS error numbers.
//
// A DOS name is CP437 text: "\" separates directories, a drive letter with
// its colon names a host directory (the one mapped to that drive, else the
// host root "/"), a name with a leading "\" and no drive is on the current
// drive, a name without a leading "\" is relative to the current directory,
// and every component matches case-insensitively (A-Z = a-z) when no exact
// match exists. "." and ".." are resolved as DOS resolves them, before the
// host is asked: ".." at a drive's root stays there, so no name reaches
// outside the directory its drive maps to.
//
// Each drive has a current directory (its root until changed). The working
// directory is where relative names on the current drive start: the current
// directory of the current drive once entered, or a directory that is no DOS
// directory, from which ".." climbs no further.
#pragma once

#include <string>
#include <string_view>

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

// The DOS drive `letter` (A-Z in either case) is the host directory
// `hostDir`, an absolute path; a later mapping of the same drive replaces it.
void MapDrive(char letter, const std::string& hostDir);
// The drive that a name with a leading "\" and no drive letter is on: C:
// until set. As "X:" at the DOS prompt, a change leaves the working
// directory behind until the new current directory is entered.
void SetCurrentDrive(char letter);
// As CD: the current directory of the drive `dosDir` is on (the current
// drive without a letter) becomes `dosDir`, taken from the drive's current
// directory unless it starts with "\".
void ChangeDirectory(std::string_view dosDir);
// The host directory of the current directory of the current drive.
std::string CurrentDirectoryHostPath();
// The working directory is now that directory (the caller has changed to it).
void EnteredCurrentDirectory();
// The working directory is taken as it is: inside the host directory of the
// current drive it is the current directory at that place there; outside
// it, relative names start from it and ".." stops at it.
void TakeWorkingDirectory();
// No drive mapped, every current directory the root, the current drive C:,
// the working directory outside it.
void ClearDriveMappings();

// The host path for a DOS name; the name ends at its first NUL. An empty name
// gives an empty path, which names nothing.
std::string DosToHostPath(std::string_view dosName);

// The DOS error number of a host errno value.
int DosErrorFromErrno(int err);

// True for the errors a DOS critical-error handler would see (device not
// ready, media error, I/O error): these are never turned into a plain result.
bool IsCriticalErrno(int err);

// Throws DosError for the current errno.
[[noreturn]] void ThrowErrno(int err, const std::string& what);

}  // namespace tav
