// Counting an open file on each path (read(), a mapping in windows, worker
// processes over ranges) against the line-by-line reading, with small sizes
// so that CR LF pairs, comments and Ctrl-Z fall on every kind of edge; and
// files that shrink or grow while they are counted.
#include "count/count_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/count_reference.h"
#include "platform/errors.h"
#include "support/child_process.h"
#include "support/harness.h"

namespace tav {
namespace {

using Path = CountPlan::Path;

// A file in memory holding `text`, open for reading at offset 0.
struct MemFile {
  int fd = -1;
  explicit MemFile(const std::string& text) {
    fd = ::memfd_create("count-test", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::lseek(fd, 0, SEEK_SET);
  }
  ~MemFile() { ::close(fd); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;
};

const char* Name(Path p) {
  switch (p) {
    case Path::kRead:
      return "read()";
    case Path::kMapped:
      return "mapping";
    case Path::kWorkers:
      return "workers";
    case Path::kRanges:
      return "ranges in this process";
    default:
      return "chosen";
  }
}

// Small sizes: a window of one page counted in blocks that do not divide it,
// ranges that do not fall on window edges, pread blocks that split a range.
struct Sizes {
  const char* name;
  std::size_t block, window, range, rangeBlock;
};
const Sizes kSizes[] = {
    {"page windows, 1000-byte blocks, 5000-byte ranges", 1000, 4096, 5000, 700},
    {"two-page windows, one block each, page ranges", 8192, 8192, 4096, 4096},
    {"tiny blocks and ranges", 3, 4096, 7, 2},
    {"one-byte ranges", 4096, 4096, 1, 1},
};

CountPlan PlanFor(Path path, const Sizes& s) {
  CountPlan plan;
  plan.path = path;
  plan.block = s.block;
  plan.window = s.window;
  plan.range = s.range;
  plan.rangeBlock = s.rangeBlock;
  plan.workers = 4;
  plan.workersFrom = 3 * 4096;  // the chosen path takes workers on the longer texts
  return plan;
}

std::string Pad(std::size_t n) { return std::string(n, 'a'); }

// Texts with a pattern put right before, on and right after each edge that
// the sizes above make.
std::vector<std::string> EdgeTexts() {
  const std::string patterns[] = {"\r\n;c\r\n",
                                  "\r;c\r",
                                  "\r\n\r\n",
                                  "\r\x1a"
                                  "after\r\n",
                                  ";x\r\n\n",
                                  "\r\r\n"};
  const std::size_t edges[] = {1000, 4096, 5000, 8192, 10000, 12288};
  std::vector<std::string> texts;
  for (std::size_t edge : edges)
    for (const std::string& p : patterns)
      for (std::size_t back = 0; back <= 3; ++back)
        texts.push_back(Pad(edge - back) + p + "tail\r\n;t\r\nlast");
  return texts;
}

TEST(CountFile, EveryPathAgreesWithTheLineByLineReadingAtEveryEdge) {
  const auto texts = EdgeTexts();
  for (const Sizes& s : kSizes) {
    for (Path path : {Path::kRead, Path::kMapped, Path::kWorkers, Path::kRanges, Path::kChoose}) {
      for (const std::string& text : texts) {
        // The tiny sizes only on the short texts: the others show nothing new.
        if (s.range < 10 && text.size() > 6000) continue;
        MemFile file(text);
        ASSERT_EQ(CountTaglinesInFile(file.fd, {}, PlanFor(path, s)), CountTaglinesByLine(text))
            << Name(path) << ", " << s.name << ", " << text.size() << " bytes";
      }
    }
  }
}

TEST(CountFile, RandomTextsAgreeOnEveryPath) {
  const std::uint32_t seed = 20251223;
  std::mt19937 rng(seed);
  const std::string alphabet = "\r\n;aaaa";
  for (int round = 0; round < 60; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 30000)(rng), ' ');
    for (char& c : text)
      c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    if (round % 4 == 0 && !text.empty())
      text[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng)] = 26;
    const std::uint64_t expected = CountTaglinesByLine(text);
    for (Path path : {Path::kRead, Path::kMapped, Path::kWorkers}) {
      MemFile file(text);
      ASSERT_EQ(CountTaglinesInFile(file.fd, {}, PlanFor(path, kSizes[round % 2])), expected)
          << Name(path) << ", seed " << seed << ", round " << round;
    }
  }
}

// The running count is shown by the caller: it comes on the calling thread,
// never goes down, and ends on the total.
TEST(CountFile, ProgressComesOnTheCallingThreadAndEndsOnTheTotal) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += i % 5 == 0 ? ";comment\r\n" : "tagline\r\n";
  const std::uint64_t expected = CountTaglinesByLine(text);
  for (Path path : {Path::kRead, Path::kMapped, Path::kWorkers}) {
    MemFile file(text);
    std::vector<std::uint64_t> seen;
    bool otherThread = false;
    const auto self = std::this_thread::get_id();
    const std::uint64_t n = CountTaglinesInFile(
        file.fd,
        [&](std::uint64_t sofar) {
          otherThread = otherThread || std::this_thread::get_id() != self;
          seen.push_back(sofar);
        },
        PlanFor(path, kSizes[0]));
    EXPECT_EQ(n, expected) << Name(path);
    EXPECT_FALSE(otherThread) << Name(path);
    ASSERT_FALSE(seen.empty()) << Name(path);
    EXPECT_GT(seen.size(), 10u) << Name(path) << ": a dispatch point per block or range";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << Name(path);
    EXPECT_EQ(seen.back(), expected) << Name(path);
  }
}

// The way for a range (a window on one core), from the ranges done before
// it: the best of the latest four of each way within 64 ranges, and the
// other way in range 2 and every 32 (the workers) or 128 (one core) after it.
TEST(RangeWays, FollowTheFasterWayOfTheLatestRangesDone) {
  struct Case {
    const char* name;
    std::size_t range;
    std::vector<RangeWay> before;  // ranges 0..range-1 (not done where the cost is negative)
    bool mapped;
    std::size_t every = 32;
  };
  const RangeWay read{false, 2e-9f}, mapped{true, 1e-9f}, slowMapped{true, 4e-9f}, notDone{};
  const auto runOf = [](std::size_t n, RangeWay w) { return std::vector<RangeWay>(n, w); };
  const auto join = [](std::vector<RangeWay> a, const std::vector<RangeWay>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"nothing done yet: read", 0, {}, false},
      {"the first trial maps", 2, runOf(2, notDone), true},
      {"only read so far: read", 20, runOf(20, read), false},
      {"a trial every 32 ranges", 34, runOf(34, read), true},
      {"mapping was faster: mapped", 20, join(runOf(10, read), runOf(10, mapped)), true},
      {"a trial of reading where mapping is kept", 66, join(runOf(60, read), runOf(6, mapped)), false},
      {"the latest of each way count", 40,
       join(join(runOf(20, mapped), runOf(10, read)), runOf(10, slowMapped)), false},
      {"one slow range does not turn the way", 20,
       join(join(runOf(10, read), runOf(9, mapped)), {slowMapped}), true},
      {"ranges not done are passed over", 20, join(runOf(10, mapped), runOf(10, notDone)), true},
      {"what lies 64 ranges back is forgotten", 100, join(runOf(30, mapped), runOf(70, read)), false},
      {"one core: no trial at 34", 34, runOf(34, read), false, 128},
      {"one core: a trial at 130", 130, runOf(130, read), true, 128},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RangeMapped(c.range, c.every, [&](std::size_t j) { return c.before.at(j); }), c.mapped)
        << c.name;
  }
}

// A trap may end the program at a dispatch point: the workers stop and are
// reaped before the count's caller sees the end.
TEST(CountFile, AnEndThrownByTheProgressStopsTheWorkers) {
  MemFile file(std::string(1 << 20, '\r'));
  CountPlan plan = PlanFor(Path::kWorkers, kSizes[0]);
  int calls = 0;
  std::size_t workers = 0;
  EXPECT_THROW(CountTaglinesInFile(
                   file.fd,
                   [&](std::uint64_t) {
                     workers = std::max(workers, test::ChildProcesses().size());
                     if (++calls == 2) throw ProgramEnd{130, false};
                   },
                   plan),
               ProgramEnd);
  EXPECT_EQ(calls, 2);
  EXPECT_GT(workers, 0u) << "no worker seen during the count";
  EXPECT_TRUE(test::ChildProcesses().empty());
}

// A worker killed from outside while the count goes on: the range it held
// is counted by the calling process, and the count is still the file's.
TEST(CountFile, AKilledWorkerLeavesItsRangeToTheCaller) {
  std::string text;
  while (text.size() < (std::size_t{4} << 20)) text += "tagline\r\n;comment\r\n";
  MemFile file(text);
  CountPlan plan = PlanFor(Path::kWorkers, kSizes[0]);
  plan.range = 64 << 10;
  plan.workers = 2;
  bool killed = false;
  const std::uint64_t n = CountTaglinesInFile(
      file.fd,
      [&](std::uint64_t) {
        const auto workers = test::ChildProcesses();
        if (!killed && !workers.empty()) killed = ::kill(workers.front(), SIGKILL) == 0;
      },
      plan);
  EXPECT_TRUE(killed);
  EXPECT_EQ(n, CountTaglinesByLine(text));
  EXPECT_TRUE(test::ChildProcesses().empty());
}

// A number from a line "Name: N kB" of /proc/self/status.
long StatusKb(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  return -1;
}

// A file of many TiB that is a hole up to a few lines (a CR at the end of
// one range, its LF at the start of the next) and a Ctrl-Z 64 MiB in. The
// workers' memory is that of the work in flight, not of the file's size
// (their figures for every range of 64 TiB took 1.8 GB; at 1 PiB they could
// not be had and the count went on alone); measured in a child.
TEST(CountFile, ASparseFileOfManyTiBIsCountedOnWorkersInBoundedMemory) {
  const std::string tail = "\r\n;c\r\nx\r\n\x1a";
  const std::uint64_t textAt = (std::uint64_t{64} << 20) - 1;
  for (const int tib : {64, 1024}) {
    SCOPED_TRACE(std::to_string(tib) + " TiB");
    const std::string report = test::InChild([&]() -> std::string {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int fd = ::memfd_create("sparse-count", MFD_CLOEXEC);
      if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(std::uint64_t(tib) << 40)) != 0)
        return "SKIP: no sparse file of this size here (" + test::Errno("ftruncate") + ")";
      if (::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(textAt)) != ssize_t(tail.size()))
        return test::Errno("pwrite");
      // The peak is taken from here on.
      if (!(std::ofstream("/proc/self/clear_refs") << "5").flush())
        return "SKIP: the peak memory cannot be reset (/proc/self/clear_refs)";
      const long before = StatusKb("VmRSS");
      CountPlan plan;
      plan.path = Path::kWorkers;
      plan.workers = 4;
      std::size_t workers = 0;
      const std::uint64_t n = CountTaglinesInFile(
          fd, [&](std::uint64_t) { workers = std::max(workers, test::ChildProcesses().size()); }, plan);
      const long grown = StatusKb("VmHWM") - before;
      rusage children{};
      ::getrusage(RUSAGE_CHILDREN, &children);
      ::close(fd);
      const std::uint64_t expected = CountTaglinesByLine(std::string(1, '\0') + tail);
      if (n != expected) return std::to_string(n) + " taglines, expected " + std::to_string(expected);
      if (workers == 0) return "counted without workers";
      constexpr long kBoundKb = 32 << 10;
      if (grown > kBoundKb) return "the count's process grew by " + std::to_string(grown) + " KiB";
      if (children.ru_maxrss - before > kBoundKb)
        return "a worker's peak was " + std::to_string(children.ru_maxrss) + " KiB, " +
               std::to_string(before) + " KiB at the start";
      return "";
    });
    if (report.rfind("SKIP", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
  }
}

// A process's state letter in /proc (R, S, D, T...).
char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
}

// Workers that stop or die while they hold ranges: the count still ends,
// exact. The test's child and its workers share one processor, so the
// workers are caught mid-file when the first progress call stops them
// (SIGSTOP, held until the count is over); the count then goes on without
// them (after a few seconds for a stopped one, which it kills) and nothing
// is left behind.
TEST(CountFile, WorkersThatStopOrDieMidRangeLeaveTheirRangesAndTheCountEndsExact) {
  struct Case {
    const char* name;
    bool killOne;  // else every worker stays stopped
  };
  const Case cases[] = {{"every worker stopped and held so", false}, {"a worker killed mid-range", true}};
  std::string text;
  while (text.size() < (std::size_t{64} << 20)) text += "tagline\r\n;comment\r\n";
  const std::uint64_t expected = CountTaglinesByLine(text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFile file(text);
    const std::string report = test::InChild([&]() -> std::string {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(sched_getcpu(), &one);
      if (::sched_setaffinity(0, sizeof one, &one) != 0) return test::Errno("sched_setaffinity");
      CountPlan plan;
      plan.path = Path::kWorkers;
      plan.workers = 2;
      plan.range = 256 << 10;
      std::vector<int> stopped;
      std::uint64_t previous = ~std::uint64_t{0};
      bool waitedAfterStop = false;
      const std::uint64_t n = CountTaglinesInFile(
          file.fd,
          [&](std::uint64_t sofar) {
            // The same count twice: the count waits for a range.
            waitedAfterStop = waitedAfterStop || (!stopped.empty() && sofar == previous && sofar < expected);
            previous = sofar;
            if (!stopped.empty()) return;
            stopped = test::ChildProcesses();
            if (c.killOne) stopped.resize(std::min<std::size_t>(stopped.size(), 1));
            for (const int pid : stopped) ::kill(pid, SIGSTOP);
            for (const int pid : stopped)
              while (ProcessState(pid) != 'T') std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (c.killOne)
              for (const int pid : stopped) ::kill(pid, SIGKILL);
          },
          plan);
      const auto left = test::ChildProcesses();
      for (const int pid : left) ::kill(pid, SIGKILL);
      if (stopped.empty()) return "no worker seen during the count";
      if (n != expected) return std::to_string(n) + " taglines, expected " + std::to_string(expected);
      if (!left.empty()) return std::to_string(left.size()) + " workers left after the count";
      if (!c.killOne && !waitedAfterStop)
        return "the workers had counted everything before they were stopped";
      return "";
    });
    EXPECT_EQ(report, "");
  }
}

// Not a regular file: read() as the bytes come.
TEST(CountFile, APipeIsReadAsItComes) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  std::string text;
  for (int i = 0; i < 30000; ++i) text += i % 3 == 0 ? ";c\r\n" : "t\r\n";
  std::thread writer([&] {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t w = ::write(p[1], text.data() + done, std::min<std::size_t>(777, text.size() - done));
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(p[1]);
  });
  const std::uint64_t n = CountTaglinesInFile(p[0], {}, PlanFor(Path::kChoose, kSizes[0]));
  writer.join();
  ::close(p[0]);
  EXPECT_EQ(n, CountTaglinesByLine(text));
}

// A file that changes under the count. The progress call after the first
// block changes it, so the rest of the mapped window lies past the new end
// (a fault that the count catches) or the new bytes lie past the size the
// count started with.
TEST(CountFile, AFileThatShrinksOrGrowsWhileCountedGivesTheCountOfWhatWasThere) {
  struct Change {
    const char* name;
    long newSize;          // -1: not cut; else whole pages, so no page is partly past the end
    std::string appended;  // added at the end
  };
  std::string text;
  for (int i = 0; i < 3000; ++i) text += i % 4 == 0 ? ";c\r\n" : "line\r\n";
  const Change changes[] = {
      {"cut to nothing", 0, ""},
      {"cut after a few blocks", 4096, ""},
      {"cut after two pages", 8192, ""},
      {"grown", -1, "more\r\n;c\r\nmore"},
  };
  const std::size_t block = 1000;
  for (const Change& c : changes) {
    for (Path path : {Path::kMapped, Path::kRead}) {
      SCOPED_TRACE(std::string(c.name) + ", " + Name(path));
      test::ScratchDir dir;
      const auto file = dir.Write("TAGLINES.TAV", text);
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      CountPlan plan;
      plan.path = path;
      plan.block = block;
      plan.window = 32768;  // the whole file in one window
      bool changed = false;
      const std::uint64_t n = CountTaglinesInFile(
          fd,
          [&](std::uint64_t) {
            if (changed) return;
            changed = true;
            if (c.newSize >= 0) std::filesystem::resize_file(file, static_cast<std::uintmax_t>(c.newSize));
            if (!c.appended.empty()) {
              const int w = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
              ASSERT_EQ(::write(w, c.appended.data(), c.appended.size()),
                        static_cast<ssize_t>(c.appended.size()));
              ::close(w);
            }
          },
          plan);
      ::close(fd);
      // What was counted: the first block, then what the file still held.
      const std::string seen =
          c.newSize >= 0 ? text.substr(0, std::max<std::size_t>(block, static_cast<std::size_t>(c.newSize)))
                         : text + c.appended;
      EXPECT_EQ(n, CountTaglinesByLine(seen));
    }
  }
}

// Another thread cuts and restores the file over and over while it is
// counted on every path (each block a little slowed, so that counts and cuts
// overlap): each count ends with a count, never a crash.
TEST(CountFile, AFileCutByAnotherThreadMidCountNeverCrashes) {
  test::ScratchDir dir;
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "tagline\r\n";
  const auto file = dir.Write("TAGLINES.TAV", text);
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    const int w = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    for (std::uint64_t i = 1; !done; ++i) {
      (void)::ftruncate(w, static_cast<off_t>((i * 7919 * 4096) % text.size()));
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      (void)::pwrite(w, text.data(), text.size(), 0);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::close(w);
  });
  for (int round = 0; round < 20; ++round) {
    for (Path path : {Path::kMapped, Path::kWorkers}) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      CountPlan plan;
      plan.path = path;
      plan.block = 4096;
      plan.window = 1 << 18;
      plan.range = 1 << 16;
      plan.rangeBlock = 8192;
      const std::uint64_t n = CountTaglinesInFile(
          fd, [](std::uint64_t) { std::this_thread::sleep_for(std::chrono::microseconds(5)); }, plan);
      ::close(fd);
      // Zeros where the file was cut and grown again join lines; never more
      // lines than the whole text holds.
      EXPECT_LE(n, 100000u) << Name(path);
    }
  }
  done = true;
  cutter.join();
}

// The count catches only the faults of its own blocks: a SIGBUS anywhere
// else while a mapping is counted (a fault, or a signal sent) goes to the
// action that was there before, here one that exits with status 42.
TEST(CountFileDeathTest, AFaultOutsideTheCountedBlocksGoesToTheActionFromBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [](bool sent) {
    struct sigaction before {};
    before.sa_handler = [](int) { std::_Exit(42); };
    sigemptyset(&before.sa_mask);
    sigaction(SIGBUS, &before, nullptr);
    int other = -1, fd = -1;
    {
      // The child ends by _Exit, which runs no destructor: the directory
      // goes now, and the files live on while they are open.
      test::ScratchDir dir;
      const auto file = dir.Write("OTHER", std::string(8192, 'x'));
      const auto tags = dir.Write("TAGLINES.TAV", std::string(8192, '\r'));
      other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
      fd = ::open(tags.c_str(), O_RDONLY | O_CLOEXEC);
    }
    CountPlan plan;
    plan.path = Path::kMapped;
    plan.block = 1000;
    CountTaglinesInFile(
        fd,
        [&](std::uint64_t) {
          if (sent) raise(SIGBUS);
          auto* p = static_cast<volatile char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, other, 0));
          (void)::ftruncate(other, 0);
          (void)p[4096];
        },
        plan);
    std::_Exit(0);
  };
  EXPECT_EXIT(run(false), ::testing::ExitedWithCode(42), "");
  EXPECT_EXIT(run(true), ::testing::ExitedWithCode(42), "");
}

}  // namespace
}  // namespace tav
