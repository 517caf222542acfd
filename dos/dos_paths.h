// DOS file names on the host: drives, current directories and paths.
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

// The DOS drive `letter` (A-Z in either case) is the host directory
// `hostDir`, an absolute path; a later mapping of the same drive replaces it.
// A read-only drive (a CD-ROM) is only ever read: nothing is written there.
void MapDrive(char letter, const std::string& hostDir, bool readOnly = false);
// The drive, mapped or not (a disk image, which is no host directory), is
// read-only.
void SetDriveReadOnly(char letter);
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
// Whether the name is on a read-only drive (a relative name in a working
// directory that is no DOS directory is on none).
bool IsOnReadOnlyDrive(std::string_view dosName);
// DosToHostPath for a file about to be written: on a read-only drive throws
// DosError for EROFS ("disk is write protected."), as DOS refuses a write
// to a CD-ROM.
std::string DosToHostPathForWriting(std::string_view dosName);
// `path` as an absolute host path (a relative one from the working
// directory), for messages that say where a file was looked for.
std::string AbsoluteHostPath(const std::string& path);

}  // namespace tav
