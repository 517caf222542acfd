// Saving onto file systems that refuse: a full disk, no free inode, a
// read-only mount, a directory or a tagline file the user may not use. Each
// runs in a forked child (a private mount namespace for the tmpfs cases, a
// nobody user for the permission cases) and must end with the DOS error of
// the not-saved report, the old TAV.CFG byte for byte as it was and no
// temporary file left. Where the machine does not allow the set-up, the test
// is skipped and says why.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "save_test_helpers.h"
#include "support/child_process.h"
#include "support/harness.h"

namespace tav {
namespace {

const std::string kOld = "\xA9\xC0\xC6\xC8\xCB\r\nC:\\OLD\\TAGLINES.MR\r\nC:\\OLD\\TAV.TXT\r\n\r\n 7 \r\n";

using test::BecomeOrdinaryUser;
using test::Errno;
using test::InChild;
using test::MountPrivateTmpfs;

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Scenario {
  const char* name;
  // Prepares the child's save directory `dir`, which holds the old TAV.CFG
  // (or makes it first); "" or a SKIP/failure report.
  std::string (*prepare)(const std::filesystem::path& dir);
  bool countTaglines;      // the save counts scratch/TAGLINES.MR first
  bool failsWhileWriting;  // else while counting
  int dosError;
  bool oldFile = true;  // the directory holds the old TAV.CFG, else none
};

// No TAV.CFG yet: a TAV.CFG there would be rewritten in its own room.
std::string DiskFull(const std::filesystem::path& dir) {
  if (auto r = MountPrivateTmpfs(dir, "size=16k,mode=0755"); !r.empty()) return r;
  // Fill what is left, so the new file finds no room.
  const int fd = ::open((dir / "FILLER").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(1024, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const int err = errno;
  ::close(fd);
  return err == ENOSPC ? "" : "filling the tmpfs ended with " + std::string(std::strerror(err));
}

std::string NoFreeInode(const std::filesystem::path& dir) {
  if (auto r = MountPrivateTmpfs(dir, "size=1m,nr_inodes=2,mode=0755"); !r.empty()) return r;
  WriteFile(dir / "FILLER", kOld);
  // The root directory and FILLER take both inodes.
  const int fd = ::open((dir / "PROBE").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink((dir / "PROBE").c_str());
    return "SKIP: this tmpfs does not limit inodes";
  }
  return "";
}

std::string ReadOnlyMount(const std::filesystem::path& dir) {
  if (auto r = MountPrivateTmpfs(dir, "size=64k,mode=0755"); !r.empty()) return r;
  WriteFile(dir / "TAV.CFG", kOld);
  if (::mount("none", dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    return "SKIP: cannot remount read-only (" + Errno("mount") + ")";
  return "";
}

std::string TaglineFileNotReadable(const std::filesystem::path& dir) {
  WriteFile(dir / "TAV.CFG", kOld);
  ::chmod((dir / "TAV.CFG").c_str(), 0666);
  ::chmod(dir.c_str(), 0777);
  ::chmod(dir.parent_path().c_str(), 0755);
  ::chmod((dir.parent_path() / "TAGLINES.MR").c_str(), 0);
  return BecomeOrdinaryUser();
}

// Runs each scenario in its own child; failures are reported, scenarios the
// machine cannot set up are listed in the skip message.
void RunScenarios(std::initializer_list<Scenario> scenarios) {
  std::string skipped;
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    test::ScratchDir scratch;
    const std::filesystem::path dir = scratch.path() / "save";
    std::filesystem::create_directory(dir);
    scratch.Write("TAGLINES.MR", "one\r\n;c\r\ntwo\r\n");
    const std::string report = InChild([&]() -> std::string {
      if (auto r = s.prepare(dir); !r.empty()) return r;
      if (::chdir(dir.c_str()) != 0) return Errno("chdir");
      const auto before = test::DirEntries(dir);
      test::HeadlessPc pc;
      std::string sigDir = scratch.path().string();
      for (char& c : sigDir)
        if (c == '/') c = '\\';
      test::SetUpSaveForm(sigDir);
      if (!s.countTaglines) Form().styleChoice = 4;
      const test::SaveOutcome out = test::RunSave();
      std::string wrong;
      if (out.kind != test::SaveOutcome::kDosError)
        wrong += "the save did not fail (outcome " + std::to_string(out.kind) + "); ";
      else if (out.dosError != s.dosError)
        wrong += "DOS error " + std::to_string(out.dosError) + "; ";
      if (ReadFile(dir / "TAV.CFG") != (s.oldFile ? kOld : "")) wrong += "TAV.CFG changed; ";
      if (test::DirEntries(dir) != before) wrong += "files left behind or gone; ";
      const bool saving = pc.Text(8, 30, 23) == "Saving configuration...";
      if (saving != s.failsWhileWriting)
        wrong += saving ? "failed while writing; " : "failed before writing; ";
      return wrong;
    });
    // Permission changes made in the child stay: give them back for the cleanup.
    ::chmod(dir.c_str(), 0755);
    if (report.rfind("SKIP: ", 0) == 0) {
      skipped += std::string(s.name) + ": " + report.substr(6) + "\n";
      continue;
    }
    EXPECT_EQ(report, "");
  }
  if (!skipped.empty()) GTEST_SKIP() << "not possible on this machine:\n" << skipped;
}

TEST(SaveFailures, AFullOrReadOnlyFileSystemLeavesTheOldConfigurationAlone) {
  RunScenarios({
      {"disk full (a full tmpfs)", DiskFull, true, true, 61, false},
      {"no free inode (tmpfs)", NoFreeInode, false, true, 61, false},
      {"read-only mount", ReadOnlyMount, true, true, 70},
  });
}

TEST(SaveFailures, ATaglineFileTheUserMayNotReadLeavesTheOldConfigurationAlone) {
  RunScenarios({
      {"tagline file not readable by the user", TaglineFileNotReadable, true, false, 70},
  });
}

}  // namespace
}  // namespace tav
