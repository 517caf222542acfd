// Counts the taglines of files the way the save does (CountTaglinesInFile
// with the save's sizes) or on one path alone, and prints, per file, the
// count, the best time of a few runs and the throughput.
//
//   tav_count_file [--runs N] [--path choose|read|mapped|workers|ranges] [--workers N]
//                  [--window BYTES] [--block BYTES] [--range BYTES] [--range-block BYTES]
//                  [--workers-from BYTES] FILE...
#include "count/count_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "count/count_kernel.h"
#include "platform/errors.h"

// Times only the counting: each file is counted `runs` times and the fastest run is reported.
// Exits with 2 on a usage error and 1 at the first file that fails, leaving later files uncounted.
int main(int argc, char** argv) {
  using Path = tav::CountPlan::Path;
  int runs = 1;
  tav::CountPlan plan;
  std::string path = "choose";
  int first = 1;
  // Options are taken in pairs, so with "--runs 3 a b" `first` goes from 1 to 3 and the files are
  // argv[3] and argv[4]. The first argument without "--" ends the options; one placed after a file
  // name is opened as a file.
  for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
    const std::string opt = argv[first], value = argv[first + 1];
    if (opt == "--runs")
      runs = std::atoi(value.c_str());
    else if (opt == "--path")
      path = value;
    else if (opt == "--workers")
      plan.workers = static_cast<unsigned>(std::atoi(value.c_str()));
    else if (opt == "--window")
      plan.window = std::strtoull(value.c_str(), nullptr, 10);
    else if (opt == "--block")
      plan.block = std::strtoull(value.c_str(), nullptr, 10);
    else if (opt == "--range")
      plan.range = std::strtoull(value.c_str(), nullptr, 10);
    else if (opt == "--range-block")
      plan.rangeBlock = std::strtoull(value.c_str(), nullptr, 10);
    else if (opt == "--workers-from")
      plan.workersFrom = std::strtoull(value.c_str(), nullptr, 10);
    else
      runs = 0;
  }
  // "choose" matches no branch and leaves plan.path at its default.
  if (path == "read")
    plan.path = Path::kRead;
  else if (path == "mapped")
    plan.path = Path::kMapped;
  else if (path == "workers")
    plan.path = Path::kWorkers;
  else if (path == "ranges")
    plan.path = Path::kRanges;
  else if (path != "choose")
    runs = 0;
  // An unknown path name arrives here as runs 0, as does a --runs value that atoi cannot read.
  if (first >= argc || runs < 1) {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--path choose|read|mapped|workers|ranges] [--workers N]\n"
                 "  [--window BYTES] [--block BYTES] [--range BYTES] [--range-block BYTES] [--workers-from "
                 "BYTES] FILE...\n",
                 argv[0]);
    return 2;
  }
  // Prints the path as requested, so "choose" does not tell which one was used.
  std::printf("# kernel %s, path %s\n", tav::FastCountKernelName().c_str(), path.c_str());
  for (int i = first; i < argc; ++i) {
    double best = 1e30;
    std::uint64_t count = 0;
    struct stat st {};
    for (int r = 0; r < runs; ++r) {
      // A fresh descriptor for each run starts at offset 0, whatever the previous run read.
      const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[i]);
        return 1;
      }
      // Started after open and fstat and stopped before close, so neither is in the time.
      const auto t0 = std::chrono::steady_clock::now();
      try {
        count = tav::CountTaglinesInFile(fd, {}, plan);
      } catch (const tav::DosError& e) {
        std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
        return 1;
      }
      const auto t1 = std::chrono::steady_clock::now();
      ::close(fd);
      best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    // The last column is in 10^9 bytes per second: 2,000,000,000 bytes in 0.5 s print 4.00.
    std::printf("%s\t%llu\t%.6f\t%.2f\n", argv[i], static_cast<unsigned long long>(count), best,
                static_cast<double>(st.st_size) / best / 1e9);
  }
  return 0;
}
