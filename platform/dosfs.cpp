#include "platform/dosfs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"

namespace tav {
namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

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
    if (SameIgnoringCase(e->d_name, name)) return e->d_name;
  }
  return name;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The host directory of each drive A: to Z: that is mapped, and the current drive.
struct Drives {
  std::array<std::string, 26> dirs;
  char current = 'C';
  const std::string* Of(char letter) const {
    const std::string& d = dirs[static_cast<std::size_t>(FoldCase(letter) - 'A')];
    return d.empty() ? nullptr : &d;
  }
};
Drives gDrives;

std::string WithSlash(const std::string& dir) { return dir.back() == '/' ? dir : dir + "/"; }

}  // namespace

void MapDrive(char letter, const std::string& hostDir) {
  if (!IsDriveLetter(letter) || hostDir.empty()) return;
  gDrives.dirs[static_cast<std::size_t>(FoldCase(letter) - 'A')] = hostDir;
}

void SetCurrentDrive(char letter) {
  if (IsDriveLetter(letter)) gDrives.current = FoldCase(letter);
}

void ClearDriveMappings() { gDrives = Drives{}; }

std::string DosToHostPath(std::string_view dosName) {
  if (auto nul = dosName.find('\0'); nul != std::string_view::npos) dosName = dosName.substr(0, nul);
  if (dosName.empty()) return {};
  // The host directory that the name starts from: a mapped drive's
  // directory, the host root, or (for a relative name) the current directory.
  std::string result;
  char drive = gDrives.current;
  const bool driveGiven = dosName.size() >= 2 && dosName[1] == ':' && IsDriveLetter(dosName[0]);
  if (driveGiven) {
    drive = FoldCase(dosName[0]);
    dosName.remove_prefix(2);
  }
  const std::string* mapped = gDrives.Of(drive);
  const bool rooted = !dosName.empty() && (dosName[0] == '\\' || dosName[0] == '/');
  if (rooted) {
    result = mapped ? WithSlash(*mapped) : std::string("/");
    dosName.remove_prefix(1);
  } else if (driveGiven && mapped && drive != gDrives.current) {
    // "D:NAME" on another drive: its current directory is the only one
    // known, its root.
    result = WithSlash(*mapped);
  }
  if (dosName.empty()) return result.empty() ? std::string(".") : result;
  const std::string name = Cp437ToUtf8(dosName);
  std::size_t pos = 0;
  std::vector<std::string> parts;
  while (pos <= name.size()) {
    std::size_t end = name.find_first_of("\\/", pos);
    if (end == std::string::npos) end = name.size();
    parts.push_back(name.substr(pos, end - pos));
    pos = end + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty()) {
      // "A\\B" or a trailing "\": keep the separator so a trailing one still
      // names a directory ("X\" is never a file).
      if (i + 1 == parts.size() && !result.empty() && result.back() != '/') result += '/';
      continue;
    }
    std::string dir = result;
    std::string candidate = result + part;
    if (part != "." && part != ".." && !Exists(candidate)) candidate = result + MatchComponent(dir, part);
    result = candidate;
    if (i + 1 < parts.size()) result += '/';
  }
  return result.empty() ? std::string("/") : result;
}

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
      return doserr::kOther;
  }
}

bool IsCriticalErrno(int err) {
  return err == EIO || err == ENXIO || err == ENODEV || err == ENOMEDIUM || err == EBADMSG ||
         err == EMEDIUMTYPE;
}

void ThrowErrno(int err, const std::string& what) { throw DosError(DosErrorFromErrno(err), what); }

}  // namespace tav
