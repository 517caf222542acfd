// What a large paste costs: the program under a pseudo-terminal opened here
// (80x25, xterm-256color, C.UTF-8), 100 KiB typed at once as a terminal
// delivers a paste.
//   - on the form, followed by ESC: from the first byte sent to the
//     program's end;
//   - into the Signature directory entry, followed by Enter: from the first
//     byte sent until row 18 shows the directory's first 57 characters.
// Every key costs the same whatever the length of the queue behind it, so
// both stay well within 2 s.
//
//   tav_paste_bench TAVCFG [--kib N] [--runs N]
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "form/form_text.h"
#include "support/pty_session.h"

namespace {

using bench::Median;
using tav::pty::Clock;
using tav::pty::Ms;
using tav::pty::PtySession;
using tav::pty::RequireForm;

constexpr int kRows = 25, kCols = 80;
constexpr int kQuietMs = 200;
constexpr double kTargetMs = 2000;
constexpr std::size_t kWindow = 57;  // row 18 shows columns 23 to 79

// Text that a directory entry takes whole and that means nothing on the
// form: letters and digits in no repeating order, with a backslash now and
// then, so that its first 57 characters appear nowhere else.
std::string PasteText(std::size_t bytes, bool backslashes) {
  std::string s;
  s.reserve(bytes);
  std::uint32_t x = 12345;
  const char* alphabet = backslashes ? "abcdefghijklmnopqrstuvwxyz0123456789" : "abcdefghijklmnopqrstuvwxyz";
  const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(alphabet));
  while (s.size() < bytes) {
    x = x * 1103515245u + 12345u;
    if (backslashes && s.size() % 9 == 8) {
      s += '\\';
    } else {
      s += alphabet[(x >> 16) % n];
    }
  }
  return s;
}

// A scratch directory for the program's current directory.
struct Scratch {
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavcfg-paste-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// The paste on the form and ESC: milliseconds to the program's end.
double PasteOnTheForm(const std::string& program, std::size_t bytes) {
  Scratch dir;
  PtySession s({program}, kRows, kCols, dir.path);
  RequireForm(s.ReadUntilQuiet(kQuietMs), program);
  const std::string paste = PasteText(bytes, false) + "\x1b";
  const auto t0 = Clock::now();
  std::thread sender([&] { s.Send(paste); });
  const tav::pty::ExitReport report = s.WaitExit(120000);
  const auto t1 = Clock::now();
  sender.join();
  if (!report.exited) throw std::runtime_error("the program did not end on the ESC after the paste");
  if (!WIFEXITED(report.status) || WEXITSTATUS(report.status) != 0)
    throw std::runtime_error("the program did not end normally after the paste");
  if (std::filesystem::exists(std::filesystem::path(dir.path) / "TAV.CFG"))
    throw std::runtime_error("the paste saved TAV.CFG");
  return Ms(t1 - t0);
}

// The paste into the Signature directory and Enter: milliseconds until row
// 18 shows the first 57 characters (the output holds them, upper-cased).
double PasteIntoTheSignatureDirectory(const std::string& program, std::size_t bytes) {
  Scratch dir;
  PtySession s({program}, kRows, kCols, dir.path);
  RequireForm(s.ReadUntilQuiet(kQuietMs), program);
  s.Send("\x1b[F\x1b[A\r");  // End, Up: the Signature directory row; Enter opens it
  s.ReadUntilQuiet(kQuietMs);
  const std::string text = PasteText(bytes, true);
  const std::string first = tav::UpperCased(text.substr(0, kWindow));
  const std::string paste = text + "\r";
  const auto t0 = Clock::now();
  std::thread sender([&] { s.Send(paste); });
  std::string out;
  double ms = -1;
  while (Clock::now() - t0 < std::chrono::seconds(120)) {
    out += s.ReadUntilQuiet(20, 200);
    if (out.find(first) != std::string::npos) {
      ms = Ms(s.lastByte() - t0);
      break;
    }
  }
  sender.join();
  if (ms < 0) throw std::runtime_error("row 18 never showed the directory's first 57 characters");
  s.Send("\x1b");
  s.WaitExit(5000);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TAVCFG [--kib N] [--runs N]\n", argv[0]);
    return 2;
  }
  const std::string tavcfg = argv[1];
  std::size_t kib = 100;
  int runs = 3;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--kib") == 0)
      kib = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  try {
    std::vector<double> form, entry;
    for (int r = 0; r < runs; ++r) {
      form.push_back(PasteOnTheForm(tavcfg, kib * 1024));
      entry.push_back(PasteIntoTheSignatureDirectory(tavcfg, kib * 1024));
    }
    std::printf("A %zu KiB paste (pseudo-terminal 80x25; median and slowest of %d runs)\n", kib, runs);
    const double f = Median(form), e = Median(entry);
    const double fMax = *std::max_element(form.begin(), form.end());
    const double eMax = *std::max_element(entry.begin(), entry.end());
    std::printf("  %-52s %7.0f %7.0f ms   target < %.0f ms: %s\n", "on the form, then ESC: to the end", f,
                fMax, kTargetMs, fMax < kTargetMs ? "met" : "MISSED");
    std::printf("  %-52s %7.0f %7.0f ms   target < %.0f ms: %s\n",
                "into the Signature directory, then Enter: row 18", e, eMax, kTargetMs,
                eMax < kTargetMs ? "met" : "MISSED");
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "tav_paste_bench: %s\n", ex.what());
    return 1;
  }
  return 0;
}
