// The DOS drives of a DOSBox configuration: what its [autoexec] section
// mounts, and the current drive and directories DOSBox has when it reaches
// the first line that runs anything else. Only reads; the caller checks the
// directories, maps the drives and says what was skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// "mount X DIR": the drive (A-Z) and the directory as written, without its
// quotes ("~" not expanded).
struct DosboxMount {
  char drive = 0;
  std::string dir;
  int line = 0;
  bool readOnly = false;  // a CD-ROM (-t cdrom or iso), which DOSBox never writes
};

// A line that maps nothing although it mounts something: a disk image, an
// overlay, a drive mounted twice.
struct DosboxNote {
  int line = 0;
  std::string text;
};

struct DosboxConfig {
  std::vector<DosboxMount> mounts;   // one a drive, in the order of their lines
  std::vector<char> readOnlyImages;  // the drives of CD-ROM images (imgmount -t iso or cdrom)
  std::vector<DosboxNote> notes;
  // The drive that the last drive line ("C:") before the first other command
  // made current; none while DOSBox is still on its own Z: (or on an image).
  std::optional<char> currentDrive;
  // The directory changes ("cd" lines) that apply then, each as "X:PATH" on
  // the drive it changes, in order; PATH is relative to that drive's current
  // directory unless it starts with "\".
  std::vector<std::string> directories;
  // A line that cannot be understood: its number and what is wrong; or a
  // file that cannot be read (line 0).
  int badLine = 0;
  std::string problem;
};

// The [autoexec] section of a configuration's text. A line with a control
// byte in it (other than a tab or the CR of a CR LF) is a bad line.
DosboxConfig ParseDosboxConfig(std::string_view text);
// The same for the file at `path`, a regular file of at most
// kMaxDosboxConfigSize bytes (ReadOptionFile: anything else is a problem on
// line 0).
DosboxConfig ReadDosboxConfig(const std::string& path);

// A DOSBox configuration is a few KiB of text, its comments included.
inline constexpr std::size_t kMaxDosboxConfigSize = std::size_t{1} << 20;

// The configuration DOSBox reads for the user whose home directory is
// `home`: the first that exists of DOSBox's ~/.dosbox/dosbox-VERSION.conf
// (the newest VERSION first), DOSBox Staging's
// CONFIG/dosbox/dosbox-staging.conf and DOSBox-X's
// CONFIG/dosbox-x/dosbox-x-VERSION.conf, where CONFIG is `xdgConfigHome`
// when it is an absolute path and ~/.config otherwise. `looked` gets the
// places in that order, as patterns.
std::optional<std::string> FindDosboxConfig(const std::string& home, const std::string& xdgConfigHome,
                                            std::vector<std::string>& looked);

}  // namespace tav
