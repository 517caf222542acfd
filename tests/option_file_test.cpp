// The files that options name (--dosbox=FILE, --dump=FILE and the TAV.CFG
// of --load): a regular file up to the bound of its kind is read; a device,
// a FIFO (without waiting for a writer), a directory or a file one byte over
// the bound is refused with one line naming the file and why, status 1.
#include "dos/option_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/loaded_form.h"
#include "app/read_config_file.h"
#include "config/config_file.h"
#include "dos/dos_paths.h"
#include "dos/dosbox_config.h"
#include "form/form_state.h"
#include "support/command_run.h"
#include "support/harness.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using test::ScratchDir;

using test::CommandRun;

CommandRun RunTavcfg(std::vector<std::string> args) { return test::RunCommandLineCaptured(std::move(args)); }

// A TAV.CFG the reader takes, of exactly `size` bytes (its work directory
// makes up the length).
std::string ConfigOfSize(std::size_t size) {
  FormState f;
  f.signatureDir = "C:\\SIG";
  const std::size_t base = ConfigFileContent(f).size();
  f.workDir = "C:\\" + std::string(size - base - 3, 'W');
  return ConfigFileContent(f);
}

// A DOSBox configuration that mounts C: as "." and is `size` bytes long.
std::string DosboxOfSize(std::size_t size) {
  std::string text = "[autoexec]\nmount c .\n";
  while (text.size() + 81 <= size) text += "#" + std::string(79, '-') + "\n";
  text += "#" + std::string(size - text.size() - 2, '-') + "\n";
  return text;
}

enum class Kind { kDevice, kFifo, kDirectory, kAtBound, kOverBound };

struct Option {
  const char* name;
  std::size_t bound;
  std::string (*content)(std::size_t);
  // The command line for the file at `path`; the TAV.CFG of --load is the
  // one in the scratch directory, C:.
  std::vector<std::string> (*args)(const std::string& path);
};

const Option kOptions[] = {
    {"dosbox", kMaxDosboxConfigSize, DosboxOfSize,
     [](const std::string& path) {
       return std::vector<std::string>{"--dosbox=" + path, "--dump=GOOD.CFG"};
     }},
    {"dump", kMaxConfigSize, ConfigOfSize,
     [](const std::string& path) {
       return std::vector<std::string>{"-d", "C=.", "--dump=" + path};
     }},
    {"load", kMaxConfigSize, ConfigOfSize,
     [](const std::string&) {
       return std::vector<std::string>{"-d", "C=.", "--load", "--set", "tearline=No"};
     }},
};

struct KindCase {
  const char* name;
  Kind kind;
  const char* why;  // after "tavcfg: FILE: "; null: read
};

const KindCase kKinds[] = {
    {"a_device", Kind::kDevice, "a device, not a regular file"},
    {"a_fifo", Kind::kFifo, "a FIFO, not a regular file"},
    {"a_directory", Kind::kDirectory, "a directory, not a file"},
    {"a_file_at_the_bound", Kind::kAtBound, nullptr},
    {"a_file_one_byte_over_the_bound", Kind::kOverBound, "larger than "},
};

// Opens the FIFO for writing once the test has waited too long, so that a
// reader stuck on it gets its end and the test ends (and fails).
class FifoRescue {
 public:
  explicit FifoRescue(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (!done_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
      while (!done_) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          rescued_ = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  ~FifoRescue() {
    done_ = true;
    thread_.join();
  }
  bool rescued() const { return rescued_; }

 private:
  std::string path_;
  std::atomic<bool> done_{false}, rescued_{false};
  std::thread thread_;
};

class OptionFile : public ::testing::TestWithParam<std::tuple<Option, KindCase>> {};

TEST_P(OptionFile, IsReadOnlyWhenARegularFileWithinItsBound) {
  const auto& [option, kind] = GetParam();
  ScratchDir dir;
  dir.Write("GOOD.CFG", ConfigOfSize(200));
  const std::string name = std::string(option.name) == "load" ? "TAV.CFG" : "GIVEN";
  const std::filesystem::path path = dir.path() / name;
  switch (kind.kind) {
    case Kind::kDevice:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
    case Kind::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Kind::kDirectory:
      std::filesystem::create_directory(path);
      break;
    case Kind::kAtBound:
      dir.Write(name, option.content(option.bound));
      break;
    case Kind::kOverBound:
      // What the reader would take but for its length.
      dir.Write(name, option.content(option.bound + 1));
      break;
  }
  const std::filesystem::file_type typeBefore = std::filesystem::symlink_status(path).type();
  // TAV.CFG is named by its host path, where it was looked for.
  const std::string given =
      std::string(option.name) == "load" ? AbsoluteHostPath(DosToHostPath(kConfigFileName)) : name;
  std::optional<FifoRescue> rescue;
  if (kind.kind == Kind::kFifo) rescue.emplace(path.string());

  const CommandRun run = RunTavcfg(option.args(name));

  if (rescue) {
    EXPECT_FALSE(rescue->rescued()) << "the program waited for the FIFO's writer";
    rescue.reset();
  }
  if (kind.why == nullptr) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out, "");
    return;
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const std::string line = "tavcfg: " + given + ": " + kind.why;
  EXPECT_EQ(run.err.substr(0, line.size()), line) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  if (std::string(option.name) == "load") {
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), typeBefore) << "TAV.CFG stays what it was";
    if (kind.kind == Kind::kOverBound) {
      EXPECT_EQ(dir.Read(name), option.content(option.bound + 1));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OptionFile,
                         ::testing::Combine(::testing::ValuesIn(kOptions), ::testing::ValuesIn(kKinds)),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// The reader itself: a missing name is told from one that cannot be read,
// the bound is exact, and a file that is longer than its size says (a
// /proc file says 0) is still cut at the bound.
TEST(ReadOptionFile, ReadsUpToTheBoundAndNoFurther) {
  ScratchDir dir;
  EXPECT_EQ(ReadOptionFile("NONE", 10).outcome, OptionFileRead::kMissing);
  EXPECT_EQ(ReadOptionFile("NONE", 10).reason, "No such file or directory");
  dir.Write("TEN", "0123456789");
  const OptionFileRead ten = ReadOptionFile("TEN", 10);
  EXPECT_EQ(ten.outcome, OptionFileRead::kRead);
  EXPECT_EQ(ten.bytes, "0123456789");
  const OptionFileRead nine = ReadOptionFile("TEN", 9);
  EXPECT_EQ(nine.outcome, OptionFileRead::kRefused);
  EXPECT_EQ(nine.reason, "larger than 9 bytes, more than such a file holds");
  EXPECT_EQ(nine.bytes, "");
  EXPECT_EQ(ReadOptionFile("TEN", 2048).outcome, OptionFileRead::kRead);
  EXPECT_EQ(ReadOptionFile("TEN", 8).reason, "larger than 8 bytes, more than such a file holds");

  const OptionFileRead self = ReadOptionFile("/proc/self/status", 16);
  EXPECT_EQ(self.outcome, OptionFileRead::kRefused) << "a size of 0 is not taken at its word";
  EXPECT_EQ(self.reason, "larger than 16 bytes, more than such a file holds");
}

// --load's TAV.CFG as the reader gives it back: read, refused with its line.
TEST(ReadConfigFile, TellsAMissingFileFromOneThatCannotBeRead) {
  ScratchDir dir;
  EXPECT_EQ(ReadConfigFile("TAV.CFG").outcome, ConfigFileRead::kMissing);
  const std::string good = ConfigOfSize(200);
  dir.Write("TAV.CFG", good);
  ConfigFileRead r = ReadConfigFile("TAV.CFG");
  ASSERT_EQ(r.outcome, ConfigFileRead::kRead);
  EXPECT_EQ(ConfigFileContent(r.read.settings), good);
  dir.Write("BAD.CFG", good.substr(0, 12));  // cut in line 2
  r = ReadConfigFile("BAD.CFG");
  EXPECT_EQ(r.outcome, ConfigFileRead::kRefused);
  EXPECT_EQ(r.read.line, 2);
}

}  // namespace
}  // namespace tav
