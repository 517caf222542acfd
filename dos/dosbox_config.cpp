#include "dos/dosbox_config.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include "dos/option_file.h"
#include "form/ascii.h"

namespace tav {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The words of a command's arguments as DOSBox splits them: blanks between
// words, and a word that starts with a double quote runs to the next one
// (blanks included, quotes removed). False when a quote is not closed.
bool SplitWords(std::string_view text, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    std::string word;
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      word = std::string(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      while (i < text.size() && !IsBlank(text[i])) word += text[i++];
    }
    words.push_back(std::move(word));
  }
  return true;
}

// "c" or "c:" as the drive letter, upper-cased; 0 when the word is neither.
char DriveOf(const std::string& word) {
  if ((word.size() == 1 || (word.size() == 2 && word[1] == ':')) && IsAsciiLetter(word[0]))
    return AsciiUpper(word[0]);
  return 0;
}

std::string DriveName(char drive) { return std::string(1, drive) + ":"; }

// The mount options that take a value.
bool TakesValue(const std::string& option) {
  static const std::array<const char*, 5> kWithValue = {"-t", "-size", "-freesize", "-label", "-usecd"};
  for (const char* o : kWithValue)
    if (SameAsciiLetters(option, o)) return true;
  return false;
}

// The types that mount a CD-ROM, which DOSBox never writes.
bool IsCdromType(const std::string& type) {
  return SameAsciiLetters(type, "cdrom") || SameAsciiLetters(type, "iso");
}

// The commands of the DOS shell that neither change the drive or directory
// nor run anything: DOSBox's state stays known past them.
bool LeavesThePlace(std::string_view command) {
  static const std::array<const char*, 6> kNeutral = {"ECHO", "REM", "CLS", "SET", "PATH", "PROMPT"};
  for (const char* c : kNeutral)
    if (SameAsciiLetters(command, c)) return true;
  return false;
}

// A line holds text: blanks, tabs and the CR of a CR LF line end besides.
// Any other control byte (a NUL would cut a directory short wherever the
// text goes on as a C string) makes the line one that is not understood:
// what is wrong with it, or empty.
std::string ControlByteIn(std::string_view line) {
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\t' || b == '\r' || (b >= 0x20 && b != 0x7F)) continue;
    if (b == 0) return "a NUL byte in the line";
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("a control byte (0x") + kHex[b >> 4] + kHex[b & 15] + ") in the line";
  }
  return {};
}

class Parser {
 public:
  DosboxConfig Parse(std::string_view text) {
    int number = 0;
    bool inAutoexec = false;
    while (!text.empty() && cfg_.problem.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view raw = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      ++number;
      if (const std::string what = ControlByteIn(raw); !what.empty()) {
        Bad(number, what);
        break;
      }
      const std::string_view line = Trimmed(raw);
      // Comments are the configuration's, in every section.
      if (line.empty() || line[0] == '#' || line[0] == '%') continue;
      if (line[0] == '[') {
        const std::size_t close = line.find(']');
        if (close != std::string_view::npos)
          inAutoexec = SameAsciiLetters(line.substr(1, close - 1), "autoexec");
        continue;
      }
      if (inAutoexec) Command(line, number);
    }
    return std::move(cfg_);
  }

 private:
  void Bad(int line, const std::string& problem) {
    cfg_.badLine = line;
    cfg_.problem = problem;
  }

  void Command(std::string_view line, int number) {
    if (line[0] == '@') line = Trimmed(line.substr(1));
    if (line.size() == 2 && line[1] == ':' && IsAsciiLetter(line[0])) return DriveLine(AsciiUpper(line[0]));
    // The command's name ends at a blank, and "cd.." and "cd\DIR" are CD too.
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && !IsBlank(line[nameEnd]) && line[nameEnd] != '\\' &&
           line[nameEnd] != '.' && line[nameEnd] != '/')
      ++nameEnd;
    const std::string_view name = line.substr(0, nameEnd);
    const std::string_view rest = line.substr(nameEnd);
    if (SameAsciiLetters(name, "mount")) return Mount(rest, number);
    if (SameAsciiLetters(name, "imgmount")) return ImageMount(rest, number);
    if (!tracking_) return;
    if (SameAsciiLetters(name, "cd") || SameAsciiLetters(name, "chdir")) return ChangeDir(rest, number);
    if (!LeavesThePlace(name)) tracking_ = false;  // a program or batch file: what it changes is unknown
  }

  void DriveLine(char drive) {
    if (!tracking_) return;
    if (Mounted(drive) != nullptr)
      cfg_.currentDrive = drive;
    else if (drive == 'Z' || std::find(images_.begin(), images_.end(), drive) != images_.end())
      cfg_.currentDrive.reset();  // DOSBox's own drive or an image: no host directory
    // Any other drive does not exist: DOSBox stays where it is.
  }

  const DosboxMount* Mounted(char drive) const {
    for (const DosboxMount& m : cfg_.mounts)
      if (m.drive == drive) return &m;
    return nullptr;
  }

  void Mount(std::string_view rest, int number) {
    std::vector<std::string> words;
    if (!SplitWords(rest, words)) return Bad(number, "mount: a quote is not closed");
    std::vector<std::string> args;
    std::string type;
    bool unmount = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w.size() < 2 || w[0] != '-') {
        args.push_back(w);
      } else if (TakesValue(w)) {
        if (i + 1 == words.size()) return Bad(number, "mount: option " + w + " needs a value");
        if (SameAsciiLetters(w, "-t")) type = words[i + 1];
        ++i;
      } else if (SameAsciiLetters(w, "-u")) {
        unmount = true;
      }
      // Any other option is a switch that leaves the directory a directory.
    }
    if (args.empty()) return;  // "mount" and "mount -cd" only list
    const char drive = DriveOf(args[0]);
    if (drive == 0) return Bad(number, "mount: '" + args[0] + "' is no drive letter");
    if (unmount) {
      if (args.size() > 1) return Bad(number, "mount -u: more than one drive");
      std::erase_if(cfg_.mounts, [&](const DosboxMount& m) { return m.drive == drive; });
      return;
    }
    if (args.size() == 1) return Bad(number, "mount: no directory for drive " + DriveName(drive));
    if (args.size() > 2)
      return Bad(number, "mount: more than one directory for drive " + DriveName(drive) +
                             " (a name with blanks goes in double quotes)");
    if (SameAsciiLetters(type, "overlay")) {
      cfg_.notes.push_back({number, "drive " + DriveName(drive) + " an overlay, skipped"});
      return;
    }
    const bool cdrom = IsCdromType(type);
    if (!type.empty() && !SameAsciiLetters(type, "dir") && !SameAsciiLetters(type, "floppy") && !cdrom)
      return Bad(number, "mount: unknown type '" + type + "'");
    if (const DosboxMount* first = Mounted(drive)) {
      cfg_.notes.push_back({number, "drive " + DriveName(drive) + " is mounted already (line " +
                                        std::to_string(first->line) + "), which DOSBox keeps"});
      return;
    }
    cfg_.mounts.push_back({drive, args[1], number, cdrom});
  }

  void ImageMount(std::string_view rest, int number) {
    std::vector<std::string> words;
    if (!SplitWords(rest, words)) return Bad(number, "imgmount: a quote is not closed");
    char drive = 0;
    std::string type;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (SameAsciiLetters(w, "-t") && i + 1 < words.size()) {
        type = words[++i];
      } else if (drive == 0 && (w.empty() || w[0] != '-')) {
        drive = DriveOf(w);
        if (drive == 0) break;
      } else if (!w.empty() && w[0] == '-' && TakesValue(w)) {
        ++i;
      }
    }
    if (drive != 0) images_.push_back(drive);
    if (drive != 0 && IsCdromType(type)) cfg_.readOnlyImages.push_back(drive);
    cfg_.notes.push_back({number, (drive != 0 ? "drive " + DriveName(drive) + " " : std::string()) +
                                      "a disk image (imgmount), skipped"});
  }

  void ChangeDir(std::string_view rest, int number) {
    std::string_view arg = Trimmed(rest);
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
    if (arg.find_first_of(" \t\"") != std::string_view::npos)
      return Bad(number, "cd: more than one directory");
    char drive = cfg_.currentDrive.value_or(0);
    std::string path(arg);
    if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
      drive = AsciiUpper(path[0]);
      path.erase(0, 2);
      if (path.empty()) return;  // "cd X:" only shows it
    } else if (path.empty()) {
      return;  // "cd" only shows it
    }
    if (drive == 0 || Mounted(drive) == nullptr) return;  // not a drive of host directories
    cfg_.directories.push_back(DriveName(drive) + path);
  }

  DosboxConfig cfg_;
  std::vector<char> images_;
  bool tracking_ = true;  // no other command yet
};

// Compares two version texts number by number ("0.74-3" after "0.74").
bool NewerVersion(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      const std::string sa = na.substr(std::min(na.find_first_not_of('0'), na.size()));
      const std::string sb = nb.substr(std::min(nb.find_first_not_of('0'), nb.size()));
      if (sa.size() != sb.size()) return sa.size() > sb.size();
      if (sa != sb) return sa > sb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] > b[j];
      ++i;
      ++j;
    }
  }
  return i < a.size() && j == b.size();
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The regular files "PREFIXVERSION.conf" in `dir`, the newest VERSION first.
std::vector<std::string> Versions(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> versions;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return versions;
  const std::string suffix = ".conf";
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string version = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (version[0] < '0' || version[0] > '9' || !IsRegularFile(dir + "/" + name)) continue;
    versions.push_back(version);
  }
  std::sort(versions.begin(), versions.end(), NewerVersion);
  return versions;
}

}  // namespace

DosboxConfig ParseDosboxConfig(std::string_view text) { return Parser().Parse(text); }

DosboxConfig ReadDosboxConfig(const std::string& path) {
  const OptionFileRead file = ReadOptionFile(path, kMaxDosboxConfigSize);
  if (file.outcome != OptionFileRead::kRead) {
    DosboxConfig cfg;
    cfg.problem = file.reason;
    return cfg;
  }
  return ParseDosboxConfig(file.bytes);
}

std::optional<std::string> FindDosboxConfig(const std::string& home, const std::string& xdgConfigHome,
                                            std::vector<std::string>& looked) {
  const std::string config =
      !xdgConfigHome.empty() && xdgConfigHome[0] == '/' ? xdgConfigHome : home + "/.config";
  struct Place {
    std::string dir;
    std::string prefix;  // of "PREFIXVERSION.conf"; empty: `name` itself
    std::string name;
  };
  const Place places[] = {
      {home + "/.dosbox", "dosbox-", ""},
      {config + "/dosbox", "", "dosbox-staging.conf"},
      {config + "/dosbox-x", "dosbox-x-", ""},
  };
  looked.clear();
  std::optional<std::string> found;
  for (const Place& p : places) {
    looked.push_back(p.dir + "/" + (p.prefix.empty() ? p.name : p.prefix + "VERSION.conf"));
    if (found) continue;
    if (p.prefix.empty()) {
      if (IsRegularFile(p.dir + "/" + p.name)) found = p.dir + "/" + p.name;
    } else if (const std::vector<std::string> v = Versions(p.dir, p.prefix); !v.empty()) {
      found = p.dir + "/" + p.prefix + v.front() + ".conf";
    }
  }
  return found;
}

}  // namespace tav
