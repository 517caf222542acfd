// Replacing TAV.CFG in every shape it can take on a real file system: a
// link to a device, a FIFO, a socket, a directory, a dangling link, a link
// planted in a sticky world-writable directory, a link to a file elsewhere,
// a hard-linked file, another owner's file, a directory the user may not
// write, a full disk in each way of saving. Each case runs in a forked child
// (as root, or as an ordinary user; in a private mount namespace for a
// tmpfs) and compares the two directories of the scene before and after:
// what was written, owner, mode, link count, inode, and that no other file
// was left or lost.
#include "files/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "config/config_read.h"
#include "dos/dos_errors.h"
#include "files/save_steps.h"
#include "platform/errors.h"
#include "support/child_process.h"
#include "support/file_scene.h"
#include "support/harness.h"
#include "support/replace_file_with.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "\xA9\xC0\xC6\xC8\xCB\r\nC:\\OLD\\TAGLINES.MR\r\nC:\\OLD\\TAV.TXT\r\n\r\n 7 \r\n";
const std::string kNew = "\xA9\xC0\xC4\xC8\xCE\r\nC:\\NEW\\TAGLINES.MR\r\nC:\\NEW\\TAV.TXT\r\n\r\n 250 \r\n";

using test::Entry;
using test::ReadAll;
using test::Scene;
using test::Show;

// Every entry of save/ and other/ under `root`, by "save/NAME".
Scene Look(const fs::path& root) { return test::Look(root, {"save", "other"}); }

void Write(const fs::path& p, const std::string& bytes, mode_t mode) {
  std::ofstream(p, std::ios::binary) << bytes;
  ::chmod(p.c_str(), mode);
}

enum class Way { kRefused, kRenamed, kRewritten };

struct Shape {
  const char* name;
  // Builds the scene in `root` (save/ and other/ exist, save/ is the
  // current directory of the save): "" or a SKIP or failure report.
  std::string (*prepare)(const fs::path& root);
  Way way;
  std::vector<std::string> written;  // the entries that must hold the new bytes
  int dosError = 0;                  // kRefused: the number of the failure
  std::string bytes = kNew;
  bool unnamed = true;  // the new file starts unnamed, else named
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

std::string Link(const char* target, const fs::path& link) {
  return ::symlink(target, link.c_str()) == 0 ? "" : test::Errno("symlink");
}

// Runs `command` (with FILE and DIR set to save/TAV.CFG and save/) for a
// tool of the acl or attr package; a missing tool or a file system that
// keeps no such attribute skips the case.
std::string WithTool(const fs::path& r, const char* tool, const std::string& command) {
  if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
    return std::string("SKIP: ") + tool + " is not installed";
  const std::string line =
      "FILE='" + (r / "save/TAV.CFG").string() + "' DIR='" + (r / "save").string() + "'; " + command;
  if (std::system(line.c_str()) != 0) return "SKIP: this file system refuses: " + command;
  return "";
}

// TAV.CFG with an ACL that grants a named user more than the group has, and
// a user attribute: the mode's group bits show the ACL's mask.
std::string WithAclAndAttribute(const fs::path& r, const char* namedUser) {
  if (auto e = WithTool(r, "setfacl",
                        std::string("setfacl -m u:") + namedUser + ":rw-,g::r--,m::rw-,o::--- \"$FILE\"");
      !e.empty())
    return e;
  return WithTool(r, "setfattr", "setfattr -n user.note -v 'kept with the file' \"$FILE\"");
}

// A setgid directory of a group that is neither root's nor the user's.
std::string SetgidDirectory(const fs::path& r) {
  if (::chown((r / "save").c_str(), 0, test::kOtherGroup) != 0) return "SKIP: " + test::Errno("chown");
  ::chmod((r / "save").c_str(), 02777);
  return "";
}

std::string OwnedBy(const fs::path& p, uid_t uid, gid_t gid) {
  return ::chown(p.c_str(), uid, gid) == 0 ? "" : "SKIP: " + test::Errno("chown");
}

// What the case must leave, against what was there: "" or what differs.
std::string Compare(const Shape& s, const Scene& before, const Scene& after) {
  std::string wrong;
  for (const auto& [name, was] : before) {
    const auto it = after.find(name);
    if (it == after.end()) {
      wrong += name + " is gone; ";
      continue;
    }
    const Entry& now = it->second;
    const bool written = std::find(s.written.begin(), s.written.end(), name) != s.written.end();
    if (!written) {
      if (now != was) wrong += name + " changed: " + Show(was) + " -> " + Show(now) + "; ";
      continue;
    }
    if (now.content != s.bytes) wrong += name + " does not hold the new bytes; ";
    Entry kept = now;
    kept.content = was.content;
    kept.mtimeNs = was.mtimeNs;
    if (s.way == Way::kRenamed) {
      if (now.inode == was.inode) wrong += name + " was not renamed into place; ";
      kept.inode = was.inode;
    }
    if (kept != was) wrong += name + ": " + Show(was) + " -> " + Show(now) + "; ";
  }
  for (const auto& [name, now] : after) {
    if (before.count(name) != 0) continue;
    const bool written = std::find(s.written.begin(), s.written.end(), name) != s.written.end();
    if (!written) {
      wrong += name + " was left behind; ";
      continue;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (now.type != 'f' || now.content != s.bytes || now.links != 1 || now.mode != (0666 & ~mask))
      wrong += name + " is not the new file with the usual mode: " + Show(now) + "; ";
  }
  return wrong;
}

void RunShape(const Shape& s) {
  test::ScratchDir scratch;
  const fs::path root = scratch.path();
  fs::create_directory(root / "save");
  fs::create_directory(root / "other");
  ::chmod(root.c_str(), 0755);
  const std::string report = test::InChild([&]() -> std::string {
    if (auto r = s.prepare(root); !r.empty()) return r;
    if (::chdir((root / "save").c_str()) != 0) return test::Errno("chdir");
    const Scene before = Look(root);
    int error = 0;
    try {
      test::ReplaceFileWith("TAV.CFG", s.bytes, s.unnamed);
    } catch (const DosError& e) {
      error = e.number();
    }
    const Scene after = Look(root);
    std::string wrong;
    if (s.way == Way::kRefused) {
      if (error != s.dosError)
        wrong += "DOS error " + std::to_string(error) + ", not " + std::to_string(s.dosError) + "; ";
      if (after != before) wrong += Compare(Shape{s.name, nullptr, Way::kRefused, {}}, before, after);
    } else {
      if (error != 0) wrong += "DOS error " + std::to_string(error) + "; ";
      wrong += Compare(s, before, after);
    }
    return wrong;
  });
  // Give back what the child took away, for the cleanup.
  ::chmod((root / "save").c_str(), 0755);
  ::chmod((root / "other").c_str(), 0755);
  if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

std::string OwnFile(const fs::path& r) {
  Write(r / "save/TAV.CFG", kOld, 0640);
  return "";
}

// A tmpfs of four pages: the old TAV.CFG takes one, the rest is full.
std::string FullDisk(const fs::path& r) {
  if (auto e = test::MountPrivateTmpfs(r / "save", "size=16k,mode=0755"); !e.empty()) return e;
  Write(r / "save/TAV.CFG", kOld, 0644);
  Write(r / "save/FILLER", std::string(12 * 1024, 'f'), 0644);
  return "";
}

// Sets inode flags as chattr does.
std::string SetFlags(const fs::path& p, int flags) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  int have = 0;
  const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &have) == 0 &&
                   (have |= flags, ::ioctl(fd, FS_IOC_SETFLAGS, &have) == 0);
  const std::string err =
      set ? "" : "SKIP: this file system keeps no such flag (" + test::Errno("chattr") + ")";
  if (fd >= 0) ::close(fd);
  return err;
}

// save/ as a tmpfs of its own whose directory is append-only: a name made
// in it cannot be removed again.
std::string AppendOnlyDirectory(const fs::path& r, bool withOldFile) {
  if (auto e = test::MountPrivateTmpfs(r / "save", "mode=0755"); !e.empty()) return e;
  if (withOldFile) Write(r / "save/TAV.CFG", kOld, 0644);
  return SetFlags(r / "save", FS_APPEND_FL);
}

// save/ as an ext4 image of its own, loop-mounted in the child's namespace.
std::string Ext4Directory(const fs::path& r) {
  if (std::system("command -v mkfs.ext4 >/dev/null 2>&1") != 0) return "SKIP: mkfs.ext4 is not installed";
  const fs::path image = r / "ext4.img";
  if (std::system(
          ("truncate -s 4M '" + image.string() + "' && mkfs.ext4 -q '" + image.string() + "'").c_str()) != 0)
    return "SKIP: no ext4 image can be made";
  if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "SKIP: no private mount namespace (" + test::Errno("unshare") + ")";
  if (std::system(
          ("mount -o loop '" + image.string() + "' '" + (r / "save").string() + "' 2>/dev/null").c_str()) !=
      0)
    return "SKIP: the machine cannot loop-mount an ext4 image";
  ::chmod((r / "save").c_str(), 0755);
  fs::remove(r / "save/lost+found");
  return "";
}

class ReplaceFileShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(ReplaceFileShapes, OnlyARegularFileIsReplacedAndItKeepsWhatUsersSee) { RunShape(GetParam()); }

// A file of the new bytes too long for the one page the old file takes.
const std::string kLongNew = std::string(3 * 4096, 'x') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReplaceFileShapes,
    ::testing::Values(
        // --- what is refused before anything is written
        Shape{"link_to_a_device",
              [](const fs::path& r) -> std::string {
                if (::mknod((r / "save/NULLDEV").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                  return "SKIP: no device node can be made here (" + test::Errno("mknod") + ")";
                return Link("NULLDEV", r / "save/TAV.CFG");
              },
              Way::kRefused,
              {},
              doserr::kOther},
        Shape{"link_to_a_fifo",
              [](const fs::path& r) -> std::string {
                if (::mkfifo((r / "other/FIFO").c_str(), 0666) != 0) return test::Errno("mkfifo");
                return Link("../other/FIFO", r / "save/TAV.CFG");
              },
              Way::kRefused,
              {},
              doserr::kOther},
        Shape{"a_fifo",
              [](const fs::path& r) -> std::string {
                return ::mkfifo((r / "save/TAV.CFG").c_str(), 0666) == 0 ? "" : test::Errno("mkfifo");
              },
              Way::kRefused,
              {},
              doserr::kOther},
        Shape{"link_to_a_socket",
              [](const fs::path& r) -> std::string {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                const std::string path = (r / "other/SOCK").string();
                if (path.size() >= sizeof addr.sun_path)
                  return "SKIP: the scratch path is too long for a socket";
                path.copy(addr.sun_path, path.size());
                const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
                ::close(fd);
                if (!bound) return test::Errno("bind");
                return Link("../other/SOCK", r / "save/TAV.CFG");
              },
              Way::kRefused,
              {},
              doserr::kOther},
        Shape{"link_to_a_directory",
              [](const fs::path& r) { return Link("../other", r / "save/TAV.CFG"); },
              Way::kRefused,
              {},
              doserr::kOther},
        Shape{"a_directory",
              [](const fs::path& r) -> std::string {
                fs::create_directory(r / "save/TAV.CFG");
                return "";
              },
              Way::kRefused,
              {},
              doserr::kOther},
        // The name the link gives is not made: file not found.
        Shape{"dangling_link",
              [](const fs::path& r) { return Link("../other/NOWHERE", r / "save/TAV.CFG"); },
              Way::kRefused,
              {},
              2},
        // Root follows no link that another user planted in a sticky
        // world-writable directory, whatever fs.protected_symlinks says.
        Shape{"link_planted_in_a_sticky_directory",
              [](const fs::path& r) -> std::string {
                Write(r / "other/VICTIM", kOld, 0644);
                ::chmod((r / "save").c_str(), 01777);
                if (auto e = Link("../other/VICTIM", r / "save/TAV.CFG"); !e.empty()) return e;
                if (::lchown((r / "save/TAV.CFG").c_str(), test::kOtherUser, test::kOtherGroup) != 0)
                  return "SKIP: the link cannot be given to another user (" + test::Errno("lchown") + ")";
                return "";
              },
              Way::kRefused,
              {},
              doserr::kPermission},
        Shape{"link_to_a_fifo_as_a_plain_user",
              [](const fs::path& r) -> std::string {
                if (::mkfifo((r / "other/FIFO").c_str(), 0666) != 0) return test::Errno("mkfifo");
                ::chmod((r / "save").c_str(), 0777);
                if (auto e = Link("../other/FIFO", r / "save/TAV.CFG"); !e.empty()) return e;
                return test::BecomeOrdinaryUser();
              },
              Way::kRefused,
              {},
              doserr::kOther},
        Shape{"dangling_link_as_a_plain_user",
              [](const fs::path& r) -> std::string {
                ::chmod((r / "save").c_str(), 0777);
                ::chmod((r / "other").c_str(), 0777);
                if (auto e = Link("../other/NOWHERE", r / "save/TAV.CFG"); !e.empty()) return e;
                return test::BecomeOrdinaryUser();
              },
              Way::kRefused,
              {},
              2},
        Shape{"read_only_file",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0444);
                return "";
              },
              Way::kRefused,
              {},
              doserr::kPermission},
        Shape{"another_users_file_that_the_user_may_not_write",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0644);
                ::chmod((r / "save").c_str(), 0777);
                return test::BecomeOrdinaryUser();
              },
              Way::kRefused,
              {},
              doserr::kPermission},
        // --- replaced by a new file renamed into place
        Shape{"own_file", OwnFile, Way::kRenamed, {"save/TAV.CFG"}},
        Shape{"own_file_by_a_named_temporary_file", OwnFile, Way::kRenamed, {"save/TAV.CFG"}, 0, kNew, false},
        Shape{"no_file_yet", [](const fs::path&) { return std::string(); }, Way::kRenamed, {"save/TAV.CFG"}},
        Shape{"no_file_yet_by_a_named_temporary_file",
              [](const fs::path&) { return std::string(); },
              Way::kRenamed,
              {"save/TAV.CFG"},
              0,
              kNew,
              false},
        // Root gives the new file the old one's owner and group.
        Shape{"another_users_file_saved_by_root",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0604);
                return ::chown((r / "save/TAV.CFG").c_str(), test::kOtherUser, test::kOtherGroup) == 0
                           ? ""
                           : "SKIP: " + test::Errno("chown");
              },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        // Through a link the target is rewritten in place: its directory is
        // never written; the link stays.
        Shape{"link_to_a_file_in_another_directory",
              [](const fs::path& r) -> std::string {
                Write(r / "other/CFG", kOld, 0640);
                return Link("../other/CFG", r / "save/TAV.CFG");
              },
              Way::kRewritten,
              {"other/CFG"}},
        // A setgid directory gives a new file its group: the old one's goes back.
        Shape{"setgid_directory_saved_by_root",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0644);
                return SetgidDirectory(r);
              },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        Shape{"setgid_directory_as_a_plain_user",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0644);
                if (auto e = SetgidDirectory(r); !e.empty()) return e;
                if (auto e = OwnedBy(r / "save/TAV.CFG", test::kOrdinaryUser, test::kOrdinaryGroup);
                    !e.empty())
                  return e;
                return test::BecomeOrdinaryUser();
              },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        // The ACL and the attribute go to the new file, and the group bits
        // stay the mask: the group itself gains nothing.
        Shape{"acl_and_attribute_saved_by_root",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0640);
                return WithAclAndAttribute(r, "nobody");
              },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        Shape{"acl_and_attribute_as_a_plain_user",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0640);
                ::chmod((r / "save").c_str(), 0777);
                if (auto e = WithAclAndAttribute(r, "root"); !e.empty()) return e;
                if (auto e = OwnedBy(r / "save/TAV.CFG", test::kOrdinaryUser, test::kOrdinaryGroup);
                    !e.empty())
                  return e;
                return test::BecomeOrdinaryUser();
              },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        // A default ACL of the directory is not the old file's: the new
        // file does not keep what it inherits.
        Shape{"default_acl_of_the_directory",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0640);
                return WithTool(r, "setfacl", "setfacl -d -m u:nobody:rwx,m::rwx \"$DIR\"");
              },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        // --- rewritten in place
        // The old group is one the user is not in: the new file could not
        // have it.
        Shape{"setgid_directory_and_a_group_the_user_is_not_in",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0666);
                if (auto e = SetgidDirectory(r); !e.empty()) return e;
                if (auto e = OwnedBy(r / "save/TAV.CFG", test::kOrdinaryUser, test::kOtherGroup + 1);
                    !e.empty())
                  return e;
                return test::BecomeOrdinaryUser();
              },
              Way::kRewritten,
              {"save/TAV.CFG"}},
        Shape{"hard_linked_file",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0644);
                return ::link((r / "save/TAV.CFG").c_str(), (r / "other/TWIN").c_str()) == 0
                           ? ""
                           : test::Errno("link");
              },
              Way::kRewritten,
              {"save/TAV.CFG", "other/TWIN"}},
        Shape{"another_owners_group_writable_file",
              [](const fs::path& r) -> std::string {
                Write(r / "save/TAV.CFG", kOld, 0664);
                ::chmod((r / "save").c_str(), 0777);
                if (::chown((r / "save/TAV.CFG").c_str(), test::kOtherUser, test::kOtherGroup) != 0)
                  return "SKIP: " + test::Errno("chown");
                return test::BecomeOrdinaryUser({test::kOtherGroup});
              },
              Way::kRewritten,
              {"save/TAV.CFG"}},
        // The target lies in a sticky world-writable directory and belongs to
        // another user: the plain user may write it but not rename over it.
        Shape{"link_to_another_owners_file_in_a_sticky_directory",
              [](const fs::path& r) -> std::
                                        string {
                                          Write(r / "other/CFG", kOld, 0664);
                                          ::chmod((r / "other").c_str(), 01777);
                                          ::chmod((r / "save").c_str(), 0777);
                                          if (::chown((r / "other/CFG").c_str(), test::kOtherUser,
                                                      test::kOtherGroup) != 0)
                                            return "SKIP: " + test::Errno("chown");
                                          if (auto e = Link("../other/CFG", r / "save/TAV.CFG"); !e.empty())
                                            return e;
                                          return test::BecomeOrdinaryUser({test::kOtherGroup});
                                        },
              Way::kRewritten,
              {"other/CFG"}},
        Shape{"directory_the_user_may_not_write",
              [](const fs::path& r) -> std::
                                        string {
                                          Write(r / "save/TAV.CFG", kOld, 0666);
                                          ::chmod((r / "save").c_str(), 0555);
                                          return test::BecomeOrdinaryUser();
                                        },
              Way::kRewritten,
              {"save/TAV.CFG"},
              0,
              kLongNew},
        // --- the kernel's guards of sticky world-writable directories,
        // kept whatever fs.protected_symlinks and fs.protected_regular say
        Shape{"another_users_file_in_a_sticky_directory_saved_by_root",
              [](const fs::path& r) -> std::
                                        string {
                                          Write(r / "save/TAV.CFG", kOld, 0666);
                                          ::chmod((r / "save").c_str(), 01777);
                                          return OwnedBy(r / "save/TAV.CFG", test::kOtherUser,
                                                         test::kOtherGroup);
                                        },
              Way::kRefused,
              {},
              doserr::kPermission},
        Shape{"another_users_link_in_a_sticky_directory_as_a_plain_user",
              [](const fs::path& r) -> std::string {
                Write(r / "other/CFG", kOld, 0666);
                ::chmod((r / "save").c_str(), 01777);
                if (auto e = Link("../other/CFG", r / "save/TAV.CFG"); !e.empty()) return e;
                if (::lchown((r / "save/TAV.CFG").c_str(), test::kOtherUser, test::kOtherGroup) != 0)
                  return "SKIP: " + test::Errno("lchown");
                return test::BecomeOrdinaryUser();
              },
              Way::kRefused,
              {},
              doserr::kPermission},
        // A link of the user's own, or of the directory's owner, is followed.
        Shape{"own_link_in_a_sticky_directory_saved_by_root",
              [](const fs::path& r) -> std::
                                        string {
                                          Write(r / "other/CFG", kOld, 0640);
                                          ::chmod((r / "save").c_str(), 01777);
                                          return Link("../other/CFG", r / "save/TAV.CFG");
                                        },
              Way::kRewritten,
              {"other/CFG"}},
        Shape{"directory_owners_link_in_a_sticky_directory_as_a_plain_user",
              [](const fs::path& r) -> std::string {
                Write(r / "other/CFG", kOld, 0666);
                ::chmod((r / "save").c_str(), 01777);
                if (auto e = OwnedBy(r / "save", test::kOtherUser, test::kOtherGroup); !e.empty()) return e;
                if (auto e = Link("../other/CFG", r / "save/TAV.CFG"); !e.empty()) return e;
                if (::lchown((r / "save/TAV.CFG").c_str(), test::kOtherUser, test::kOtherGroup) != 0)
                  return "SKIP: " + test::Errno("lchown");
                return test::BecomeOrdinaryUser();
              },
              Way::kRewritten,
              {"other/CFG"}},
        // --- where no exchange can be made: rewritten in place, nothing left
        Shape{"append_only_directory",
              [](const fs::path& r) { return AppendOnlyDirectory(r, true); },
              Way::kRewritten,
              {"save/TAV.CFG"}},
        Shape{"append_only_directory_by_a_named_temporary_file",
              [](const fs::path& r) { return AppendOnlyDirectory(r, true); },
              Way::kRewritten,
              {"save/TAV.CFG"},
              0,
              kNew,
              false},
        Shape{"append_only_directory_no_file_yet",
              [](const fs::path& r) { return AppendOnlyDirectory(r, false); },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        Shape{"append_only_directory_no_file_yet_without_unnamed_files",
              [](const fs::path& r) { return AppendOnlyDirectory(r, false); },
              Way::kRenamed,
              {"save/TAV.CFG"},
              0,
              kNew,
              false},
        // A one-file volume: a file of elsewhere bind-mounted over TAV.CFG.
        Shape{"file_mounted_over_the_name",
              [](const fs::path& r) -> std::
                                        string {
                                          if (auto e = test::MountPrivateTmpfs(r / "save", "mode=0755");
                                              !e.empty())
                                            return e;
                                          Write(r / "save/TAV.CFG", "hidden under the volume", 0644);
                                          Write(r / "other/VOLUME", kOld, 0644);
                                          if (::mount((r / "other/VOLUME").c_str(),
                                                      (r / "save/TAV.CFG").c_str(), nullptr, MS_BIND,
                                                      nullptr) != 0)
                                            return "SKIP: " + test::Errno("bind mount");
                                          return "";
                                        },
              Way::kRewritten,
              {"save/TAV.CFG", "other/VOLUME"}},
        // No room for a copy, but the old file's own room takes the save.
        Shape{"same_size_save_on_a_full_disk", FullDisk, Way::kRewritten, {"save/TAV.CFG"}},
        Shape{"no_free_inode_for_a_copy",
              [](const fs::path& r) -> std::
                                        string {
                                          // The root directory and TAV.CFG take both inodes.
                                          if (auto e = test::MountPrivateTmpfs(
                                                  r / "save", "size=1m,nr_inodes=2,mode=0755");
                                              !e.empty())
                                            return e;
                                          Write(r / "save/TAV.CFG", kOld, 0644);
                                          return "";
                                        },
              Way::kRewritten,
              {"save/TAV.CFG"}},
        // A shorter file over a longer one: its Ctrl-Z padding is cut off.
        Shape{"shorter_file_rewritten_in_place",
              [](const fs::path& r) -> std::
                                        string {
                                          Write(r / "save/TAV.CFG", kOld + std::string(5000, ';'), 0644);
                                          return ::link((r / "save/TAV.CFG").c_str(),
                                                        (r / "other/TWIN").c_str()) == 0
                                                     ? ""
                                                     : test::Errno("link");
                                        },
              Way::kRewritten,
              {"save/TAV.CFG", "other/TWIN"}},
        // --- the inode flags a user sets go to the new file
        Shape{"no_dump_and_no_atime_flags_saved_by_root",
              [](const fs::path& r) -> std::
                                        string {
                                          if (auto e = test::MountPrivateTmpfs(r / "save", "mode=0755");
                                              !e.empty())
                                            return e;
                                          Write(r / "save/TAV.CFG", kOld, 0644);
                                          return SetFlags(r / "save/TAV.CFG", FS_NODUMP_FL | FS_NOATIME_FL);
                                        },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        Shape{"no_dump_and_no_atime_flags_as_a_plain_user",
              [](const fs::path& r)
                  -> std::
                      string {
                        if (auto e = test::MountPrivateTmpfs(r / "save", "mode=0777"); !e.empty()) return e;
                        Write(r / "save/TAV.CFG", kOld, 0644);
                        if (auto e = SetFlags(r / "save/TAV.CFG", FS_NODUMP_FL | FS_NOATIME_FL); !e.empty())
                          return e;
                        if (auto e = OwnedBy(r / "save/TAV.CFG", test::kOrdinaryUser, test::kOrdinaryGroup);
                            !e.empty())
                          return e;
                        return test::BecomeOrdinaryUser();
                      },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        Shape{"secure_delete_sync_and_no_dump_flags_on_ext4",
              [](const fs::path& r) -> std::
                                        string {
                                          if (auto e = Ext4Directory(r); !e.empty()) return e;
                                          Write(r / "save/TAV.CFG", kOld, 0644);
                                          return SetFlags(r / "save/TAV.CFG",
                                                          FS_SECRM_FL | FS_SYNC_FL | FS_NODUMP_FL);
                                        },
              Way::kRenamed,
              {"save/TAV.CFG"}},
        // --- a full disk in each way of saving: the old bytes stay
        Shape{"full_disk_renaming", FullDisk, Way::kRefused, {}, doserr::kDiskFull, kLongNew},
        Shape{"full_disk_renaming_by_a_named_temporary_file",
              FullDisk,
              Way::kRefused,
              {},
              doserr::kDiskFull,
              kLongNew,
              false},
        Shape{"full_disk_rewriting",
              [](const fs::path& r) -> std::
                                        string {
                                          if (auto e = FullDisk(r); !e.empty()) return e;
                                          return ::link((r / "save/TAV.CFG").c_str(),
                                                        (r / "save/TWIN").c_str()) == 0
                                                     ? ""
                                                     : test::Errno("link");
                                        },
              Way::kRefused,
              {},
              doserr::kDiskFull,
              kLongNew}),
    [](const ::testing::TestParamInfo<Shape>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// --- file systems without exchange, through FUSE on an image of their own
// (mounted in the child's namespace): the file is rewritten in place there,
// with no copy written first, and a new one is made without a mode.

struct NoExchangeFs {
  const char* name;
  const char* tools;  // the commands the mount needs
  // Makes IMG and mounts it on DIR (a shell line).
  const char* mount;
};

const NoExchangeFs kNoExchangeFs[] = {
    {"exfat_through_fuse", "mkfs.exfat mount.exfat-fuse losetup",
     "truncate -s 8M \"$IMG\" && mkfs.exfat \"$IMG\" >/dev/null && L=$(losetup -f --show \"$IMG\") && "
     "mount.exfat-fuse \"$L\" \"$DIR\" >/dev/null 2>&1; rc=$?; losetup -d \"$L\"; exit $rc"},
    {"fat_through_fuse_without_chmod", "mkfs.fat fusefat",
     "truncate -s 8M \"$IMG\" && mkfs.fat \"$IMG\" >/dev/null && fusefat -o rw+ \"$IMG\" \"$DIR\" >/dev/null "
     "2>&1"},
};

struct NoExchangeCase {
  const char* name;
  const char* old;  // nullptr: no TAV.CFG yet
};

const std::string kLongOld = kOld + std::string(700, ';');

class NoExchange : public ::testing::TestWithParam<std::tuple<NoExchangeFs, NoExchangeCase>> {};

TEST_P(NoExchange, RewrittenInPlaceOrMadeAndNothingElseLeft) {
  const auto& [fsys, c] = GetParam();
  test::ScratchDir scratch;
  const fs::path dir = scratch.path() / "save";
  fs::create_directory(dir);
  const std::string report = test::InChild([&]() -> std::string {
    if (std::system((std::string("for t in ") + fsys.tools + "; do command -v $t >/dev/null || exit 1; done")
                        .c_str()) != 0)
      return std::string("SKIP: needs ") + fsys.tools;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "SKIP: no private mount namespace (" + test::Errno("unshare") + ")";
    const std::string line =
        "IMG='" + (scratch.path() / "fs.img").string() + "' DIR='" + dir.string() + "'; (" + fsys.mount + ")";
    if (std::system(line.c_str()) != 0) return "SKIP: the machine cannot mount it (FUSE, loop devices)";
    std::string wrong;
    std::string before;
    if (c.old != nullptr) {
      Write(dir / "TAV.CFG", c.old, 0644);
      before = ReadAll(dir / "TAV.CFG");
    }
    struct stat was {};
    ::stat((dir / "TAV.CFG").c_str(), &was);
    try {
      ReplaceFile((dir / "TAV.CFG").string(), kNew);
    } catch (const DosError& e) {
      wrong += std::string("DOS error ") + e.what() + "; ";
    }
    if (ReadAll(dir / "TAV.CFG") != kNew) wrong += "TAV.CFG does not hold the new bytes; ";
    std::string names;
    for (const auto& d : fs::directory_iterator(dir)) names += d.path().filename().string() + " ";
    if (names != "TAV.CFG ") wrong += "the directory holds " + names + "; ";
    struct stat now {};
    ::stat((dir / "TAV.CFG").c_str(), &now);
    if (c.old != nullptr && now.st_ino != was.st_ino) wrong += "TAV.CFG is another file, not rewritten; ";
    (void)std::system(("umount '" + dir.string() + "'").c_str());
    return wrong;
  });
  if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, NoExchange,
    ::testing::Combine(::testing::ValuesIn(kNoExchangeFs),
                       ::testing::Values(NoExchangeCase{"same_size", kOld.c_str()},
                                         NoExchangeCase{"shorter_than_the_old", kLongOld.c_str()},
                                         NoExchangeCase{"longer_than_the_old", "old\r\n"},
                                         NoExchangeCase{"no_file_yet", nullptr})),
    [](const ::testing::TestParamInfo<std::tuple<NoExchangeFs, NoExchangeCase>>& p) {
      return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
    });

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// --- copies that killed saves left: the next save removes those that are
// the user's own TAV.CFG, regular, with one link, older than a minute, and
// nothing else

bool IsTavCfg(std::string_view bytes) { return ReadConfigBytes(bytes).ok(); }

struct LeftEntry {
  const char* name;
  bool goes;  // the save removes it
  // Makes it in save/ (the user's own unless it says otherwise).
  std::string (*make)(const fs::path& save, const char* name);
};

void MakeOld(const fs::path& p) {
  const timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

std::string Copy(const fs::path& save, const char* name) {
  Write(save / name, kNew, 0600);
  MakeOld(save / name);
  return "";
}

const LeftEntry kLeftEntries[] = {
    {"TAV.CFG.a1B2c3", true, Copy},
    {"TAV.CFG.Z9y8X7", true, Copy},
    {"TAV.CFG.young1", false,
     [](const fs::path& save, const char* name) {
       Write(save / name, kNew, 0600);
       return std::string();
     }},
    {"TAV.CFG.notcfg", false,
     [](const fs::path& save, const char* name) {
       Write(save / name, "a note of the user's\r\n", 0600);
       MakeOld(save / name);
       return std::string();
     }},
    {"TAV.CFG.padded", false,
     [](const fs::path& save, const char* name) {
       Write(save / name, kNew + "\x1A\x1A" + "more", 0600);
       MakeOld(save / name);
       return std::string();
     }},
    {"TAV.CFG.others", false,
     [](const fs::path& save, const char* name) {
       Copy(save, name);
       return OwnedBy(save / name, test::kOtherUser, test::kOtherGroup);
     }},
    {"TAV.CFG.linkto", false,
     [](const fs::path& save, const char* name) {
       Copy(save.parent_path() / "other", "TARGET");
       if (auto e = Link("../other/TARGET", save / name); !e.empty()) return e;
       MakeOld(save / name);
       return std::string();
     }},
    {"TAV.CFG.twinnd", false,
     [](const fs::path& save, const char* name) {
       Copy(save, name);
       return ::link((save / name).c_str(), (save.parent_path() / "other/TWIN").c_str()) == 0
                  ? ""
                  : test::Errno("link");
     }},
    {"TAV.CFG.dir123", false,
     [](const fs::path& save, const char* name) {
       fs::create_directory(save / name);
       MakeOld(save / name);
       return std::string();
     }},
    {"TAV.CFG.abc", false, Copy},
    {"TAV.CFG.abc-12", false, Copy},
    {"TAV.CFG.abc1234", false, Copy},
    {"tav.cfg.a1b2c3", false, Copy},
    {"OTHER.CFG.a1b2c3", false, Copy},
};

class LeftCopies : public ::testing::TestWithParam<bool> {};

TEST_P(LeftCopies, OnlyTheUsersOwnOldCopiesGo) {
  const bool plainUser = GetParam();
  test::ScratchDir scratch;
  const fs::path root = scratch.path();
  fs::create_directory(root / "save");
  fs::create_directory(root / "other");
  const std::string report = test::InChild([&]() -> std::string {
    ::chmod(root.c_str(), 0755);
    if (plainUser) {
      // The user's own directory, writable by the group too.
      if (::chown((root / "save").c_str(), test::kOrdinaryUser, test::kOrdinaryGroup) != 0 ||
          ::chown((root / "other").c_str(), test::kOrdinaryUser, test::kOrdinaryGroup) != 0)
        return "SKIP: " + test::Errno("chown");
      ::chmod((root / "save").c_str(), 0775);
      if (auto e = test::BecomeOrdinaryUser(); !e.empty()) return e;
    }
    Write(root / "save/TAV.CFG", kOld, 0644);
    for (const LeftEntry& e : kLeftEntries) {
      if (plainUser && std::string(e.name) == "TAV.CFG.others") continue;  // needs root to make
      if (auto r = e.make(root / "save", e.name); !r.empty()) return r;
    }
    const Scene before = Look(root);
    std::string wrong;
    try {
      ReplaceFile((root / "save/TAV.CFG").string(), kNew, OwnContent{IsTavCfg, 4096});
    } catch (const DosError& e) {
      wrong += std::string(e.what()) + "; ";
    }
    const Scene after = Look(root);
    for (const auto& [name, was] : before) {
      const bool goes =
          std::any_of(std::begin(kLeftEntries), std::end(kLeftEntries),
                      [&](const LeftEntry& e) { return e.goes && name == std::string("save/") + e.name; });
      const auto it = after.find(name);
      if (goes && it != after.end()) wrong += name + " stayed; ";
      if (!goes && it == after.end()) wrong += name + " is gone; ";
      if (!goes && it != after.end() && name != "save/TAV.CFG" && it->second != was)
        wrong += name + " changed: " + Show(was) + " -> " + Show(it->second) + "; ";
    }
    for (const auto& [name, now] : after)
      if (before.count(name) == 0) wrong += name + " was left; ";
    if (ReadAll(root / "save/TAV.CFG") != kNew) wrong += "TAV.CFG is not saved; ";
    return wrong;
  });
  if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Users, LeftCopies, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
  return std::string(p.param ? "as_a_plain_user" : "as_root");
});

// --- a name the save removes is the save's own at the moment of removal:
// another user's file put at it just before is never removed

fs::path gRaceRoot;
bool gRaced = false;

// At the first removal, another user's file takes every temporary name of
// TAV.CFG in save/ there is.
void PutAnotherFileAtTheName(SaveStep step) {
  if (step != SaveStep::kRemoving || gRaced) return;
  gRaced = true;
  for (const auto& d : fs::directory_iterator(gRaceRoot / "save")) {
    const std::string name = d.path().filename().string();
    if (name.rfind("TAV.CFG.", 0) != 0 || !d.is_regular_file()) continue;
    const fs::path mine = gRaceRoot / "other" / ("MINE-" + name);
    ::rename(mine.c_str(), d.path().c_str());
  }
}

struct RaceCase {
  const char* name;
  bool leftCopy;  // a copy a killed save left is there to be removed
};

class RemovalRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(RemovalRace, AnotherUsersFilePutAtTheNameStays) {
  const RaceCase c = GetParam();
  test::ScratchDir scratch;
  gRaceRoot = scratch.path();
  gRaced = false;
  fs::create_directory(gRaceRoot / "save");
  fs::create_directory(gRaceRoot / "other");
  const std::string report = test::InChild([&]() -> std::string {
    // A directory others may write: any of them could rename into it.
    ::chmod((gRaceRoot / "save").c_str(), 0777);
    Write(gRaceRoot / "save/TAV.CFG", kOld, 0644);
    if (c.leftCopy) Copy(gRaceRoot / "save", "TAV.CFG.a1B2c3");
    const std::string theirs = "another user's file\r\n";
    // At the first removal: one file of another user's for each temporary
    // name there is, put at that name.
    WatchSaveSteps([](SaveStep step) {
      if (step != SaveStep::kRemoving || gRaced) return;
      for (const auto& d : fs::directory_iterator(gRaceRoot / "save")) {
        const std::string name = d.path().filename().string();
        if (name.rfind("TAV.CFG.", 0) == 0 && d.is_regular_file())
          Write(gRaceRoot / "other" / ("MINE-" + name), "another user's file\r\n", 0644);
      }
      PutAnotherFileAtTheName(step);
    });
    std::string wrong;
    try {
      ReplaceFile((gRaceRoot / "save/TAV.CFG").string(), kNew, OwnContent{IsTavCfg, 4096});
    } catch (const DosError& e) {
      wrong += std::string(e.what()) + "; ";
    }
    WatchSaveSteps(nullptr);
    if (!gRaced) wrong += "no name was removed; ";
    int kept = 0;
    std::string names;
    for (const auto& d : fs::directory_iterator(gRaceRoot / "save")) {
      names += d.path().filename().string() + " ";
      if (d.is_regular_file() && ReadAll(d.path()) == theirs) ++kept;
    }
    if (kept != 1) wrong += "the other user's file is gone: save/ holds " + names + "; ";
    if (ReadAll(gRaceRoot / "save/TAV.CFG") != kNew) wrong += "TAV.CFG is not saved; ";
    return wrong;
  });
  if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Names, RemovalRace,
                         ::testing::Values(RaceCase{"the_old_file_after_the_exchange", false},
                                           RaceCase{"a_copy_a_killed_save_left", true}),
                         [](const ::testing::TestParamInfo<RaceCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace tav
