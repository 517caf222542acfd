// Replacing TAV.CFG safely: only a regular file, reached by an ordinary open
// for writing, is ever replaced, and only the one that was checked; by a new
// file exchanged with the name when that keeps the file as users see it,
// else by a rewrite in place after its new length has been reserved. Every
// step names files relative to the directory opened once at the start.
#include "files/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dos/dos_errors.h"
#include "files/keep_attributes.h"
#include "files/save_steps.h"
#include "platform/blocking.h"
#include "platform/errors.h"
#include "platform/leftover_file.h"

namespace tav {
namespace {

// Exchanges made at most before the save gives up on a name that keeps
// changing under it.
constexpr int kMaxExchanges = 16;

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
};

FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

// Whether `name` in the directory is, itself and not through a link, the
// file `id`.
bool Holds(int dirFd, const std::string& name, const FileId& id) {
  struct stat st;
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == id.dev &&
         st.st_ino == id.ino;
}

// Removes every name of the file `id` in the directory but `keep`: a new
// file that someone else moved to a name of their own goes all the same.
void RemoveNamesOf(int dirFd, const FileId& id, const std::string& keep) {
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (d->d_ino != id.ino || name == keep) continue;
    if (Holds(dirFd, name, id)) (void)::unlinkat(dirFd, name.c_str(), 0);
  }
  ::closedir(dir);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory that holds the file, opened once. One the user may search
// but not list still serves for every step but its own flush.
OwnedFd OpenDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, "open directory " + dir);
  return OwnedFd(fd);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// "NAME.xxxxxx" with six random letters and digits.
std::string TemporaryName(const std::string& name) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    static unsigned serial = 0;
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++serial;
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string out = name + ".";
  for (unsigned char r : random) out += kChars[r % (sizeof kChars - 1)];
  return out;
}

void WriteAllAt(int fd, std::string_view bytes, off_t offset, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, what);
    }
    // A write that takes nothing and reports no error: the disk is full.
    if (n == 0) ThrowErrno(ENOSPC, what);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
}

void Flush(int fd, const std::string& what) {
  if (::fsync(fd) != 0 && errno != EINVAL) ThrowErrno(errno, what);
}

bool IsPermissionErrno(int err) { return err == EACCES || err == EPERM; }

// The new file in the directory: unnamed until it is linked, or a named
// temporary file. Whatever is left of it goes when it goes; a name that
// someone else has put another file at by then is left to that file.
struct NewFile {
  int dirFd = -1;
  OwnedFd file;
  FileId id;
  std::string name;  // its temporary name in the directory, once it has one
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { Drop(); }
  void Drop() {
    if (!name.empty() && Holds(dirFd, name, id)) (void)::unlinkat(dirFd, name.c_str(), 0);
    struct stat st;
    if (file.fd >= 0 && ::fstat(file.fd, &st) == 0 && st.st_nlink > 0) RemoveNamesOf(dirFd, id, "");
    if (!name.empty()) ForgetLeftoverFile();
    name.clear();
    file.Close();
  }
  // The new file is in place: nothing of it is left to remove.
  OwnedFd Keep() {
    name.clear();
    ForgetLeftoverFile();
    return std::move(file);
  }
};

bool Identify(NewFile& nf) {
  struct stat st;
  if (::fstat(nf.file.fd, &st) != 0) return false;
  nf.id = IdOf(st);
  return true;
}

// Creates the new file in the directory: unnamed where the file system
// allows, else under a temporary name, noted before it is made so that a
// dying program removes it. False, with errno set, when the directory takes
// no new file.
bool CreateNewFile(NewFile& nf, const std::string& name, mode_t mode, bool unnamed) {
  if (unnamed) {
    nf.file.fd = ::openat(nf.dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (nf.file.fd >= 0) return Identify(nf);
    // Kernels and file systems without unnamed files answer one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName(name);
    NoteLeftoverFile(nf.dirFd, temp.c_str());
    nf.file.fd = ::openat(nf.dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (nf.file.fd >= 0) {
      nf.name = std::move(temp);
      return Identify(nf);
    }
    const int err = errno;
    ForgetLeftoverFile();
    errno = err;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Gives the unnamed new file a temporary name in the directory, noted
// before the name is made.
void LinkNewFile(NewFile& nf, const std::string& name, const std::string& dir) {
  const std::string proc = "/proc/self/fd/" + std::to_string(nf.file.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName(name);
    NoteLeftoverFile(nf.dirFd, temp.c_str());
    int done = ::linkat(AT_FDCWD, proc.c_str(), nf.dirFd, temp.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc: by the descriptor itself, which needs more privilege.
    if (done != 0 && errno == ENOENT) done = ::linkat(nf.file.fd, "", nf.dirFd, temp.c_str(), AT_EMPTY_PATH);
    if (done == 0) {
      nf.name = std::move(temp);
      return;
    }
    const int err = errno;
    ForgetLeftoverFile();
    if (err != EEXIST) ThrowErrno(err, "link new file in " + dir);
  }
  ThrowErrno(EEXIST, "link new file in " + dir);
}

// What is there to replace: the regular file that an ordinary open for
// writing reaches.
struct OldFile {
  OwnedFd file;
  struct stat st {};
  bool throughLink = false;  // the name is a symbolic link to it
};

// Opens the old file; false when there is none. A name that is anything
// but a regular file or a link to one, or a dangling link, is refused.
bool OpenOldFile(int dirFd, const std::string& name, const std::string& path, OldFile& old) {
  old.file.fd = OpenRegularFileAt(dirFd, name, O_WRONLY, old.st, false);
  if (old.file.fd < 0 && errno == ELOOP) {
    old.throughLink = true;
    old.file.fd = OpenRegularFileAt(dirFd, name, O_WRONLY, old.st, true);
  }
  if (old.file.fd < 0) {
    const int err = errno;
    struct stat lst;
    if (err == ENOENT && ::fstatat(dirFd, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
      return false;
    ThrowErrno(err, "replace " + path);  // a dangling link gives ENOENT too
  }
  // The DOS read-only attribute: no write permission bit at all. Even root
  // may not replace such a file.
  if ((old.st.st_mode & 0222) == 0) ThrowErrno(EACCES, "replace read-only " + path);
  return true;
}

// Exchanges the new file with the old one at `name` and removes the old
// one. What comes out of the name is looked at after each exchange: unless
// it is the file that was checked, with the new file now at the name, it
// is put back by the next exchange, until the checked file is in its place
// again. Then the save tries once more, or gives up (the new file goes
// wherever it was moved to). False when the file system has no exchange.
bool PlaceByExchange(NewFile& nf, const std::string& name, const FileId& old, const std::string& path) {
  for (int exchanges = 0;;) {
    if (::renameat2(nf.dirFd, nf.name.c_str(), nf.dirFd, name.c_str(), RENAME_EXCHANGE) != 0) {
      const int err = errno;
      if (exchanges == 0 && (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)) return false;
      ThrowErrno(err, "exchange with " + path);
    }
    ++exchanges;
    PassSaveStep(SaveStep::kExchanged);
    const bool newIn = Holds(nf.dirFd, name, nf.id);
    if (newIn && Holds(nf.dirFd, nf.name, old)) {
      (void)::unlinkat(nf.dirFd, nf.name.c_str(), 0);
      return true;
    }
    // Not the checked file: what came out goes back. Once the checked file
    // is back at the name, with the new one out of it, the name is as the
    // save found it.
    const bool checkedBack = Holds(nf.dirFd, name, old);
    if (checkedBack && (exchanges >= kMaxExchanges || !Holds(nf.dirFd, nf.name, nf.id))) break;
    if (!newIn && exchanges >= kMaxExchanges) break;
    // Never left with the new file at the name and something else out of it.
    if (exchanges >= 4 * kMaxExchanges) break;
  }
  ThrowErrno(EAGAIN, "replace: " + path + " kept changing while it was saved");
}

// Puts the new file at `name`, where there was none: never over a file
// that has come there meanwhile.
void PlaceNew(NewFile& nf, const std::string& name, const std::string& path) {
  if (::renameat2(nf.dirFd, nf.name.c_str(), nf.dirFd, name.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) ThrowErrno(errno, "rename to " + path);
  // Without the flag a second link refuses an existing name as well.
  if (::linkat(nf.dirFd, nf.name.c_str(), nf.dirFd, name.c_str(), 0) == 0) {
    (void)::unlinkat(nf.dirFd, nf.name.c_str(), 0);
    return;
  }
  if (errno == EEXIST) ThrowErrno(EEXIST, "replace: " + path + " appeared while it was saved");
  // No hard links here (FAT): a plain rename, the last way there is.
  if (::renameat(nf.dirFd, nf.name.c_str(), nf.dirFd, name.c_str()) != 0)
    ThrowErrno(errno, "rename to " + path);
}

enum class Outcome { kReplaced, kRewriteInPlace };

// Replaces by a new file put in place. kRewriteInPlace, with nothing
// changed, when that would not keep the old file as users see it; the
// caller then rewrites in place.
Outcome ReplaceByNewFile(int dirFd, const OldFile* old, const std::string& name, const std::string& path,
                         std::string_view bytes, bool unnamed, OwnedFd& result) {
  const std::string dir = DirectoryOf(path);
  NewFile nf;
  nf.dirFd = dirFd;
  // A file that is new takes the usual creation mode, which an unnamed file
  // gets from the kernel as any created file does.
  if (!CreateNewFile(nf, name, old != nullptr ? 0600 : 0666, unnamed)) {
    if (old != nullptr && IsPermissionErrno(errno)) return Outcome::kRewriteInPlace;
    ThrowErrno(errno, "create new file in " + dir);
  }
  WriteAllAt(nf.file.fd, bytes, 0, "write new file in " + dir);
  PassSaveStep(SaveStep::kWritten);
  if (old != nullptr) {
    // After the write, which would clear set-id bits again.
    if (!KeepAttributes(old->file.fd, old->st, nf.file.fd)) return Outcome::kRewriteInPlace;
  } else if (!nf.name.empty() && ::fchmod(nf.file.fd, 0666 & ~CurrentUmask()) != 0 && errno != EPERM &&
             errno != ENOTSUP && errno != EOPNOTSUPP) {
    ThrowErrno(errno, "chmod new file in " + dir);
  }
  Flush(nf.file.fd, "fsync new file in " + dir);
  PassSaveStep(SaveStep::kFlushed);
  if (nf.name.empty()) LinkNewFile(nf, name, dir);
  PassSaveStep(SaveStep::kNamed);
  {
    // From here the change is made whole or not at all: a signal that came
    // before it stops the save.
    SignalsHeldOff held;
    if (EndSignalCame()) throw QuitRequest{};
    if (old == nullptr) {
      PlaceNew(nf, name, path);
    } else if (!PlaceByExchange(nf, name, IdOf(old->st), path)) {
      return Outcome::kRewriteInPlace;
    }
    result = nf.Keep();
  }
  // Makes the change itself durable. The new file is in place already, so
  // a directory that cannot be synced (some file systems refuse) changes
  // nothing the user could act on.
  (void)::fsync(dirFd);
  return Outcome::kReplaced;
}

// Rewrites the old file in place, through the descriptor it was opened
// with. Its new length is reserved first, so that a full disk refuses the
// save before a byte of the old content changes.
void RewriteInPlace(OldFile& old, std::string_view bytes, const std::string& path) {
  const int fd = old.file.fd;
  const auto length = static_cast<off_t>(bytes.size());
  const std::string what = "rewrite " + path;
  // Beyond the file size limit (ulimit -f) the write would stop part way.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(length) > limit.rlim_cur) {
    ThrowErrno(EFBIG, what);
  }
  {
    // The rewrite is the change: made whole or, for a signal that came
    // before it, not at all.
    SignalsHeldOff held;
    if (EndSignalCame()) throw QuitRequest{};
    if (length > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) != 0) {
      if (errno != EOPNOTSUPP && errno != ENOSYS) ThrowErrno(errno, what);
      // No reservation here: what goes beyond the old end is written first,
      // which takes the space without touching the old content.
      if (length > old.st.st_size) {
        try {
          WriteAllAt(fd, bytes.substr(static_cast<std::size_t>(old.st.st_size)), old.st.st_size, what);
        } catch (...) {
          (void)::ftruncate(fd, old.st.st_size);
          throw;
        }
      }
    }
    WriteAllAt(fd, bytes, 0, what);
    if (::ftruncate(fd, length) != 0) ThrowErrno(errno, what);
  }
  PassSaveStep(SaveStep::kWritten);
  Flush(fd, "fsync " + path);
  PassSaveStep(SaveStep::kFlushed);
}

}  // namespace

OwnedFd ReplaceFileWith(const std::string& path, std::string_view bytes, bool unnamedNewFile) {
  if (path.empty()) ThrowErrno(ENOENT, "replace: no name");
  const OwnedFd dir = OpenDirectory(DirectoryOf(path));
  const std::string name = NameOf(path);
  OldFile old;
  const bool hadOld = OpenOldFile(dir.fd, name, path, old);
  PassSaveStep(SaveStep::kOpened);
  OwnedFd result;
  const bool renameKeepsIt = !hadOld || (!old.throughLink && old.st.st_nlink == 1);
  if (renameKeepsIt && ReplaceByNewFile(dir.fd, hadOld ? &old : nullptr, name, path, bytes, unnamedNewFile,
                                        result) == Outcome::kReplaced) {
    PassSaveStep(SaveStep::kPlaced);
    return result;
  }
  RewriteInPlace(old, bytes, path);
  PassSaveStep(SaveStep::kPlaced);
  return std::move(old.file);
}

OwnedFd ReplaceFile(const std::string& path, std::string_view bytes) {
  return ReplaceFileWith(path, bytes, true);
}

}  // namespace tav
