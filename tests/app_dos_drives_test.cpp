// The drives a DOSBox configuration gives, as the rest of the program sees
// them: a CD-ROM is read-only, an image of one too, and a mount whose
// directory is missing maps its drive to that missing directory (so that a
// name on it is missing rather than found under the host root), with a note
// on standard error, unless it is the drive the configuration ends up on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dos_drives.h"
#include "dos/dos_paths.h"
#include "support/harness.h"

namespace tav {
namespace {

struct Check {
  const char* dos;
  const char* host;  // under the scratch directory; nullptr: not checked
  bool readOnly;
};

struct Case {
  const char* what;
  std::string autoexec;             // "TOP" is the scratch directory
  std::vector<std::string> drives;  // -d
  std::string problem;              // empty: the set-up succeeds
  std::string note;                 // a part of what standard error says
  std::vector<Check> checks;
};

std::string WithTop(std::string text, const std::string& top) {
  for (std::size_t at = text.find("TOP"); at != std::string::npos; at = text.find("TOP", at + top.size()))
    text.replace(at, 3, top);
  return text;
}

TEST(DosDrivesTest, CdromsAreReadOnlyAndMissingDirectoriesAreMissingDrives) {
  test::ScratchDir dir;
  dir.Write("dos/TAV/X", "x");
  dir.Write("cd/TAV/X", "x");
  const std::string top = std::filesystem::canonical(dir.path()).string();
  const Case cases[] = {
      {"a CD-ROM drive as the current drive",
       "mount c TOP/dos\nmount d TOP/cd -t cdrom\nd:\ncd \\tav\n",
       {},
       "",
       "",
       {{"TAV.CFG", nullptr, true}, {"C:\\TAV\\TAV.CFG", "/dos/TAV/TAV.CFG", false}}},
      {"-d wins over the CD-ROM",
       "mount d TOP/cd -t cdrom\nd:\n",
       {"D=cd"},
       "",
       "",
       {{"D:\\X", "/cd/X", false}}},
      {"a CD-ROM image",
       "mount c TOP/dos\nimgmount e TOP/cd.iso -t iso\nc:\n",
       {},
       "",
       "a disk image",
       {{"E:\\TAV.CFG", nullptr, true}, {"TAV.CFG", nullptr, false}}},
      {"a missing directory on a drive not used",
       "mount e TOP/nowhere\nmount c TOP/dos\nc:\ncd tav\n",
       {},
       "",
       "drive E: " + top + "/nowhere: No such file or directory",
       {{"E:\\TAGS\\T.TAG", "/nowhere/TAGS/T.TAG", false}, {"TAV.CFG", nullptr, false}}},
      {"a missing directory on the current drive",
       "mount c TOP/nowhere\nc:\n",
       {},
       "current directory " + top + "/nowhere/: No such file or directory",
       "drive C: ",
       {}},
  };
  for (const Case& c : cases) {
    dir.Write("dosbox.conf", "[autoexec]\n" + WithTop(c.autoexec, top));
    std::string problem;
    testing::internal::CaptureStderr();
    const bool ok = SetUpPlaces({c.drives, std::nullopt, true, top + "/dosbox.conf"}, "tavcfg", problem);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.problem.empty()) << c.what << ": " << problem;
    EXPECT_EQ(problem, c.problem) << c.what;
    if (c.note.empty()) {
      EXPECT_EQ(err, "") << c.what;
    } else {
      EXPECT_NE(err.find(c.note), std::string::npos) << c.what << ": " << err;
    }
    for (const Check& k : c.checks) {
      EXPECT_EQ(IsOnReadOnlyDrive(k.dos), k.readOnly) << c.what << ": " << k.dos;
      if (k.host != nullptr) {
        EXPECT_EQ(DosToHostPath(k.dos), top + k.host) << c.what << ": " << k.dos;
      }
    }
    ClearDriveMappings();
    std::filesystem::current_path(dir.path());
  }
}

}  // namespace
}  // namespace tav
