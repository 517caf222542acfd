// End-to-end fault tests: the built program in tmux, each run in a scratch
// directory of its own as its current directory, meets a full disk, a
// read-only file system, a tagline file that goes away or is a directory,
// odd bytes in the tagline file, a very long signature directory, and
// SIGTERM and SIGHUP wherever it may be. Whatever happens, the previous
// TAV.CFG stays as it was or is replaced by the complete new one, no
// temporary file is left, and the terminal is given back as it was found.
//
// The file system faults need a tmpfs mounted in a private mount namespace
// (root, or a user namespace); they skip where the machine allows neither.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;

// A signature directory of exactly `length` characters: a drive, short
// components apart by backslashes, lower-case letters to upper-case, an
// e acute (CP437 130, which upper-casing leaves alone), no trailing backslash.
std::string LongDirectory(std::size_t length) {
  std::string s = "c:\\tags";
  for (int i = 0; s.size() < length; ++i) {
    s += "\\sub" + std::to_string(i) + (i % 3 == 0 ? std::string(1, static_cast<char>(kCp437EAcute)) : "") +
         "-d_x.t";
  }
  s.resize(length);
  if (s.back() == '\\') s.back() = 'z';
  return s;
}

using Faults = TmuxTest;

// --- a full disk and a read-only file system when TAV.CFG is written

struct DiskFault {
  const char* name;
  const char* tmpfs;      // mount options of the program's directory
  std::string makeFault;  // shell commands that bring the fault about, then check it is there
  bool oldConfig;         // a previous TAV.CFG is there
  std::size_t dirLength;  // 0: the signature directory "sig", which holds the tagline file
  const char* reason;
};

void PrintTo(const DiskFault& f, std::ostream* os) { *os << f.name; }

// Tests that mount a tmpfs in a private mount namespace.
class MountFaults : public Faults {
 protected:
  void SetUp() override {
    Faults::SetUp();
    if (IsSkipped()) return;
    std::string why;
    if (PrivateMountCommand(&why).empty()) {
      NoteSkipped();
      GTEST_SKIP() << "this machine cannot mount a file system for the test (it needs root, or "
                      "user namespaces, and unshare): "
                   << why;
    }
  }
};

class DiskFaults : public MountFaults, public ::testing::WithParamInterface<DiskFault> {};

// The space left on the program's file system, in KiB, and its free inodes.
const std::string kAvail = "\"$(df -k --output=avail . | tail -n 1 | tr -d ' ')\"";
const std::string kInodesLeft = "\"$(df --output=iavail . | tail -n 1 | tr -d ' ')\"";
// The program's file system read-only: the whole tmpfs, or where a user
// namespace may not do that, its mount point (writes fail alike).
const std::string kReadOnly =
    "{ mount -o remount,ro \"$DIR\" 2>/dev/null || mount -o remount,bind,ro \"$DIR\"; } && "
    "! touch PROBE 2>/dev/null";

TEST_P(DiskFaults, PreviousConfigurationStaysAndTheReasonShows) {
  const DiskFault& f = GetParam();
  ProgramRun run(f.tmpfs);
  if (f.oldConfig) run.Put("TAV.CFG", kOldConfig);
  run.Put("sig/TAGLINES.MR", "first\r\n;note\r\nsecond\r\n");
  run.Start(f.makeFault);
  Tmux& t = run.tmux();
  ASSERT_TRUE(WaitForForm(run));

  const std::string dir = f.dirLength == 0 ? "sig" : LongDirectory(f.dirLength);
  EnterSignatureDir(t, dir);
  ASSERT_TRUE(SaveWithAltX(run));

  EXPECT_EQ(run.Status(), 1) << "a failed save is a failure to the shell";
  ExpectNotSaved(t, std::string("Configuration not saved - ") + f.reason);
  if (f.oldConfig) {
    EXPECT_EQ(run.ConfigAfter(), kOldConfig) << "the previous TAV.CFG, byte for byte";
  } else {
    EXPECT_EQ(run.ConfigAfter(), std::nullopt);
  }
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore()) << "nothing added, nothing removed";
  EXPECT_EQ(run.TavCfgAfter(), run.TavCfgBefore()) << "owner, mode, links, inode";
  ExpectNoTemporaryFile(run);
  ExpectTerminalRestored(run);
}

// --- TAV.CFG that is no regular file

struct NotAFile {
  const char* name;
  std::string makeScene;  // shell commands in the program's directory
};

void PrintTo(const NotAFile& n, std::ostream* os) { *os << n.name; }

class TavCfgNotAFile : public MountFaults, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(TavCfgNotAFile, RefusedBeforeAnythingIsWritten) {
  const NotAFile& n = GetParam();
  ProgramRun run("size=1m");
  run.Put("sig/TAGLINES.MR", "first\r\n");
  run.Put("other/VICTIM", kOldConfig);
  run.Start(n.makeScene);
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), "sig");
  ASSERT_TRUE(SaveWithAltX(run));
  EXPECT_EQ(run.Status(), 1);
  ExpectNotSaved(run.tmux(), "Configuration not saved -");
  EXPECT_EQ(run.TavCfgAfter(), run.TavCfgBefore()) << "what TAV.CFG names is as it was";
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore());
  ExpectTerminalRestored(run);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TavCfgNotAFile,
                         ::testing::Values(
                             // A device node of the test's own, on the test's own file system.
                             NotAFile{"link_to_a_device", "mknod NULLDEV c 1 3 && ln -s NULLDEV TAV.CFG"},
                             NotAFile{"link_to_a_fifo", "mkfifo other/FIFO && ln -s other/FIFO TAV.CFG"},
                             NotAFile{"a_fifo_held_open", "mkfifo TAV.CFG && exec 7<>TAV.CFG"},
                             NotAFile{"a_directory", "mkdir TAV.CFG"},
                             NotAFile{"link_to_a_directory", "ln -s other TAV.CFG"},
                             NotAFile{"dangling_link", "ln -s other/NOWHERE TAV.CFG"}),
                         [](const ::testing::TestParamInfo<NotAFile>& p) {
                           return std::string(p.param.name);
                         });

// --- TAV.CFG that a plain user may rewrite but not replace

struct UserSave {
  const char* name;
  std::string makeScene;  // shell commands in the program's directory, as root
  const char* groups;     // the plain user's supplementary groups
};

void PrintTo(const UserSave& u, std::ostream* os) { *os << u.name; }

class PlainUser : public MountFaults, public ::testing::WithParamInterface<UserSave> {
 protected:
  void SetUp() override {
    MountFaults::SetUp();
    if (IsSkipped()) return;
    if (geteuid() != 0 || RunCommand("command -v setpriv").empty()) {
      NoteSkipped();
      GTEST_SKIP() << "a run as a plain user needs root and setpriv";
    }
  }
};

TEST_P(PlainUser, SavedInPlaceKeepingOwnerModeAndLinks) {
  const UserSave& u = GetParam();
  ProgramRun run("size=1m,mode=0777");
  run.OpenToOtherUsers();
  run.Put("TAV.CFG", kOldConfig);
  run.Put("sig/TAGLINES.MR", "first\r\n;note\r\nsecond\r\n");
  run.SetLauncher("", std::string("setpriv --reuid=65534 --regid=65534 ") + u.groups);
  run.Start(u.makeScene);
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), "sig");
  ASSERT_TRUE(SaveWithAltX(run));
  EXPECT_EQ(run.Status(), 0);
  ExpectSaved(run.tmux());
  EXPECT_EQ(run.ConfigAfter(), SavedConfig("SIG", 2));
  EXPECT_EQ(run.TavCfgAfter(), run.TavCfgBefore()) << "rewritten in place: owner, mode, links, inode kept";
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore());
  ExpectTerminalRestored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, PlainUser,
    ::testing::Values(
        UserSave{"directory_not_writable", "chmod 0666 TAV.CFG && chmod 0555 .", "--clear-groups"},
        UserSave{"another_owners_group_writable_file", "chown 4242:4243 TAV.CFG && chmod 0664 TAV.CFG",
                 "--groups=4243"},
        UserSave{"hard_linked_file", "chown 65534:65534 TAV.CFG && ln TAV.CFG TWIN", "--clear-groups"}),
    [](const ::testing::TestParamInfo<UserSave>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Tmpfs, DiskFaults,
    ::testing::Values(
        // Not one block left, and no TAV.CFG yet whose own room the save
        // could take: the first write of the new file fails.
        DiskFault{"disk_full", "size=64k",
                  "head -c 1M /dev/zero > FILLER 2>/dev/null; [ " + kAvail + " = 0 ]", false, 0,
                  "disk full."},
        // One block left: a long signature directory makes the new file
        // three blocks long, so a part of it is written before the disk is
        // full; rewriting the old file in place would lose it here.
        DiskFault{"disk_full_after_a_part", "size=64k",
                  "head -c 4096 /dev/zero > SPARE && { head -c 1M /dev/zero > FILLER 2>/dev/null; "
                  "rm SPARE; } && [ " +
                      kAvail + " = 4 ]",
                  true, 4500, "disk full."},
        // Blocks enough, but no inode for a new TAV.CFG.
        DiskFault{"no_inode_left", "size=1m,nr_inodes=8",
                  "i=0; while touch F$i 2>/dev/null; do i=$((i+1)); done; [ " + kInodesLeft + " = 0 ]", false,
                  0, "disk full."},
        // A hard-linked TAV.CFG is rewritten in place: one block left, the
        // new file needs two more; reserved first, nothing is overwritten.
        DiskFault{"disk_full_rewriting_in_place", "size=64k",
                  "ln TAV.CFG TWIN && head -c 4096 /dev/zero > SPARE && { head -c 1M /dev/zero > FILLER "
                  "2>/dev/null; rm SPARE; } && [ " +
                      kAvail + " = 4 ]",
                  true, 4500, "disk full."},
        // A file size limit (ulimit -f, 512-byte blocks) below the new file's
        // length: the write fails with EFBIG in each way of saving.
        DiskFault{"file_size_limit", "size=1m", "ulimit -f 1", true, 300, "disk full."},
        DiskFault{"file_size_limit_rewriting_in_place", "size=1m", "ln TAV.CFG TWIN && ulimit -f 1", true,
                  300, "disk full."},
        DiskFault{"read_only", "size=64k", kReadOnly, true, 0, "disk is write protected."},
        DiskFault{"read_only_no_previous_file", "size=64k", kReadOnly, false, 0, "disk is write protected."}),
    [](const ::testing::TestParamInfo<DiskFault>& p) { return std::string(p.param.name); });

// --- the tagline file changes under the program

// The tagline file that the form found is gone when the save counts it.
struct TaglineFileGone {
  const char* name;
  bool oldConfig;      // a previous TAV.CFG is there
  bool nowADirectory;  // removed, and a directory of that name made in its place
};

void PrintTo(const TaglineFileGone& g, std::ostream* os) { *os << g.name; }

class TaglineFileChanged : public Faults, public ::testing::WithParamInterface<TaglineFileGone> {};

TEST_P(TaglineFileChanged, NotSavedWithoutAReasonAndTavCfgUntouched) {
  const TaglineFileGone& g = GetParam();
  ProgramRun run;
  if (g.oldConfig) run.Put("TAV.CFG", kOldConfig);
  run.Put("sig/TAGLINES.MR", "first\r\nsecond\r\n");
  run.Start();
  Tmux& t = run.tmux();
  ASSERT_TRUE(WaitForForm(run));
  const Capture form = EnterSignatureDir(t, "sig");
  ASSERT_FALSE(TaglineFileBlinks(form)) << "TAGLINES.MR is found:\n" << form.Text();

  std::filesystem::remove(run.Files("sig/TAGLINES.MR"));
  if (g.nowADirectory) std::filesystem::create_directory(run.Files("sig/TAGLINES.MR"));
  ASSERT_TRUE(SaveWithAltX(run));

  EXPECT_EQ(run.Status(), 1);
  // Neither "file not found" nor "access denied" (a directory) has a
  // reason text: row 5 ends after "saved - ".
  ExpectNotSaved(t, "Configuration not saved -");
  if (g.oldConfig) {
    EXPECT_EQ(run.ConfigAfter(), kOldConfig);
  } else {
    EXPECT_EQ(run.ConfigAfter(), std::nullopt);
  }
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore());
  ExpectTerminalRestored(run);
}

INSTANTIATE_TEST_SUITE_P(Runs, TaglineFileChanged,
                         ::testing::Values(TaglineFileGone{"removed", true, false},
                                           TaglineFileGone{"removed_no_tav_cfg", false, false},
                                           TaglineFileGone{"replaced_by_a_directory", true, true}),
                         [](const ::testing::TestParamInfo<TaglineFileGone>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(Faults, TaglineFileThatIsADirectoryIsNotFound) {
  ProgramRun run;
  run.Put("TAV.CFG", kOldConfig);
  run.Put("sig/TAGLINES.MR/inside", "a file in the directory\r\n");
  run.Start();
  Tmux& t = run.tmux();
  ASSERT_TRUE(WaitForForm(run));
  const Capture form = EnterSignatureDir(t, "sig");
  EXPECT_TRUE(TaglineFileBlinks(form)) << "a directory is no tagline file:\n" << form.Text();

  Capture warning;
  ASSERT_TRUE(SaveWithAltX(run, &warning));
  ASSERT_FALSE(warning.rows.empty()) << "no warning showed";
  EXPECT_EQ(warning.RowText(8).substr(0, 1 + kWarningText.size()), " " + kWarningText);
  EXPECT_TRUE(warning.at(8, 6).blink) << "WARNING: blinks";

  EXPECT_EQ(run.Status(), 0);
  ExpectSaved(t);
  const std::optional<std::string> saved = run.ConfigAfter();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, SavedConfig("SIG", 0));
  EXPECT_TRUE(saved->ends_with("\r\n 0 \r\n")) << "a count of 0 on the last line";
  ExpectNoTemporaryFile(run);
  ExpectTerminalRestored(run);
}

// --- a signature directory of 300 characters

TEST_F(Faults, SignatureDirectoryOf300Characters) {
  const std::string dir = LongDirectory(300);
  ASSERT_EQ(dir.size(), 300u);
  ProgramRun run;
  run.Start();
  Tmux& t = run.tmux();
  ASSERT_TRUE(WaitForForm(run));

  OpenSignatureDir(t);
  t.Literal(Utf8(dir));
  Capture cap;
  EXPECT_TRUE(WaitForSettled(
      t,
      [&](const Capture& c) { return SignatureDirShows(c, UpperCased(dir.substr(dir.size() - 57)), true); },
      &cap))
      << "while typing the window shows the last 57 characters:\n"
      << cap.Text();
  t.Keys("Enter");
  EXPECT_TRUE(WaitForSettled(
      t, [&](const Capture& c) { return SignatureDirShows(c, UpperCased(dir.substr(0, 57)), false); }, &cap))
      << "after the entry the row shows the first 57:\n"
      << cap.Text();

  Capture warning;
  ASSERT_TRUE(SaveWithAltX(run, &warning));
  EXPECT_TRUE(ShowsWarning(warning)) << "no tagline file there";
  EXPECT_EQ(run.Status(), 0);
  ExpectSaved(t);
  const std::optional<std::string> saved = run.ConfigAfter();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, SavedConfig(UpperCased(dir), 0)) << "the whole directory on lines 2 and 3";
  ExpectTerminalRestored(run);
}

// --- binary bytes in the tagline file

// The count of DOS text: a line ends at CR, a LF right after the CR belongs
// to it, the text ends at the end or at the first Ctrl-Z, and every line
// whose first byte is not ";" is a tagline.
std::uint64_t ReferenceCount(const std::string& bytes) {
  const std::size_t end = std::min(bytes.find('\x1a'), bytes.size());
  std::uint64_t count = 0;
  for (std::size_t pos = 0; pos < end;) {
    if (bytes[pos] != ';') ++count;
    const std::size_t cr = bytes.find('\r', pos);
    if (cr == std::string::npos || cr >= end) break;
    pos = cr + 1;
    if (pos < end && bytes[pos] == '\n') ++pos;
  }
  return count;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;  // the block the save reads

struct BinaryCase {
  const char* name;
  std::uint32_t seed;
  std::size_t size;
  std::vector<std::pair<std::size_t, std::string>> edits;  // bytes set at these offsets
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }

// Random bytes thick with CR, LF, ";" and NUL; no Ctrl-Z but where a case puts one.
std::string BinaryTaglines(const BinaryCase& c) {
  std::mt19937 gen(c.seed);
  std::string s(c.size, '\0');
  for (char& ch : s) {
    const auto r = gen() % 100;
    auto b = r < 12 ? '\r' : r < 20 ? '\n' : r < 30 ? ';' : r < 40 ? 0 : gen() % 256;
    if (b == 26) b = 27;
    ch = static_cast<char>(b);
  }
  for (const auto& [offset, bytes] : c.edits) s.replace(offset, bytes.size(), bytes);
  return s;
}

class BinaryTaglineFile : public Faults, public ::testing::WithParamInterface<BinaryCase> {};

TEST_P(BinaryTaglineFile, CountIsTheReferenceCount) {
  const std::string bytes = BinaryTaglines(GetParam());
  const std::uint64_t want = ReferenceCount(bytes);
  ProgramRun run;
  run.Put("sig/TAGLINES.MR", bytes);
  run.Start();
  Tmux& t = run.tmux();
  ASSERT_TRUE(WaitForForm(run));
  const Capture form = EnterSignatureDir(t, "sig");
  EXPECT_FALSE(TaglineFileBlinks(form));
  Capture warning;
  ASSERT_TRUE(SaveWithAltX(run, &warning));
  EXPECT_TRUE(warning.rows.empty()) << "the file is there: no warning";

  EXPECT_EQ(run.Status(), 0);
  ExpectSaved(t);
  const std::optional<std::string> saved = run.ConfigAfter();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, SavedConfig("SIG", want));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, BinaryTaglineFile,
    ::testing::Values(BinaryCase{"nul_cr_lf_and_comments", 1, 256 * 1024, {}},
                      // A CR LF split between two blocks: the LF belongs to the CR and the
                      // comment after it starts the next line; a comment that starts a block.
                      BinaryCase{"line_ends_across_blocks",
                                 2,
                                 3 * kMiB,
                                 {{kMiB - 1, "\r\n;"}, {2 * kMiB - 1, "\r;"}, {3 * kMiB - 1, "\r"}}},
                      // Lines after the Ctrl-Z do not count.
                      BinaryCase{"ctrl_z_late", 3, 2 * kMiB, {{2 * kMiB - 300 * 1024, "\r\x1a"}}},
                      BinaryCase{"ctrl_z_starts_a_block", 4, kMiB + 4096, {{kMiB - 1, "\r\x1a"}}}),
    [](const ::testing::TestParamInfo<BinaryCase>& p) { return std::string(p.param.name); });

// --- SIGTERM and SIGHUP at every stage

enum class Stage { kForm, kEntry, kCounting, kWarning, kSaving };

struct StageCase {
  const char* name;
  Stage stage;
};

void PrintTo(const StageCase& s, std::ostream* os) { *os << s.name; }

constexpr StageCase kStages[] = {
    {"form", Stage::kForm},          // the form waits for a key
    {"entry", Stage::kEntry},        // typing the signature directory
    {"counting", Stage::kCounting},  // the save counts a large tagline file
    {"warning", Stage::kWarning},    // "Press a key..." after the warning
    {"saving", Stage::kSaving},      // the key after the warning, the signal right behind it
};

// A tagline file that the save counts on worker threads: 256 MiB of short
// CR LF lines, written in 1 MiB blocks.
constexpr std::size_t kLargeFileBlocks = 256;

void WriteLargeTaglineFile(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::string block;
  while (block.size() < kMiB) block += "Large tagline file, one short line after the other.\r\n";
  block.resize(kMiB);
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < kLargeFileBlocks && out; ++i)
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  ASSERT_TRUE(out.good()) << "cannot write the large tagline file";
}

// The read position of `pid` in the file `path`, or -1 when it has none open.
long long ReadPosition(int pid, const std::filesystem::path& path) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  const std::filesystem::path want = std::filesystem::canonical(path, ec);
  for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
    std::error_code lec;
    if (std::filesystem::read_symlink(entry.path(), lec) != want) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string());
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("pos:", 0) == 0) return std::stoll(line.substr(4));
    }
  }
  return -1;
}

// The calls the count reads the file with, and how long strace has each
// wait: reading the large file on the workers then takes minutes, so the
// count is still going whenever the test sends its signal, however fast
// the machine or the program.
const std::string kReadCalls = "read,pread64,readv,preadv,preadv2";
constexpr auto kReadDelay = 1s;

// Holds the count of the large file: the program's reads are slowed down,
// Alt-X starts the save, and the test waits for "Counting taglines..." with
// the file open.
void AltXAndHoldTheCount(ProgramRun& run, int pid, const std::filesystem::path& file) {
  const std::string why = DelayCalls(pid, kReadCalls, kReadDelay);
  if (!why.empty()) {
    NoteSkipped();
    GTEST_SKIP() << "the count cannot be held: " << why;
  }
  run.tmux().Keys("M-x");
  const std::string text = "Counting taglines...";
  ASSERT_TRUE(run.tmux().WaitForText(text, 60s)) << "no \"" << text << "\":\n" << run.tmux().Text();
  long long pos = -1;
  Tmux::WaitUntil([&] { return (pos = ReadPosition(pid, file)) >= 0; }, 60s);
  const auto size = static_cast<long long>(std::filesystem::file_size(file));
  std::printf("held at byte %lld of %lld\n", pos, size);
  ASSERT_GE(pos, 0) << "the tagline file is not open: counting is over";
  EXPECT_LT(pos, size) << "the file was read to its end while the reads were held";
}

class EndSignal : public Faults, public ::testing::WithParamInterface<std::tuple<StageCase, int>> {};

TEST_P(EndSignal, TerminalRestoredAndTavCfgWhole) {
  const auto [stage, signo] = GetParam();
  ProgramRun run;
  run.Put("TAV.CFG", kOldConfig);
  const std::filesystem::path large = run.Files("sig/TAGLINES.MR");
  if (stage.stage == Stage::kCounting) {
    std::error_code ec;
    const auto space = std::filesystem::space(large.parent_path().parent_path(), ec);
    if (ec || space.available < 4 * kLargeFileBlocks * kMiB)
      GTEST_SKIP() << "counting needs a tagline file of " << kLargeFileBlocks
                   << " MiB and some room beside it; "
                   << (ec ? "the free space is unknown" : "less than four times that is free here");
    WriteLargeTaglineFile(large);
    if (HasFatalFailure()) return;
  }
  run.Start();
  Tmux& t = run.tmux();
  ASSERT_TRUE(WaitForForm(run));
  const int pid = run.Pid();
  ASSERT_GT(pid, 0);

  Capture cap;
  switch (stage.stage) {
    case Stage::kForm:
      break;
    case Stage::kEntry:
      OpenSignatureDir(t);
      t.Literal("c:\\tags");
      ASSERT_TRUE(WaitForSettled(
          t, [](const Capture& c) { return SignatureDirShows(c, "C:\\TAGS", true); }, &cap))
          << cap.Text();
      break;
    case Stage::kCounting:
      EnterSignatureDir(t, "sig");
      AltXAndHoldTheCount(run, pid, large);
      if (HasFatalFailure() || IsSkipped()) return;
      break;
    case Stage::kWarning:
    case Stage::kSaving:
      EnterSignatureDir(t, "sig");
      t.Keys("M-x");
      ASSERT_TRUE(WaitForSettled(t, ShowsWarning, &cap)) << cap.Text();
      if (stage.stage == Stage::kSaving) t.Keys("Enter");
      break;
  }
  // Racing the save, the signal may come too late for a program that has ended.
  const bool sent = kill(pid, signo) == 0;
  ASSERT_TRUE(sent || (stage.stage == Stage::kSaving && errno == ESRCH)) << std::strerror(errno);
  ASSERT_TRUE(run.WaitForEnd()) << "the program did not end:\n" << t.Text();

  ExpectTerminalRestored(run);
  ExpectNoTemporaryFile(run);
  const std::optional<std::string> config = run.ConfigAfter();
  if (stage.stage != Stage::kSaving) {
    // The signal came before the save could write: the program ends
    // without a word on the shell and leaves TAV.CFG as it was.
    EXPECT_EQ(run.Status(), 128 + signo);
    EXPECT_EQ(config, kOldConfig);
    EXPECT_EQ(run.ListingAfter(), run.ListingBefore());
    EXPECT_TRUE(FinalScreen(t).empty()) << t.Text();
    return;
  }
  // The signal races the save: whichever wins, TAV.CFG is the old file or
  // the complete new one. A save that went through before the signal
  // came ends as a save does.
  const std::string saved = SavedConfig("SIG", 0);
  ASSERT_TRUE(config == kOldConfig || config == saved) << "TAV.CFG: " << config.value_or("(none)");
  std::printf("TAV.CFG is the %s one, status %d\n", config == saved ? "new" : "old", run.Status());
  if (config == kOldConfig) {
    EXPECT_EQ(run.Status(), 128 + signo);
  } else {
    EXPECT_TRUE(run.Status() == 128 + signo || run.Status() == 0) << run.Status();
    // Once TAV.CFG is in place the screen says so, signal or not.
    const std::vector<std::string> screen = FinalScreen(t);
    ASSERT_GE(screen.size(), 5u) << t.Text();
    EXPECT_EQ(screen[4], "Your configuration has been saved.") << t.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, EndSignal,
                         ::testing::Combine(::testing::ValuesIn(kStages), ::testing::Values(SIGTERM, SIGHUP)),
                         [](const ::testing::TestParamInfo<std::tuple<StageCase, int>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) == SIGTERM ? "_sigterm" : "_sighup");
                         });

}  // namespace
}  // namespace tav::e2e
