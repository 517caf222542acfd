// What a reader of a file can reach at best, counting nothing: a bare
// read() loop (the copy out of the page cache), with --scan a mapping in
// 4 MiB windows whose bytes are only loaded (the memory's speed on one core),
// or with --threads N the copy on N threads (0: one per processor this
// process may use), each taking the next 2 MiB range and copying it with
// pread() in blocks, as the counting's workers do.
//
//   tav_read_loop [--scan | --threads N] FILE [BLOCK_BYTES]   (blocks of 128 KiB by default)
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// ORs every byte of [p, p + n) together, 32 bytes at a time, asking for the
// bytes 2 KiB ahead as the counting kernel does.
#if defined(__x86_64__)
__attribute__((target("avx2"))) std::uint64_t ScanAvx2(const std::uint8_t* p, std::size_t n) {
  __m256i acc = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(p + i + 2048), _MM_HINT_T0);
    acc = _mm256_or_si256(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    acc = _mm256_or_si256(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
  }
  std::uint64_t out = static_cast<std::uint64_t>(_mm256_movemask_epi8(acc));
  for (; i < n; ++i) out |= p[i];
  return out;
}
#endif

std::uint64_t Scan(const std::uint8_t* p, std::size_t n) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return ScanAvx2(p, n);
#endif
  std::uint64_t out = 0;
  for (std::size_t i = 0; i < n; ++i) out |= p[i];
  return out;
}

// The file copied on `threads` threads; the bytes copied.
unsigned long long CopyOnThreads(int fd, std::uint64_t size, unsigned threads, std::size_t block) {
  constexpr std::uint64_t kRange = std::uint64_t{2} << 20;
  if (threads == 0) {
    cpu_set_t set;
    threads = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
  }
  std::atomic<std::uint64_t> next{0}, total{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      std::vector<char> buf(block);
      for (std::uint64_t start; (start = next.fetch_add(kRange)) < size;) {
        for (std::uint64_t at = start; at < std::min(size, start + kRange);) {
          const auto want =
              static_cast<std::size_t>(std::min<std::uint64_t>(block, std::min(size, start + kRange) - at));
          const ssize_t n = ::pread(fd, buf.data(), want, static_cast<off_t>(at));
          if (n <= 0) break;
          at += static_cast<std::uint64_t>(n);
          total += static_cast<std::uint64_t>(n);
        }
      }
    });
  for (auto& w : workers) w.join();
  return total.load();
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool scan = argc > 1 && std::strcmp(argv[1], "--scan") == 0;
  const bool threaded = argc > 2 && std::strcmp(argv[1], "--threads") == 0;
  const unsigned threads = threaded ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
  first += scan ? 1 : threaded ? 2 : 0;
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [--scan | --threads N] FILE [BLOCK_BYTES]\n", argv[0]);
    return 2;
  }
  const std::size_t block =
      first + 1 < argc ? std::strtoull(argv[first + 1], nullptr, 10) : std::size_t{128} << 10;
  const int fd = ::open(argv[first], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || block == 0 || ::fstat(fd, &st) != 0) {
    std::perror(argv[first]);
    return 1;
  }
  unsigned long long total = 0;
  std::uint64_t sink = 0;
  if (threaded) {
    total = CopyOnThreads(fd, static_cast<std::uint64_t>(st.st_size), threads, block);
  } else if (scan) {
    const std::size_t window = std::size_t{4} << 20;
    const auto size = static_cast<std::size_t>(st.st_size);
    for (std::size_t off = 0; off < size; off += window) {
      const std::size_t len = std::min(window, size - off);
      void* p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, static_cast<off_t>(off));
      if (p == MAP_FAILED) return std::perror("mmap"), 1;
      sink |= Scan(static_cast<const std::uint8_t*>(p), len);
      ::munmap(p, len);
      total += len;
    }
  } else {
    std::vector<char> buf(block);
    for (;;) {
      const ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n < 0) return std::perror(argv[first]), 1;
      if (n == 0) break;
      total += static_cast<unsigned long long>(n);
    }
  }
  std::printf("%llu %llu\n", total, static_cast<unsigned long long>(sink & 1));
  return 0;
}
