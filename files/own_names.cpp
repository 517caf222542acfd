// Removing a name only while it holds the save's own file. A check by name
// followed by an unlink by name leaves a moment in which another user who
// may write the directory can put a file of theirs at the name; moved into
// a directory of this user's first, the entry can change no more between
// the look and the removal.
#include "files/own_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/regular_file.h"
#include "files/save_steps.h"

namespace tav {
namespace {

constexpr char kNameChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomChars = 6;
// A copy younger than this may belong to a save that is still running.
constexpr time_t kLeftCopyAge = 60;

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A directory of this user's, mode 0700, beside the name; removed when it
// goes (unless something had to stay in it).
struct PrivateDirectory {
  int parentFd = -1;
  std::string name;
  OwnedFd dir;
  bool Make(int parent, const std::string& base) {
    parentFd = parent;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = TemporaryName(base);
      if (::mkdirat(parent, candidate.c_str(), 0700) == 0) {
        name = std::move(candidate);
        dir = OwnedFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.fd >= 0) return true;
        (void)::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
        name.clear();
        return false;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  ~PrivateDirectory() {
    struct stat st;
    const bool ours =
        dir.fd >= 0 && ::fstat(dir.fd, &st) == 0 && Holds(parentFd, name, FileId{st.st_dev, st.st_ino});
    dir.Close();
    if (!name.empty() && ours) (void)::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
  }
};

// The names in the directory open as `dirFd` that `wanted` takes; none
// where it cannot be listed.
template <typename Wanted>
std::vector<std::string> NamesIn(int dirFd, Wanted wanted) {
  std::vector<std::string> names;
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return names;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return names;
  }
  while (const dirent* d = ::readdir(dir)) {
    if (wanted(*d)) names.emplace_back(d->d_name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

std::string TemporaryName(const std::string& name) {
  unsigned char random[kRandomChars] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    static unsigned serial = 0;
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++serial;
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string out = name + ".";
  for (unsigned char r : random) out += kNameChars[r % (sizeof kNameChars - 1)];
  return out;
}

bool IsTemporaryName(const std::string& candidate, const std::string& name) {
  if (candidate.size() != name.size() + 1 + kRandomChars || candidate.compare(0, name.size(), name) != 0 ||
      candidate[name.size()] != '.')
    return false;
  for (std::size_t i = name.size() + 1; i < candidate.size(); ++i)
    if (!IsNameChar(candidate[i])) return false;
  return true;
}

bool Holds(int dirFd, const std::string& name, const FileId& id) {
  struct stat st;
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == id.dev &&
         st.st_ino == id.ino;
}

bool RemoveIfItIs(int dirFd, const std::string& name, const FileId& id, bool shared) {
  if (!Holds(dirFd, name, id)) return false;
  if (!shared) {
    // Only this user (and root) may change the directory's names.
    PassSaveStep(SaveStep::kRemoving);
    return ::unlinkat(dirFd, name.c_str(), 0) == 0;
  }
  PrivateDirectory mine;
  if (!mine.Make(dirFd, name)) return false;  // the file stays rather than risk another's
  PassSaveStep(SaveStep::kRemoving);
  static constexpr char kInside[] = "x";
  if (::renameat(dirFd, name.c_str(), mine.dir.fd, kInside) != 0) return false;
  if (Holds(mine.dir.fd, kInside, id)) return ::unlinkat(mine.dir.fd, kInside, 0) == 0;
  // Someone else's: back where it was, or, with that name taken again,
  // kept in the directory, which then stays.
  if (::renameat2(mine.dir.fd, kInside, dirFd, name.c_str(), RENAME_NOREPLACE) != 0) mine.name.clear();
  return false;
}

void RemoveNamesOf(int dirFd, const FileId& id, bool shared) {
  const auto names = NamesIn(dirFd, [&](const dirent& d) { return d.d_ino == id.ino; });
  for (const std::string& name : names) (void)RemoveIfItIs(dirFd, name, id, shared);
}

void RemoveLeftCopies(int dirFd, const std::string& name, bool shared, std::size_t maxSize,
                      bool (*isOwnContent)(std::string_view bytes)) {
  const auto candidates = NamesIn(dirFd, [&](const dirent& d) { return IsTemporaryName(d.d_name, name); });
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  for (const std::string& candidate : candidates) {
    struct stat st;
    const OwnedFd file(OpenRegularFileAt(dirFd, candidate, O_RDONLY, st, false));
    if (file.fd < 0 || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        static_cast<std::size_t>(st.st_size) > maxSize || now.tv_sec - st.st_mtim.tv_sec < kLeftCopyAge)
      continue;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (::pread(file.fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        !isOwnContent(bytes))
      continue;
    (void)RemoveIfItIs(dirFd, candidate, FileId{st.st_dev, st.st_ino}, shared);
  }
}

}  // namespace tav
