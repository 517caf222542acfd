// Counts the taglines of files the way the save does (the same streaming
// routine, the same kernel and block size) and prints, per file, the count,
// the best time of a few runs and the throughput.
//
//   tav_count_file [--runs N] [--block BYTES] FILE...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/count_kernel.h"
#include "config/count_taglines.h"
#include "platform/errors.h"

int main(int argc, char** argv) {
  int runs = 5;
  std::size_t block = tav::kCountBlockSize;
  int first = 1;
  for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
    if (first + 1 >= argc) break;
    if (std::strcmp(argv[first], "--runs") == 0) runs = std::atoi(argv[first + 1]);
    if (std::strcmp(argv[first], "--block") == 0) block = std::strtoull(argv[first + 1], nullptr, 10);
  }
  if (first >= argc || runs < 1 || block == 0) {
    std::fprintf(stderr, "usage: %s [--runs N] [--block BYTES] FILE...\n", argv[0]);
    return 2;
  }
  std::printf("# kernel %s, block %zu bytes\n", tav::FastCountKernelName().c_str(), block);
  for (int i = first; i < argc; ++i) {
    double best = 1e30;
    std::uint64_t count = 0;
    struct stat st{};
    for (int r = 0; r < runs; ++r) {
      const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[i]);
        return 1;
      }
      const auto t0 = std::chrono::steady_clock::now();
      try {
        count = tav::CountTaglinesInFile(fd, {}, block);
      } catch (const tav::DosError& e) {
        std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
        return 1;
      }
      const auto t1 = std::chrono::steady_clock::now();
      ::close(fd);
      best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    std::printf("%s\t%llu\t%.6f\t%.2f\n", argv[i], static_cast<unsigned long long>(count), best,
                static_cast<double>(st.st_size) / best / 1e9);
  }
  return 0;
}
