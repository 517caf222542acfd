// Replacing TAV.CFG safely: only a regular file, reached by an ordinary open
// for writing, is ever replaced, and only the one that was checked; by a new
// file exchanged with the name when that keeps the file as users see it,
// else by a rewrite in place that a kill cannot tear. Every step names
// files relative to the directory opened once at the start.
#include "files/replace_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_errors.h"
#include "files/keep_attributes.h"
#include "files/own_names.h"
#include "files/save_steps.h"
#include "platform/blocking.h"
#include "platform/errors.h"
#include "platform/leftover_file.h"

namespace tav {
namespace {

// Exchanges made at most before the save gives up on a name that keeps
// changing under it.
constexpr int kMaxExchanges = 16;

// The DOS end-of-text mark: a rewrite in place pads with it.
constexpr char kEndOfText = '\x1A';
// A rewrite pads at most this far; an old file longer than that is no
// TAV.CFG and is cut to it first.
constexpr off_t kMaxPadding = off_t{1} << 20;

// File systems that have no exchange of two names: a save there rewrites
// in place from the start instead of writing a copy it cannot put in
// place. FUSE is among them: few of its file systems have the exchange,
// and a rewrite in place is safe on all of them.
constexpr long kWithoutExchange[] = {MSDOS_SUPER_MAGIC, 0x2011BAB0 /* exFAT */, 0x65735546 /* FUSE */,
                                     0x5346544e /* NTFS */};

FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory that holds the file, opened once, and what decides how a
// file in it may be replaced.
struct Directory {
  OwnedFd fd;
  struct stat st {};
  bool appendOnly = false;    // no name made in it can be removed again
  bool exchanges = true;      // its file system can exchange two names
  bool shared = false;        // other users may change its names
  bool stickyShared = false;  // sticky and world-writable: the kernel's guards apply
};

// One the user may search but not list still serves for every step but its
// own flush.
Directory OpenDirectory(const std::string& path) {
  Directory d;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, "open directory " + path);
  d.fd = OwnedFd(fd);
  if (::fstat(fd, &d.st) != 0) ThrowErrno(errno, "open directory " + path);
  // statx shows the flag on a directory the user may not read as well.
  struct statx sx {};
  int flags = 0;
  if (::statx(fd, "", AT_EMPTY_PATH, 0, &sx) == 0 && (sx.stx_attributes_mask & STATX_ATTR_APPEND) != 0)
    d.appendOnly = (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
  else if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
    d.appendOnly = (flags & FS_APPEND_FL) != 0;
  struct statfs sf {};
  if (::fstatfs(fd, &sf) == 0)
    d.exchanges = std::find(std::begin(kWithoutExchange), std::end(kWithoutExchange),
                            static_cast<long>(sf.f_type)) == std::end(kWithoutExchange);
  d.shared = d.st.st_uid != ::geteuid() || (d.st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  d.stickyShared = (d.st.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return d;
}

// The kernel's guard of sticky world-writable directories: an entry there
// is followed (a link) or opened to be written over (a file) only when it
// belongs to the user or to the directory's owner.
bool MayUseEntry(const Directory& dir, uid_t owner) {
  return !dir.stickyShared || owner == ::geteuid() || owner == dir.st.st_uid;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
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

// File systems that cannot flush a file (or need not) say so in these.
void Flush(int fd, const std::string& what) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) ThrowErrno(errno, what);
}

bool IsPermissionErrno(int err) { return err == EACCES || err == EPERM; }
// What the first exchange answers where there is none to be had, with
// nothing changed: a file mounted over the name, a directory whose names
// may not be removed, another file system, no exchange at all.
bool IsNoExchangeErrno(int err) {
  return err == EBUSY || err == EPERM || err == EXDEV || err == ENOSYS || err == EINVAL || err == EOPNOTSUPP;
}

// The name did not stay what the save found there.
[[noreturn]] void ThrowKeptChanging(const std::string& path) {
  ThrowErrno(EAGAIN, "replace: " + path + " kept changing while it was saved");
}
// A file came to the name where the save found none.
[[noreturn]] void ThrowAppeared(const std::string& path) {
  ThrowErrno(EEXIST, "replace: " + path + " appeared while it was saved");
}

// The new file in the directory: unnamed until it is linked, or a named
// temporary file. Whatever is left of it goes when it goes; a name that
// someone else has put another file at by then is left to that file.
struct NewFile {
  const Directory* dir = nullptr;
  OwnedFd file;
  FileId id;
  std::string name;  // its temporary name in the directory, once it has one
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { Drop(); }
  void Drop() {
    if (!name.empty()) {
      (void)RemoveIfItIs(dir->fd.fd, name, id, dir->shared);
      ForgetLeftoverFile();
    }
    // Moved to a name of someone else's meanwhile: it goes from there too,
    // while it is the save's own file.
    struct stat st;
    if (file.fd >= 0 && ::fstat(file.fd, &st) == 0 && st.st_nlink > 0)
      RemoveNamesOf(dir->fd.fd, id, dir->shared);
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

// Gives the new file a temporary name in the directory by `make` (0 or its
// errno), a fresh one while a name is taken; each is noted before it is made
// so that a dying program removes it, and `make` fills in the file's id. 0,
// or the error of the last try.
template <typename Make>
int MakeTemporaryName(NewFile& nf, const std::string& name, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName(name);
    NoteLeftoverFile(nf.dir->fd.fd, temp.c_str());
    const int err = make(temp);
    if (err == 0) {
      nf.name = std::move(temp);
      NoteLeftoverFileIs(nf.id.dev, nf.id.ino);
      return 0;
    }
    ForgetLeftoverFile();
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Creates the new file in the directory: unnamed where the file system
// allows, else under a temporary name. False, with errno set, when the
// directory takes no new file.
bool CreateNewFile(NewFile& nf, const std::string& name, mode_t mode) {
  const int dirFd = nf.dir->fd.fd;
  nf.file.fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (nf.file.fd >= 0) return Identify(nf);
  // Kernels and file systems without unnamed files answer one of these.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return false;
  // A name made in an append-only directory could never be removed.
  if (nf.dir->appendOnly) {
    errno = EPERM;
    return false;
  }
  errno = MakeTemporaryName(nf, name, [&](const std::string& temp) {
    nf.file.fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return nf.file.fd >= 0 && Identify(nf) ? 0 : errno;
  });
  return errno == 0;
}

// Links the unnamed new file at `target`; the link's error, or 0.
int LinkUnnamed(NewFile& nf, const std::string& target) {
  const std::string proc = "/proc/self/fd/" + std::to_string(nf.file.fd);
  if (::linkat(AT_FDCWD, proc.c_str(), nf.dir->fd.fd, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc: by the descriptor itself, which needs more privilege.
  if (errno == ENOENT && ::linkat(nf.file.fd, "", nf.dir->fd.fd, target.c_str(), AT_EMPTY_PATH) == 0)
    return 0;
  return errno;
}

// Gives the unnamed new file a temporary name in the directory.
void NameNewFile(NewFile& nf, const std::string& name, const std::string& dir) {
  const int err = MakeTemporaryName(nf, name, [&](const std::string& temp) { return LinkUnnamed(nf, temp); });
  if (err != 0) ThrowErrno(err, "link new file in " + dir);
}

// What is there to replace: the regular file that an ordinary open for
// writing reaches.
struct OldFile {
  OwnedFd file;
  struct stat st {};
  bool throughLink = false;  // the name is a symbolic link to it
  bool mountedOver = false;  // a file mounted over the name: it cannot be exchanged
};

// The target of the link at `name`, read from the link that was looked at,
// which is followed only as the kernel's guard of sticky world-writable
// directories would let it.
std::string FollowableLink(const Directory& dir, const std::string& name, const std::string& path) {
  const OwnedFd link(::openat(dir.fd.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (link.fd < 0 || ::fstat(link.fd, &st) != 0) ThrowErrno(errno, "replace " + path);
  if (!S_ISLNK(st.st_mode)) ThrowKeptChanging(path);
  if (!MayUseEntry(dir, st.st_uid))
    ThrowErrno(EACCES, "replace " + path + ": a link of another user in a sticky world-writable directory");
  char target[4096];
  const ssize_t n = ::readlinkat(link.fd, "", target, sizeof target);
  if (n < 0) ThrowErrno(errno, "replace " + path);
  if (static_cast<std::size_t>(n) == sizeof target) ThrowErrno(ENAMETOOLONG, "replace " + path);
  return std::string(target, static_cast<std::size_t>(n));
}

// Opens the old file; false when there is none. A name that is anything
// but a regular file or a link to one, or a dangling link, is refused.
bool OpenOldFile(const Directory& dir, const std::string& name, const std::string& path, OldFile& old) {
  struct stat lst;
  if (::fstatat(dir.fd.fd, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    ThrowErrno(errno, "replace " + path);
  }
  if (S_ISLNK(lst.st_mode)) {
    old.throughLink = true;
    const std::string target = FollowableLink(dir, name, path);
    old.file.fd = OpenRegularFileAt(dir.fd.fd, target, O_WRONLY, old.st, true);
    // ENOENT: a dangling link, whose name is not made.
    if (old.file.fd < 0) ThrowErrno(errno, "replace " + path);
  } else {
    old.file.fd = OpenRegularFileAt(dir.fd.fd, name, O_WRONLY, old.st, false);
    if (old.file.fd < 0) {
      if (errno == ENOENT) return false;  // gone since the look: there is none
      if (errno == ELOOP) ThrowKeptChanging(path);
      ThrowErrno(errno, "replace " + path);
    }
    if (!MayUseEntry(dir, old.st.st_uid))
      ThrowErrno(EACCES, "replace " + path + ": a file of another user in a sticky world-writable directory");
  }
  // The DOS read-only attribute: no write permission bit at all. Even root
  // may not replace such a file.
  if ((old.st.st_mode & 0222) == 0) ThrowErrno(EACCES, "replace read-only " + path);
  struct statx sx {};
  if (::statx(old.file.fd, "", AT_EMPTY_PATH, 0, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    old.mountedOver = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  if (old.st.st_dev != dir.st.st_dev) old.mountedOver = true;
  return true;
}

// Exchanges the new file with the old one at `name` and removes the old
// one. What comes out of the name is looked at after each exchange: unless
// it is the file that was checked, with the new file now at the name, it
// is put back by the next exchange, until the checked file is in its place
// again. Then the save tries once more, or gives up (the new file goes
// wherever it was moved to). False when the first exchange cannot be made
// and nothing has changed.
bool PlaceByExchange(NewFile& nf, const std::string& name, const FileId& old, const std::string& path) {
  const int dirFd = nf.dir->fd.fd;
  for (int exchanges = 0;;) {
    if (::renameat2(dirFd, nf.name.c_str(), dirFd, name.c_str(), RENAME_EXCHANGE) != 0) {
      const int err = errno;
      if (exchanges == 0 && IsNoExchangeErrno(err)) return false;
      ThrowErrno(err, "exchange with " + path);
    }
    ++exchanges;
    PassSaveStep(SaveStep::kExchanged);
    const bool newIn = Holds(dirFd, name, nf.id);
    if (newIn && Holds(dirFd, nf.name, old)) {
      (void)RemoveIfItIs(dirFd, nf.name, old, nf.dir->shared);
      return true;
    }
    // Not the checked file: what came out goes back. Once the checked file
    // is back at the name, with the new one out of it, the name is as the
    // save found it.
    const bool checkedBack = Holds(dirFd, name, old);
    if (checkedBack && (exchanges >= kMaxExchanges || !Holds(dirFd, nf.name, nf.id))) break;
    if (!newIn && exchanges >= kMaxExchanges) break;
    // Never left with the new file at the name and something else out of it.
    if (exchanges >= 4 * kMaxExchanges) break;
  }
  ThrowKeptChanging(path);
}

// Puts the new file at `name`, where there was none: never over a file
// that has come there meanwhile.
void PlaceNew(NewFile& nf, const std::string& name, const std::string& path) {
  const int dirFd = nf.dir->fd.fd;
  if (nf.name.empty()) {
    // Unnamed: linked at the name itself, which refuses one that exists.
    const int err = LinkUnnamed(nf, name);
    if (err == EEXIST) ThrowAppeared(path);
    if (err != 0) ThrowErrno(err, "link to " + path);
    return;
  }
  if (::renameat2(dirFd, nf.name.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) ThrowErrno(errno, "rename to " + path);
  // Without the flag a second link refuses an existing name as well.
  if (::linkat(dirFd, nf.name.c_str(), dirFd, name.c_str(), 0) == 0) {
    (void)RemoveIfItIs(dirFd, nf.name, nf.id, nf.dir->shared);
    return;
  }
  if (errno == EEXIST) ThrowAppeared(path);
  // No hard links here (FAT): a plain rename, the last way there is.
  if (::renameat(dirFd, nf.name.c_str(), dirFd, name.c_str()) != 0) ThrowErrno(errno, "rename to " + path);
}

// Makes the file at the name itself, where no other name may be made: an
// append-only directory without unnamed files. One write of the whole
// content, so that a kill leaves it empty or whole.
OwnedFd CreateAtTheName(const Directory& dir, const std::string& name, const std::string& path,
                        std::string_view bytes) {
  OwnedFd file;
  {
    SignalsHeldOff held;
    if (EndSignalCame()) throw QuitRequest{};
    file.fd = ::openat(dir.fd.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd < 0 && errno == EEXIST) ThrowAppeared(path);
    if (file.fd < 0) ThrowErrno(errno, "create " + path);
    WriteAllAt(file.fd, bytes, 0, "write " + path);
  }
  PassSaveStep(SaveStep::kWritten);
  Flush(file.fd, "fsync " + path);
  PassSaveStep(SaveStep::kFlushed);
  return file;
}

// Replaces by a new file put in place and returns the file at the name.
// None (-1), with nothing changed, when that would not keep the old file as
// users see it, or the name cannot be exchanged, or the new file finds no
// room; the caller then rewrites in place.
OwnedFd ReplaceByNewFile(const Directory& dir, const OldFile* old, const std::string& name,
                         const std::string& path, std::string_view bytes) {
  const std::string dirPath = DirectoryOf(path);
  NewFile nf;
  nf.dir = &dir;
  // A file that is new takes the usual creation mode, which an unnamed file
  // gets from the kernel as any created file does.
  if (!CreateNewFile(nf, name, old != nullptr ? 0600 : 0666)) {
    // No new file may be made, or none finds room (an inode): the old
    // file's own room may do.
    if (old != nullptr && (IsPermissionErrno(errno) || errno == ENOSPC || errno == EDQUOT)) return {};
    if (old == nullptr && dir.appendOnly) return CreateAtTheName(dir, name, path, bytes);
    ThrowErrno(errno, "create new file in " + dirPath);
  }
  if (old != nullptr && !KeepInodeFlags(old->file.fd, nf.file.fd)) return {};
  try {
    WriteAllAt(nf.file.fd, bytes, 0, "write new file in " + dirPath);
  } catch (const DosError& e) {
    // No room for a second copy: the old file's own room may do.
    if (old != nullptr && e.number() == doserr::kDiskFull) return {};
    throw;
  }
  PassSaveStep(SaveStep::kWritten);
  if (old != nullptr) {
    // After the write, which would clear set-id bits again.
    if (!KeepAttributes(old->file.fd, old->st, nf.file.fd)) return {};
  } else if (!nf.name.empty() && ::fchmod(nf.file.fd, 0666 & ~CurrentUmask()) != 0 && errno != EPERM &&
             errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS) {
    // A file system that keeps no modes gives its files its own.
    ThrowErrno(errno, "chmod new file in " + dirPath);
  }
  Flush(nf.file.fd, "fsync new file in " + dirPath);
  PassSaveStep(SaveStep::kFlushed);
  if (nf.name.empty() && old != nullptr) NameNewFile(nf, name, dirPath);
  PassSaveStep(SaveStep::kNamed);
  OwnedFd result;
  {
    // From here the change is made whole or not at all: a signal that came
    // before it stops the save.
    SignalsHeldOff held;
    if (EndSignalCame()) throw QuitRequest{};
    if (old == nullptr) {
      PlaceNew(nf, name, path);
    } else if (!PlaceByExchange(nf, name, IdOf(old->st), path)) {
      return {};
    }
    result = nf.Keep();
  }
  // Makes the change itself durable. The new file is in place already, so
  // a directory that cannot be synced (some file systems refuse) changes
  // nothing the user could act on.
  (void)::fsync(dir.fd.fd);
  return result;
}

// Rewrites the old file in place, through the descriptor it was opened
// with, so that a kill at any moment leaves the old bytes, the new bytes,
// or the new bytes followed by Ctrl-Z padding (and, while the file grows
// on a file system that cannot reserve room, the old bytes followed by it):
// the whole content goes in one write from offset 0, carrying the padding
// up to the old length, and only then is the file cut to its new length.
// Room beyond the old end is taken first, so that a full disk refuses the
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
  off_t oldLength = old.st.st_size;
  {
    // The rewrite is the change: made whole or, for a signal that came
    // before it, not at all.
    SignalsHeldOff held;
    if (EndSignalCame()) throw QuitRequest{};
    if (length > oldLength && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) != 0) {
      if (errno != EOPNOTSUPP && errno != ENOSYS) ThrowErrno(errno, what);
      // No reservation here: the room beyond the old end is taken by
      // padding, which leaves the old content as readers see it. Where
      // only a write from inside the file may extend it (a FUSE FAT), the
      // one write below takes the room itself.
      try {
        WriteAllAt(fd, std::string(static_cast<std::size_t>(length - oldLength), kEndOfText), oldLength,
                   what);
      } catch (const DosError& e) {
        (void)::ftruncate(fd, oldLength);
        if (e.number() != doserr::kPermission) throw;
      }
    }
    if (oldLength > std::max(length, kMaxPadding)) {
      if (::ftruncate(fd, kMaxPadding) != 0) ThrowErrno(errno, what);
      oldLength = kMaxPadding;
    }
    std::string image(bytes);
    if (oldLength > length) image.append(static_cast<std::size_t>(oldLength - length), kEndOfText);
    WriteAllAt(fd, image, 0, what);
    if (oldLength > length && ::ftruncate(fd, length) != 0) ThrowErrno(errno, what);
  }
  PassSaveStep(SaveStep::kWritten);
  Flush(fd, "fsync " + path);
  PassSaveStep(SaveStep::kFlushed);
}

}  // namespace

OwnedFd ReplaceFile(const std::string& path, std::string_view bytes, const OwnContent& own) {
  if (path.empty()) ThrowErrno(ENOENT, "replace: no name");
  const Directory dir = OpenDirectory(DirectoryOf(path));
  const std::string name = NameOf(path);
  if (own.accepts != nullptr && !dir.appendOnly)
    RemoveLeftCopies(dir.fd.fd, name, dir.shared, own.maxSize, own.accepts);
  OldFile old;
  const bool hadOld = OpenOldFile(dir, name, path, old);
  PassSaveStep(SaveStep::kOpened);
  const bool newFileKeepsIt = !hadOld || (!old.throughLink && old.st.st_nlink == 1 && !old.mountedOver &&
                                          !dir.appendOnly && dir.exchanges);
  if (newFileKeepsIt) {
    if (OwnedFd result = ReplaceByNewFile(dir, hadOld ? &old : nullptr, name, path, bytes); result.fd >= 0) {
      PassSaveStep(SaveStep::kPlaced);
      return result;
    }
  }
  RewriteInPlace(old, bytes, path);
  PassSaveStep(SaveStep::kPlaced);
  return std::move(old.file);
}

}  // namespace tav
