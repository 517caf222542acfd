// The peak resident memory of counting the taglines of a 1 GiB file that is
// one line: wc -l, the save's counting routine alone (tav_count_file), and
// tavcfg saving through its form with that file as the reader's tagline
// file, each as a child whose ru_maxrss wait4 reports. The file is written
// in WORKDIR and removed again; with less than 3 GB free there the
// benchmark is skipped.
//
//   tav_memory_bench TAVCFG COUNT_FILE WORKDIR
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/pty_session.h"

namespace {

using tav::pty::Clock;

constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kBlocks = 1024;  // 1 GiB
constexpr double kNeededFree = 3e9;
constexpr long kTargetKb = 16 * 1024;
constexpr int kQuietMs = 200;

// Writes `path`: 1 GiB of 'a' ended by CR LF, one line, in 1 MiB writes.
void WriteOneLineFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  std::string block(kBlock, 'a');
  for (std::size_t i = 0; i < kBlocks; ++i) {
    if (i + 1 == kBlocks) block.replace(kBlock - 2, 2, "\r\n");
    std::size_t done = 0;
    while (done < block.size()) {
      const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
      if (n <= 0) {
        const int err = errno;
        ::close(fd);
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(err));
      }
      done += static_cast<std::size_t>(n);
    }
  }
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

// Removes the file however the benchmark ends.
struct Removed {
  std::vector<std::string> paths;
  ~Removed() {
    for (const auto& p : paths) ::unlink(p.c_str());
  }
};

std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Waits until the program's screen has settled after `keys`.
void Keys(tav::pty::PtySession& s, const std::string& keys) {
  s.Send(keys);
  s.ReadUntilQuiet(kQuietMs);
}

struct SaveRun {
  long maxRssKb = 0;
  double saveMs = 0;
  std::string savedCount;  // line 5 of TAV.CFG
};

// tavcfg in `dir`, whose TAGLINES.MR is the reader's tagline file: the
// Signature directory set to "." (Down four times, Enter, ".", Enter), then
// Alt-X, which counts the file and saves.
SaveRun SaveThroughForm(const std::string& tavcfg, const std::string& dir) {
  tav::pty::PtySession s({tavcfg}, 25, 80, dir);
  tav::pty::RequireForm(s.ReadUntilQuiet(kQuietMs), tavcfg);
  for (int i = 0; i < 4; ++i) Keys(s, "\x1b[B");
  Keys(s, "\r");
  Keys(s, ".");
  Keys(s, "\r");
  const auto t0 = Clock::now();
  s.Send("\x1bx");
  std::string out;
  const tav::pty::ExitReport end = s.WaitExit(120000, &out);
  SaveRun run;
  run.saveMs = tav::pty::Ms(Clock::now() - t0);
  if (!end.exited) throw std::runtime_error("tavcfg did not end after Alt-X");
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0 ||
      out.find("Your configuration has been saved.") == std::string::npos) {
    throw std::runtime_error("tavcfg did not save (status " + std::to_string(end.status) + ")");
  }
  run.maxRssKb = end.usage.ru_maxrss;
  // Line 5 of TAV.CFG holds the count.
  const std::string cfg = FileText(dir + "/TAV.CFG");
  std::size_t pos = 0;
  for (int line = 1; line < 5 && pos != std::string::npos; ++line) {
    pos = cfg.find("\r\n", pos);
    if (pos != std::string::npos) pos += 2;
  }
  if (pos != std::string::npos) run.savedCount = cfg.substr(pos, cfg.find("\r\n", pos) - pos);
  return run;
}

// tavcfg started and left at once with Esc: what the program holds anyway.
long BaselineKb(const std::string& tavcfg, const std::string& dir) {
  tav::pty::PtySession s({tavcfg}, 25, 80, dir);
  s.ReadUntilQuiet(kQuietMs);
  s.Send("\x1b");
  const tav::pty::ExitReport end = s.WaitExit(5000);
  if (!end.exited) throw std::runtime_error("tavcfg did not end on Esc");
  return end.usage.ru_maxrss;
}

void Row(const char* what, long kb, const std::string& note) {
  std::printf("  %-52s %8ld KiB   %s\n", what, kb, note.c_str());
}

std::string Verdict(long kb) {
  return std::string("target < 16 MiB: ") + (kb < kTargetKb ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s TAVCFG COUNT_FILE WORKDIR\n", argv[0]);
    return 2;
  }
  const std::string tavcfg = argv[1], countFile = argv[2], dir = argv[3];
  std::printf("Peak resident memory of counting a 1 GiB file that is one line (ru_maxrss)\n");
  struct statvfs fs {};
  if (::statvfs(dir.c_str(), &fs) != 0) {
    std::perror(dir.c_str());
    return 1;
  }
  const double freeBytes = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
  if (freeBytes < kNeededFree) {
    std::printf("  skipped: %.1f GB free in %s, the benchmark needs about 3 GB\n", freeBytes / 1e9,
                dir.c_str());
    return 0;
  }
  const std::string file = dir + "/TAGLINES.MR";
  Removed removed{{file, dir + "/TAV.CFG"}};
  try {
    const auto t0 = Clock::now();
    WriteOneLineFile(file);
    std::printf("  (file written in %.2f s)\n", std::chrono::duration<double>(Clock::now() - t0).count());

    const tav::pty::ExitReport wc = tav::pty::RunQuietly({"wc", "-l", file});
    const tav::pty::ExitReport count = tav::pty::RunQuietly({countFile, "--runs", "1", file});
    if (!wc.exited || !count.exited || wc.status != 0 || count.status != 0)
      throw std::runtime_error("wc -l or tav_count_file failed");
    const long baseline = BaselineKb(tavcfg, dir);
    const SaveRun save = SaveThroughForm(tavcfg, dir);

    Row("wc -l", wc.usage.ru_maxrss, "");
    Row("tav_count_file (the save's counting routine alone)", count.usage.ru_maxrss,
        Verdict(count.usage.ru_maxrss));
    Row("tavcfg, Alt-X saving with the file as tagline file", save.maxRssKb,
        Verdict(save.maxRssKb) + " (TAV.CFG count \"" + save.savedCount + "\", Alt-X to exit " +
            std::to_string(static_cast<int>(save.saveMs)) + " ms)");
    Row("tavcfg started and left with Esc, for comparison", baseline, "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tav_memory_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
