// The drives come from -d and from a DOSBox configuration (where -d wins for
// its drive); the current drive and directory from -C when it is a DOS path,
// else from the configuration's drive and cd lines, else from the first -d
// (C: without any); the working directory is then that directory, or the
// host directory -C names.
#include "app/dos_drives.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/quoted.h"
#include "dos/dos_paths.h"
#include "dos/dosbox_config.h"
#include "form/ascii.h"
#include "terminal/locale_charset.h"

namespace tav {
namespace {

// The problem with `dir` as a directory to use, or empty.
std::string DirectoryProblem(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  return {};
}

struct Drive {
  char letter;
  std::string dir;  // absolute
  bool readOnly = false;
};

// `dir` as an absolute host directory (from where the program was started,
// "~" expanded); empty with `problem` set when it is none.
std::string HostDirectory(const std::string& dir, std::string& problem) {
  const std::string expanded = ExpandHome(dir);
  if (expanded.empty()) {
    problem = "no directory";
    return {};
  }
  if (problem = DirectoryProblem(expanded); !problem.empty()) {
    problem = expanded + ": " + problem;
    return {};
  }
  char resolved[PATH_MAX];
  if (::realpath(expanded.c_str(), resolved) == nullptr) {
    problem = expanded + ": " + std::strerror(errno);
    return {};
  }
  return resolved;
}

// "X=DIR" (or "X:=DIR") into the drive and the absolute host directory;
// false with `problem` set when it is no mapping.
bool ParseDrive(const std::string& text, Drive& drive, std::string& problem) {
  const std::size_t eq = text.find('=');
  if (text.empty() || !IsAsciiLetter(text[0]) || eq == std::string::npos ||
      (eq != 1 && !(eq == 2 && text[1] == ':')) || eq + 1 == text.size()) {
    problem =
        "drive mapping " + Quoted(text) + ": expected a drive letter, '=' and a directory, as in C=~/dos";
    return false;
  }
  drive.letter = AsciiUpper(text[0]);
  drive.dir = HostDirectory(text.substr(eq + 1), problem);
  if (drive.dir.empty()) problem = "drive mapping " + Quoted(text) + ": " + problem;
  return !drive.dir.empty();
}

// The home directory: $HOME, else the password database's.
std::string Home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return {};
}

// What a DOSBox configuration gives: its drives (those -d does not give),
// its current drive and directory changes.
struct FromDosbox {
  std::vector<Drive> drives;
  std::vector<char> readOnlyImages;
  std::optional<char> currentDrive;
  std::vector<std::string> directories;
};

bool ReadDosbox(const DosPlaces& places, const std::vector<Drive>& given, const char* name, FromDosbox& out,
                std::string& problem) {
  std::string path = ExpandHome(places.dosboxFile);
  if (places.dosboxFile.empty()) {
    std::vector<std::string> looked;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> found = FindDosboxConfig(Home(), xdg != nullptr ? xdg : "", looked);
    if (!found) {
      problem = "no DOSBox configuration found; looked for";
      for (std::size_t i = 0; i < looked.size(); ++i) problem += (i == 0 ? " " : ", ") + looked[i];
      return false;
    }
    path = *found;
  }
  const DosboxConfig cfg = ReadDosboxConfig(path);
  if (!cfg.problem.empty()) {
    problem = path + ":" + (cfg.badLine > 0 ? std::to_string(cfg.badLine) + ":" : std::string()) + " " +
              cfg.problem;
    return false;
  }
  for (const DosboxNote& n : cfg.notes)
    std::fprintf(stderr, "%s: %s:%d: %s\n", name, path.c_str(), n.line, n.text.c_str());
  for (const DosboxMount& m : cfg.mounts) {
    bool byOption = false;
    for (const Drive& d : given) byOption = byOption || d.letter == m.drive;
    if (byOption) continue;
    Drive d{m.drive, HostDirectory(m.dir, problem), m.readOnly};
    if (d.dir.empty()) {
      // As DOSBox carries on past it: a note, and the drive stays mapped to
      // the missing directory, so that what is named on it is missing and
      // only a drive that is used stops the program.
      std::fprintf(stderr, "%s: %s:%d: drive %c: %s; what is named on it is missing\n", name, path.c_str(),
                   m.line, m.drive, problem.c_str());
      problem.clear();
      d.dir = AbsoluteHostPath(ExpandHome(m.dir));
      if (d.dir.empty()) continue;
    }
    out.drives.push_back(d);
  }
  for (char image : cfg.readOnlyImages) {
    bool byOption = false;
    for (const Drive& d : given) byOption = byOption || d.letter == image;
    if (!byOption) out.readOnlyImages.push_back(image);
  }
  if (cfg.mounts.empty())
    std::fprintf(stderr, "%s: %s: mounts no host directory as a drive\n", name, path.c_str());
  out.currentDrive = cfg.currentDrive;
  out.directories = cfg.directories;
  return true;
}

// Changes to `dir`; false with `problem` set (after `what`) when it cannot.
bool ChangeTo(const std::string& dir, const std::string& what, std::string& problem) {
  std::string p = DirectoryProblem(dir);
  if (p.empty() && ::chdir(dir.c_str()) != 0) p = std::strerror(errno);
  if (!p.empty()) problem = what + ": " + p;
  return p.empty();
}

}  // namespace

std::string ExpandHome(const std::string& dir) {
  if (dir.empty() || dir[0] != '~') return dir;
  const std::size_t slash = dir.find('/');
  const std::string user = dir.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string home;
  if (user.empty()) {
    home = Home();
  } else if (const passwd* pw = ::getpwnam(user.c_str()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  if (home.empty()) return dir;
  return slash == std::string::npos ? home : home + dir.substr(slash);
}

bool SetUpPlaces(const DosPlaces& places, const char* name, std::string& problem) {
  std::vector<Drive> drives;
  for (const std::string& text : places.drives) {
    Drive d{};
    if (!ParseDrive(text, d, problem)) return false;
    for (const Drive& other : drives)
      if (other.letter == d.letter) {
        problem = std::string("drive ") + d.letter + ": is given twice";
        return false;
      }
    drives.push_back(d);
  }
  FromDosbox dosbox;
  if (places.dosbox && !ReadDosbox(places, drives, name, dosbox, problem)) return false;
  // -C with a drive letter and its colon is a DOS path.
  std::string dosDirectory;
  const bool dosForm = places.directory && places.directory->size() >= 2 && (*places.directory)[1] == ':' &&
                       IsAsciiLetter((*places.directory)[0]);
  if (dosForm) {
    // Typed on the command line, in the locale's character set.
    auto cp437 = LocaleCharset::OfLocale()->ToCp437(*places.directory);
    if (!cp437) {
      problem =
          "directory " + Quoted(*places.directory) + ": not a DOS name (a character code page 437 lacks)";
      return false;
    }
    dosDirectory = std::move(*cp437);
  }

  ClearDriveMappings();
  for (const Drive& d : drives) MapDrive(d.letter, d.dir);
  for (const Drive& d : dosbox.drives) MapDrive(d.letter, d.dir, d.readOnly);
  for (char image : dosbox.readOnlyImages) SetDriveReadOnly(image);
  SetCurrentDrive(dosbox.currentDrive ? *dosbox.currentDrive : drives.empty() ? 'C' : drives.front().letter);
  for (const std::string& d : dosbox.directories) ChangeDirectory(d);
  bool entered = false;
  if (dosForm) {
    // As at the DOS prompt: the drive, then CD to the directory.
    SetCurrentDrive(dosDirectory[0]);
    ChangeDirectory(dosDirectory);
    const std::string host = CurrentDirectoryHostPath();
    entered = ChangeTo(host, "directory " + Quoted(*places.directory) + " (" + host + ")", problem);
  } else if (places.directory) {
    if (!ChangeTo(ExpandHome(*places.directory), "directory " + Quoted(*places.directory), problem)) {
      ClearDriveMappings();
      return false;
    }
  } else if (dosbox.currentDrive) {
    const std::string dir = CurrentDirectoryHostPath();
    entered = ChangeTo(dir, "current directory " + dir, problem);
  }
  if (!problem.empty()) {
    ClearDriveMappings();
    return false;
  }
  if (entered)
    EnteredCurrentDirectory();
  else
    TakeWorkingDirectory();
  return true;
}

}  // namespace tav
