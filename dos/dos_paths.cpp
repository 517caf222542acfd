#include "dos/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "dos/dos_errors.h"
#include "form/ascii.h"
#include "platform/cp437.h"

namespace tav {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring the case of A-Z; the
// name itself when there is none.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  std::string base = dir.empty() ? std::string(".") : dir;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(base.c_str()), ::closedir);
  if (!d) return name;
  while (dirent* e = ::readdir(d.get())) {
    if (SameAsciiLetters(e->d_name, name)) return e->d_name;
  }
  return name;
}

// Where the working directory stands among the DOS directories.
enum class WorkingDir {
  kOffDrive,    // not known as a DOS directory: relative names start there and ".." stops there
  kCurrentDir,  // the current directory of the current drive
  kElsewhere,   // the current directory has moved away from it (a CD or a drive change)
};

// One DOS drive: its host directory (empty: the host root) and its current
// directory, as the names of the directories from its root.
struct Drive {
  std::string dir;
  std::vector<std::string> parts;
  bool readOnly = false;
};

struct Drives {
  std::array<Drive, 26> drives;
  char current = 'C';
  WorkingDir working = WorkingDir::kOffDrive;
  Drive& Of(char letter) { return drives[static_cast<std::size_t>(AsciiUpper(letter) - 'A')]; }
  // The host directory of the drive's root, ending in "/".
  std::string Root(char letter) {
    const std::string& d = Of(letter).dir;
    return d.empty() ? std::string("/") : (d.back() == '/' ? d : d + "/");
  }
};
Drives gDrives;

// The directories and name of a DOS name (UTF-8, without its drive and
// leading "\"), taken from `parts` and with "." and ".." resolved as DOS
// resolves them: ".." at the top stays there and is counted in `above`.
struct Resolved {
  std::vector<std::string> parts;
  std::size_t above = 0;
  bool trailingSeparator = false;  // "X\" is never a file
};

Resolved Resolve(const std::string& name, std::vector<std::string> parts) {
  Resolved r;
  r.parts = std::move(parts);
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t end = name.find_first_of("\\/", pos);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(pos, end - pos);
    r.trailingSeparator = part.empty() && end == name.size() && pos > 0;
    if (part == "..") {
      if (r.parts.empty())
        ++r.above;
      else
        r.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      r.parts.push_back(part);
    }
    pos = end + 1;
  }
  return r;
}

// `start` (empty: the working directory) followed by `parts`, each matched
// case-insensitively when no exact match exists.
std::string HostPath(const std::string& start, const std::vector<std::string>& parts,
                     bool trailingSeparator) {
  if (parts.empty()) return start.empty() ? std::string(".") : start;
  std::string result = start;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string candidate = result + parts[i];
    if (!Exists(candidate)) candidate = result + MatchComponent(result, parts[i]);
    result = candidate;
    if (i + 1 < parts.size() || trailingSeparator) result += '/';
  }
  return result;
}

// A DOS name, cut at its first NUL: its drive (the current one unless it
// names one), whether it starts at that drive's root, and what follows the
// drive and the leading separator.
struct DosName {
  char drive = 0;
  bool namesDrive = false;
  bool rooted = false;
  std::string_view rest;
};

DosName SplitDosName(std::string_view dosName) {
  if (auto nul = dosName.find('\0'); nul != std::string_view::npos) dosName = dosName.substr(0, nul);
  DosName n;
  n.drive = gDrives.current;
  if (dosName.size() >= 2 && dosName[1] == ':' && IsAsciiLetter(dosName[0])) {
    n.drive = AsciiUpper(dosName[0]);
    n.namesDrive = true;
    dosName.remove_prefix(2);
  }
  n.rooted = !dosName.empty() && (dosName[0] == '\\' || dosName[0] == '/');
  if (n.rooted) dosName.remove_prefix(1);
  n.rest = dosName;
  return n;
}

// The host's working directory; none when it cannot be had.
std::optional<std::string> WorkingDirectory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

}  // namespace

void MapDrive(char letter, const std::string& hostDir, bool readOnly) {
  if (!IsAsciiLetter(letter) || hostDir.empty()) return;
  gDrives.Of(letter).dir = hostDir;
  gDrives.Of(letter).readOnly = readOnly;
}

void SetDriveReadOnly(char letter) {
  if (IsAsciiLetter(letter)) gDrives.Of(letter).readOnly = true;
}

void SetCurrentDrive(char letter) {
  if (!IsAsciiLetter(letter) || AsciiUpper(letter) == gDrives.current) return;
  gDrives.current = AsciiUpper(letter);
  gDrives.working = WorkingDir::kElsewhere;
}

void ChangeDirectory(std::string_view dosDir) {
  const DosName n = SplitDosName(dosDir);
  Drive& d = gDrives.Of(n.drive);
  d.parts = Resolve(Cp437ToUtf8(n.rest), n.rooted ? std::vector<std::string>{} : d.parts).parts;
  if (n.drive == gDrives.current) gDrives.working = WorkingDir::kElsewhere;
}

std::string CurrentDirectoryHostPath() {
  return HostPath(gDrives.Root(gDrives.current), gDrives.Of(gDrives.current).parts, false);
}

void EnteredCurrentDirectory() { gDrives.working = WorkingDir::kCurrentDir; }

void TakeWorkingDirectory() {
  Drive& d = gDrives.Of(gDrives.current);
  d.parts.clear();
  gDrives.working = WorkingDir::kOffDrive;
  const std::optional<std::string> found = WorkingDirectory();
  if (!found) return;
  const std::string& cwd = *found;
  std::string root = gDrives.Root(gDrives.current);
  root.pop_back();  // without its "/"
  if (cwd != root && cwd.compare(0, root.size() + 1, root + "/") != 0) return;
  d.parts = Resolve(cwd.substr(root.size()), {}).parts;
  gDrives.working = WorkingDir::kCurrentDir;
}

void ClearDriveMappings() { gDrives = Drives{}; }

std::string DosToHostPath(std::string_view dosName) {
  const DosName n = SplitDosName(dosName);
  if (!n.namesDrive && !n.rooted && n.rest.empty()) return {};
  const char drive = n.drive;
  const std::string name = Cp437ToUtf8(n.rest);
  const std::string root = gDrives.Root(drive);
  if (n.rooted) {
    const Resolved r = Resolve(name, {});
    return HostPath(root, r.parts, r.trailingSeparator);
  }
  const std::vector<std::string>& current = gDrives.Of(drive).parts;
  if (drive != gDrives.current || gDrives.working == WorkingDir::kElsewhere) {
    // From the drive's current directory, named from its root.
    const Resolved r = Resolve(name, current);
    return HostPath(root, r.parts, r.trailingSeparator);
  }
  // From the working directory, as a relative host path while the name
  // stays at or below it.
  const Resolved r = Resolve(name, {});
  if (r.above == 0 || gDrives.working == WorkingDir::kOffDrive)
    return HostPath("", r.parts, r.trailingSeparator);
  std::vector<std::string> parts(
      current.begin(), current.end() - static_cast<std::ptrdiff_t>(std::min(r.above, current.size())));
  parts.insert(parts.end(), r.parts.begin(), r.parts.end());
  return HostPath(root, parts, r.trailingSeparator);
}

bool IsOnReadOnlyDrive(std::string_view dosName) {
  const DosName n = SplitDosName(dosName);
  // Relative to a working directory that is on no drive.
  if (!n.namesDrive && !n.rooted && gDrives.working == WorkingDir::kOffDrive) return false;
  return gDrives.Of(n.drive).readOnly;
}

std::string DosToHostPathForWriting(std::string_view dosName) {
  if (IsOnReadOnlyDrive(dosName)) ThrowErrno(EROFS, std::string(dosName) + " is on a read-only drive");
  return DosToHostPath(dosName);
}

std::string AbsoluteHostPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  const std::optional<std::string> found = WorkingDirectory();
  if (!found) return path;
  const std::string& cwd = *found;
  return (cwd == "/" ? cwd : cwd + "/") + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

}  // namespace tav
