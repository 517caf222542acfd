// Writes a benchmark file and leaves it in the page cache in one of the
// states a user's file is found in; the size of the pages the cache holds
// it in decides what reading it costs. Then it says which state it is in:
// how much of it the cache holds in 2 MiB pages (FileHugePages in
// /proc/meminfo, before and after), and how much of a mapping of the whole
// file the kernel maps in 2 MiB pages (FilePmdMapped in /proc/self/smaps).
//
//   tav_bench_file KIND BYTES PATH [STATE]
//   KIND:  short   20-byte CRLF lines, every eighth a comment
//          lines80 80-byte CRLF lines, every eighth a comment
//          oneline one line of BYTES bytes (ended by CR LF)
//          random  random bytes without Ctrl-Z
//   STATE: large   written in 8 MiB writes and flushed: 2 MiB pages
//          small   written in 4 KiB writes (as cat or an editor writes) and
//                  flushed: 4 KiB pages
//          reread  written, flushed, evicted and read back in 1 MiB reads
//                  (the default): pages of the sizes read-ahead chose
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

// Eight lines of `width` bytes each, the first a comment.
std::string Lines(std::size_t width) {
  std::string unit;
  for (int i = 0; i < 8; ++i) {
    std::string line = i == 0 ? ";comment" : "tagline";
    while (line.size() < width - 2) line += static_cast<char>('0' + line.size() % 10);
    unit += line + "\r\n";
  }
  return unit;
}

// Writes n bytes in writes of at most `chunk` bytes.
bool WriteAll(int fd, const char* p, std::size_t n, std::size_t chunk) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, std::min(n, chunk));
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// A "Name: N kB" figure of a /proc file; for smaps, of the mapping that
// starts at `start` only. -1 where there is none.
long long ProcKb(const char* file, const char* name, const void* start = nullptr) {
  std::FILE* f = std::fopen(file, "r");
  if (f == nullptr) return -1;
  long long kb = -1;
  bool ours = start == nullptr;
  const std::size_t len = std::strlen(name);
  for (char line[256]; std::fgets(line, sizeof line, f) != nullptr;) {
    unsigned long long from = 0, to = 0;
    if (start != nullptr && std::sscanf(line, "%llx-%llx ", &from, &to) == 2) {
      ours = from == reinterpret_cast<std::uintptr_t>(start);
    } else if (ours && std::strncmp(line, name, len) == 0 && line[len] == ':') {
      kb = std::atoll(line + len + 1);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s short|lines80|oneline|random BYTES PATH [large|small|reread]\n", argv[0]);
    return 2;
  }
  const std::string state = argc == 5 ? argv[4] : "reread";
  const std::size_t writeSize = state == "large" ? 8 * kBlock : state == "small" ? 4096 : kBlock;
  if (state != "large" && state != "small" && state != "reread") {
    std::fprintf(stderr, "unknown state %s\n", state.c_str());
    return 2;
  }
  const long long hugeBefore = ProcKb("/proc/meminfo", "FileHugePages");
  const std::string kind = argv[1];
  const std::uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
  const char* path = argv[3];
  // The text repeats `unit`: each write takes `chunk` bytes of `block` from
  // where the text stands in its unit.
  std::string unit = kind == "short" ? Lines(20) : kind == "lines80" ? Lines(80) : "a";
  if (kind != "short" && kind != "lines80" && kind != "oneline" && kind != "random") {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 2;
  }
  const std::size_t chunk = std::max(writeSize, kBlock);
  std::string block;
  while (block.size() < chunk + unit.size()) block += unit;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
  for (std::uint64_t done = 0; done < bytes;) {
    char* p = block.data() + done % unit.size();
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, bytes - done));
    if (kind == "random") {
      for (std::size_t i = 0; i + 8 <= n; i += 8) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        std::memcpy(p + i, &seed, 8);
      }
      std::replace(p, p + n, '\x1a', '\x1b');
    }
    if (kind == "oneline" && done + n == bytes && n >= 2) p[n - 2] = '\r', p[n - 1] = '\n';
    if (!WriteAll(fd, p, n, writeSize)) return std::perror(path), 1;
    done += n;
  }
  if (::fdatasync(fd) != 0) return std::perror(path), 1;
  if (state == "reread") {
    // Out of the cache, then read back as any program would read it.
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) return std::perror(path), 1;
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    std::vector<char> buf(kBlock);
    while (in >= 0 && ::read(in, buf.data(), buf.size()) > 0) {
    }
    if (in >= 0) ::close(in);
  }
  ::close(fd);
  // Which pages the cache holds it in. Other programs change the system's
  // figure meanwhile; the mapping's figure is this file's alone.
  const long long hugeAfter = ProcKb("/proc/meminfo", "FileHugePages");
  long long pmd = -1;
  const int in = ::open(path, O_RDONLY | O_CLOEXEC);
  void* map = in < 0 ? MAP_FAILED : ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, in, 0);
  if (map != MAP_FAILED) {
    pmd = ProcKb("/proc/self/smaps", "FilePmdMapped", map);
    ::munmap(map, bytes);
  }
  if (in >= 0) ::close(in);
  std::printf(
      "written in %zu-byte writes%s; FileHugePages %+lld MiB; a mapping of it: %lld of %llu MiB in 2 MiB "
      "pages "
      "(FilePmdMapped)\n",
      writeSize, state == "reread" ? ", evicted, read back in 1 MiB reads" : "",
      (hugeAfter - hugeBefore) / 1024, pmd / 1024, static_cast<unsigned long long>(bytes >> 20));
  return 0;
}
