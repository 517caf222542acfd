// Replacing TAV.CFG safely: only a regular file, reached by an ordinary open
// for writing, is ever replaced; by a new file renamed into place when that
// keeps the file as users see it, else by a rewrite in place after its new
// length has been reserved.
#include "config/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dosfs.h"
#include "platform/leftover_file.h"
#include "platform/regular_file.h"

namespace tav {
namespace {

// The new file in the target's directory: unnamed until it is linked, or a
// named temporary file. Whatever is left of it goes when it goes.
struct NewFile {
  int dirFd = -1;
  OwnedFd file;
  std::string name;  // its temporary name in the directory, once it has one
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { Drop(); }
  void Drop() {
    file.Close();
    if (!name.empty()) {
      (void)::unlinkat(dirFd, name.c_str(), 0);
      ForgetLeftoverFile();
      name.clear();
    }
  }
};

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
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

// Creates the new file in the directory: unnamed where the file system
// allows, else under a temporary name. False, with errno set, when the
// directory takes no new file.
bool CreateNewFile(NewFile& nf, const std::string& dir, const std::string& name, mode_t mode,
                   bool unnamed) {
  if (unnamed) {
    nf.file.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (nf.file.fd >= 0) return true;
    // Kernels and file systems without unnamed files answer one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName(name);
    nf.file.fd = ::openat(nf.dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (nf.file.fd >= 0) {
      nf.name = std::move(temp);
      NoteLeftoverFile((dir + "/" + nf.name).c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Gives the unnamed new file a temporary name in the directory.
void LinkNewFile(NewFile& nf, const std::string& dir, const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(nf.file.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName(name);
    int done = ::linkat(AT_FDCWD, proc.c_str(), nf.dirFd, temp.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc: by the descriptor itself, which needs more privilege.
    if (done != 0 && errno == ENOENT) done = ::linkat(nf.file.fd, "", nf.dirFd, temp.c_str(), AT_EMPTY_PATH);
    if (done == 0) {
      nf.name = std::move(temp);
      NoteLeftoverFile((dir + "/" + nf.name).c_str());
      return;
    }
    if (errno != EEXIST) ThrowErrno(errno, "link new file in " + dir);
  }
  ThrowErrno(EEXIST, "link new file in " + dir);
}

// What is there to replace: the regular file that an ordinary open for
// writing reaches, and where it lives.
struct OldFile {
  OwnedFd file;
  struct stat st {};
  std::string path;  // the file's own path: a link's target
};

// Opens the old file; false when there is none. A name that is anything
// but a regular file or a link to one, or a dangling link, is refused.
bool OpenOldFile(const std::string& path, OldFile& old) {
  old.file.fd = OpenRegularFile(path, O_WRONLY, old.st);
  if (old.file.fd < 0) {
    const int err = errno;
    struct stat lst;
    if (err == ENOENT && ::lstat(path.c_str(), &lst) != 0 && errno == ENOENT) return false;
    ThrowErrno(err, "replace " + path);  // a dangling link gives ENOENT too
  }
  // The DOS read-only attribute: no write permission bit at all. Even root
  // may not replace such a file.
  if ((old.st.st_mode & 0222) == 0) ThrowErrno(EACCES, "replace read-only " + path);
  old.path = path;
  struct stat lst;
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    // Through a link the file is replaced in its own directory.
    char* real = ::realpath(path.c_str(), nullptr);
    struct stat rst;
    const bool same = real != nullptr && ::stat(real, &rst) == 0 && rst.st_dev == old.st.st_dev &&
                      rst.st_ino == old.st.st_ino;
    if (real != nullptr) old.path = real;
    std::free(real);
    if (!same) ThrowErrno(EAGAIN, "replace: the link's target changed: " + path);
  }
  return true;
}

// Replaces by a new file renamed into place. False, with nothing changed,
// when that would not keep the old file as users see it (its owner and
// group cannot be given to the new file, or the directory takes no new
// file); the caller then rewrites in place.
bool ReplaceByRename(const OldFile* old, const std::string& path, std::string_view bytes, bool unnamed) {
  const std::string dir = DirectoryOf(path);
  const std::string name = NameOf(path);
  OwnedFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.fd < 0) ThrowErrno(errno, "open directory " + dir);
  NewFile nf;
  nf.dirFd = dirFd.fd;
  // A file that is new takes the usual creation mode, which an unnamed file
  // gets from the kernel as any created file does.
  const mode_t createMode = old != nullptr ? 0600 : 0666;
  if (!CreateNewFile(nf, dir, name, createMode, unnamed)) {
    if (old != nullptr && IsPermissionErrno(errno)) return false;
    ThrowErrno(errno, "create new file in " + dir);
  }
  mode_t mode = 0666 & ~CurrentUmask();
  if (old != nullptr) {
    mode = old->st.st_mode & 07777;
    // The owner first (which may clear set-id bits), then the permission bits.
    if ((old->st.st_uid != ::geteuid() || old->st.st_gid != ::getegid()) &&
        ::fchown(nf.file.fd, old->st.st_uid, old->st.st_gid) != 0) {
      return false;
    }
  }
  // File systems that keep no modes (FAT) refuse this; that is no reason
  // to refuse the save.
  if ((old != nullptr || !nf.name.empty()) && ::fchmod(nf.file.fd, mode) != 0 && errno != EPERM &&
      errno != ENOTSUP && errno != EOPNOTSUPP) {
    ThrowErrno(errno, "chmod new file in " + dir);
  }
  WriteAllAt(nf.file.fd, bytes, 0, "write new file in " + dir);
  Flush(nf.file.fd, "fsync new file in " + dir);
  if (nf.name.empty()) LinkNewFile(nf, dir, name);
  const int fd = nf.file.fd;
  nf.file.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno, "close new file in " + dir);
  if (::renameat(nf.dirFd, nf.name.c_str(), nf.dirFd, name.c_str()) != 0) {
    if (old != nullptr && IsPermissionErrno(errno)) return false;
    ThrowErrno(errno, "rename to " + path);
  }
  nf.name.clear();
  ForgetLeftoverFile();
  // Makes the rename itself durable. The new file is in place already, so a
  // directory that cannot be synced (some file systems refuse) changes
  // nothing the user could act on.
  (void)::fsync(dirFd.fd);
  return true;
}

// Rewrites the old file in place. Its new length is reserved first, so that
// a full disk refuses the save before a byte of the old content changes.
void RewriteInPlace(OldFile& old, std::string_view bytes) {
  const int fd = old.file.fd;
  const auto length = static_cast<off_t>(bytes.size());
  const std::string what = "rewrite " + old.path;
  // Beyond the file size limit (ulimit -f) the write would stop part way.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(length) > limit.rlim_cur) {
    ThrowErrno(EFBIG, what);
  }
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
  Flush(fd, "fsync " + old.path);
}

}  // namespace

void ReplaceFileWith(const std::string& path, std::string_view bytes, bool unnamedNewFile) {
  if (path.empty()) ThrowErrno(ENOENT, "replace: no name");
  OldFile old;
  const bool hadOld = OpenOldFile(path, old);
  const bool renameKeepsIt = !hadOld || old.st.st_nlink == 1;
  if (renameKeepsIt &&
      ReplaceByRename(hadOld ? &old : nullptr, hadOld ? old.path : path, bytes, unnamedNewFile)) {
    return;
  }
  RewriteInPlace(old, bytes);
}

void ReplaceFile(const std::string& path, std::string_view bytes) { ReplaceFileWith(path, bytes, true); }

}  // namespace tav
