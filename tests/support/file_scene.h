// What a directory holds, as a test compares it before and after a save:
// each entry's type, owner, group, mode, links, inode, date, extended
// attributes (the ACL among them), inode flags and bytes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

namespace tav::test {

// One entry of a directory as lstat, a read and the attribute calls show it.
struct Entry {
  char type = '?';
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  nlink_t links = 0;
  ino_t inode = 0;
  long long mtimeNs = 0;
  std::string attrs;    // "name=value;" for each extended attribute, sorted
  unsigned flags = 0;   // the inode flags chattr sets (a file's or a directory's)
  std::string content;  // a file's bytes, a link's target
  bool operator==(const Entry&) const = default;
};

std::string Show(const Entry& e);

// Entries by "DIR/NAME", for each of `dirs` under `root`.
using Scene = std::map<std::string, Entry>;
Scene Look(const std::filesystem::path& root, std::initializer_list<const char*> dirs);

std::string ReadAll(const std::filesystem::path& p);

// The extended attributes of `path` (not followed if a link), as in Entry.
std::string AttributesOf(const std::filesystem::path& path);

}  // namespace tav::test
