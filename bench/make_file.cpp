// Writes a benchmark file and leaves it in the page cache as a user's file
// would be: written, flushed and evicted from the cache, then read back
// (the pages that a file written in small writes sits in are not those of a
// file read from disk, and every reader is faster on the latter).
//
//   tav_bench_file KIND BYTES PATH
//   KIND: short   20-byte CRLF lines, every eighth a comment
//         lines80 80-byte CRLF lines, every eighth a comment
//         oneline one line of BYTES bytes (ended by CR LF)
//         random  random bytes without Ctrl-Z
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

// Eight lines of `width` bytes each, the first a comment, repeated to about a MiB.
std::string Lines(std::size_t width) {
  std::string unit;
  for (int i = 0; i < 8; ++i) {
    std::string line = i == 0 ? ";comment" : "tagline";
    while (line.size() < width - 2) line += static_cast<char>('0' + line.size() % 10);
    unit += line + "\r\n";
  }
  std::string block;
  while (block.size() + unit.size() <= kBlock) block += unit;
  return block;
}

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s short|lines80|oneline|random BYTES PATH\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const std::uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
  const char* path = argv[3];
  std::string block;
  if (kind == "short") block = Lines(20);
  else if (kind == "lines80") block = Lines(80);
  else if (kind == "oneline" || kind == "random") block.assign(kBlock, 'a');
  else {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 2;
  }
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (std::uint64_t done = 0; done < bytes;) {
    if (kind == "random") {
      for (std::size_t i = 0; i < block.size(); i += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        std::memcpy(&block[i], &state, 8);
      }
      for (char& c : block)
        if (c == 26) c = 27;
    }
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - done));
    std::string last;
    if (kind == "oneline" && done + n == bytes && n >= 2) {
      last = block.substr(0, n - 2) + "\r\n";
      if (!WriteAll(fd, last.data(), n)) return std::perror(path), 1;
    } else if (!WriteAll(fd, block.data(), n)) {
      return std::perror(path), 1;
    }
    done += n;
  }
  // Out of the cache, then read back as any program would read it.
  if (::fdatasync(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0 || ::close(fd) != 0)
    return std::perror(path), 1;
  const int in = ::open(path, O_RDONLY | O_CLOEXEC);
  std::vector<char> buf(kBlock);
  while (in >= 0 && ::read(in, buf.data(), buf.size()) > 0) {
  }
  if (in >= 0) ::close(in);
  return 0;
}
