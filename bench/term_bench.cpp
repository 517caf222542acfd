// What the program costs in a terminal: the bytes it sends for start-up, for
// one step of a choice field and for a full repaint; the time from start to
// a complete form with and without the grow effect's pacing; the processor
// time it uses while idle. The programs run under a pseudo-terminal opened
// here (80x25, and 80x24 for the start-up bytes; xterm-256color, C.UTF-8).
//
//   tav_term_bench TAVCFG UNPACED [--runs N] [--idle-seconds S]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/median.h"
#include "support/pty_session.h"
#include "terminal/terminal.h"

namespace {

using bench::Median;
using tav::pty::Clock;
using tav::pty::Ms;
using tav::pty::PtySession;
using tav::pty::RequireForm;

constexpr int kRows = 25, kCols = 80;
// A screen is settled when the program has written nothing for this long.
constexpr int kQuietMs = 200;
// The title box is 42 columns wide and grows 3 columns a side per step
// from its middle: 7 steps, each held for the backend's pace.
constexpr int kGrowSteps = 7;
constexpr std::size_t kChoiceStepTarget = 300;
// Start-up, grow effect included, in fewer bytes than a dialog --form.
constexpr std::size_t kStartupTarget = 4608;
constexpr double kIdleCpuTarget = 1.0;  // percent of one core
// Idle is asleep: no timer wakes the program while nothing happens.
constexpr std::uint64_t kIdleWakeupsTarget = 0;
// Right on the reader row: the six readers, then back to the first.
constexpr int kReaderOptions = 6;
const std::string kRight = "\x1b[C";
const std::string kEsc = "\x1b";

// Ends the program with Esc (quit without saving) and reports how it ended.
tav::pty::ExitReport Quit(PtySession& s) {
  s.Send(kEsc);
  auto report = s.WaitExit(5000);
  if (!report.exited) throw std::runtime_error("the program did not end on Esc");
  return report;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

struct Bytes {
  std::size_t startup24 = 0;  // the same start-up on a terminal of 80x24
  std::size_t startup = 0, firstStep = 0, minStep = ~std::size_t{0}, maxStep = 0;
  std::size_t tooSmall = 0, repaint = 0, idle = 0;
  double idleCpuMs = 0, idleSeconds = 0;
  std::uint64_t idleWakeups = 0;
  bool preciseCpu = false;
  long maxRssKb = 0;
};

// One session of tavcfg: start-up, idle, the reader steps, a resize away
// and back, Esc.
Bytes MeasureSession(const std::string& program, double idleSeconds) {
  Bytes b;
  PtySession s({program}, kRows, kCols);
  const std::string start = s.ReadUntilQuiet(kQuietMs);
  RequireForm(start, program.c_str());
  b.startup = start.size();

  const tav::pty::CpuSample before = tav::pty::SampleCpu(s.pid());
  const auto t0 = Clock::now();
  b.idle = s.ReadFor(static_cast<int>(idleSeconds * 1000)).size();
  const tav::pty::CpuSample after = tav::pty::SampleCpu(s.pid());
  b.idleSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  b.preciseCpu = after.onCpuNs != 0;
  b.idleCpuMs = b.preciseCpu ? static_cast<double>(after.onCpuNs - before.onCpuNs) / 1e6
                             : static_cast<double>(after.ticks - before.ticks) * 1000.0 /
                                   static_cast<double>(sysconf(_SC_CLK_TCK));
  b.idleWakeups = after.wakeups - before.wakeups;

  for (int i = 0; i < kReaderOptions; ++i) {
    s.Send(kRight);
    const std::size_t n = s.ReadUntilQuiet(kQuietMs).size();
    if (i == 0) b.firstStep = n;
    b.minStep = std::min(b.minStep, n);
    b.maxStep = std::max(b.maxStep, n);
  }

  // Too small: the program shows its message; back at 80x25 it repaints all.
  s.Resize(20, 60);
  b.tooSmall = s.ReadUntilQuiet(kQuietMs).size();
  s.Resize(kRows, kCols);
  const std::string repaint = s.ReadUntilQuiet(kQuietMs);
  RequireForm(repaint, "repaint after the resize");
  b.repaint = repaint.size();

  b.maxRssKb = Quit(s).usage.ru_maxrss;
  return b;
}

// Start-up on a terminal of 80x24, where row 24 is left out and the footer
// takes the last row (or 80x23, where row 1 is left out too): the bytes to
// the settled form.
std::size_t StartupBytesAt(const std::string& program, int rows) {
  PtySession s({program}, rows, kCols);
  const std::string start = s.ReadUntilQuiet(kQuietMs);
  RequireForm(start, program + " at 80x" + std::to_string(rows));
  Quit(s);
  return start.size();
}

// The start-up and the first reader step of one way of sending colours.
struct ColourWay {
  const char* what;
  std::vector<std::string> args, env;
  std::size_t startup = 0, step = 0;
};

void MeasureColourWay(const std::string& program, ColourWay& way) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), way.args.begin(), way.args.end());
  PtySession s(argv, kRows, kCols, "", way.env);
  const std::string start = s.ReadUntilQuiet(kQuietMs);
  RequireForm(start, program + " " + way.what);
  way.startup = start.size();
  s.Send(kRight);
  way.step = s.ReadUntilQuiet(kQuietMs).size();
  Quit(s);
}

// Spawn to the last byte of the complete form, in milliseconds.
double TimeToForm(const std::string& program) {
  PtySession s({program}, kRows, kCols);
  const std::string start = s.ReadUntilQuiet(kQuietMs);
  RequireForm(start, program.c_str());
  const double ms = Ms(s.lastByte() - s.started());
  Quit(s);
  return ms;
}

// Start to the settled screen, and Esc to the end of the process, of one
// run of a program under the pseudo-terminal.
struct StartAndExit {
  double startMs = 0, exitMs = 0;
};
StartAndExit TimeStartAndExit(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  PtySession s(argv, kRows, kCols, "", env);
  const std::string start = s.ReadUntilQuiet(kQuietMs);
  RequireForm(start, argv[0].c_str());
  StartAndExit t;
  t.startMs = Ms(s.lastByte() - s.started());
  const auto sent = Clock::now();
  s.Send(kEsc);
  if (!s.WaitExit(5000).exited) throw std::runtime_error(argv[0] + " did not end on Esc");
  t.exitMs = Ms(Clock::now() - sent);
  return t;
}

// A form of seven fields like tavcfg's, in dialog.
std::vector<std::string> DialogForm(const std::string& dialog) {
  std::vector<std::string> argv = {dialog, "--form", "TavCfg", "20", "60", "7"};
  const char* labels[] = {"Offline reader:",      "Tagline style:",  "Tearline:",    "Monitor:",
                          "Signature directory:", "Work directory:", "Tagline file:"};
  const char* values[] = {"SLMR", "Normal", "Yes", "VGA/EGA", "", "", "TAGLINES.TAV"};
  for (int i = 0; i < 7; ++i) {
    const std::string row = std::to_string(2 * i + 1);
    argv.insert(argv.end(), {labels[i], row, "1", values[i], row, "23", "30", "0"});
  }
  return argv;
}

// The program's directories on PATH: where `name` is, or empty.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TAVCFG UNPACED [--runs N] [--idle-seconds S]\n", argv[0]);
    return 2;
  }
  const std::string tavcfg = argv[1], unpaced = argv[2];
  int runs = 11;
  double idleSeconds = 30.0;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--idle-seconds") == 0) idleSeconds = std::atof(argv[i + 1]);
  }
  try {
    Bytes b = MeasureSession(tavcfg, idleSeconds);
    b.startup24 = StartupBytesAt(tavcfg, kRows - 1);
    const std::size_t startup23 = StartupBytesAt(tavcfg, kRows - 2);
    std::printf("Terminal output of tavcfg (pseudo-terminal 80x25, TERM=xterm-256color, LANG=C.UTF-8)\n");
    std::printf("  %-52s %7zu bytes   target <= %zu: %s\n", "start-up, to the settled form", b.startup,
                kStartupTarget, Verdict(b.startup <= kStartupTarget));
    std::printf("  %-52s %7zu bytes   target <= %zu (80x25): %s\n", "start-up at 80x24 (row 24 left out)",
                b.startup24, b.startup, Verdict(b.startup24 <= b.startup));
    std::printf("  %-52s %7zu bytes   target <= %zu (80x25): %s\n", "start-up at 80x23 (rows 1, 24 left out)",
                startup23, b.startup, Verdict(startup23 <= b.startup));
    std::printf("  %-52s %7.2f full repaints of %zu bytes\n", "  (start-up beside one full repaint)",
                static_cast<double>(b.startup) / static_cast<double>(b.repaint), b.repaint);
    std::printf("  %-52s %7zu bytes   target < %zu: %s\n", "one step: Right on the reader row (SLMR -> OLX)",
                b.firstStep, kChoiceStepTarget, Verdict(b.firstStep < kChoiceStepTarget));
    const std::string range = std::to_string(b.minStep) + ".." + std::to_string(b.maxStep);
    std::printf("  %-52s %7s bytes   target < %zu: %s\n", "each of the 6 steps round the readers",
                range.c_str(), kChoiceStepTarget, Verdict(b.maxStep < kChoiceStepTarget));
    std::printf("  %-52s %7zu bytes\n", "full 80x25 repaint (resized to 60x20 and back)", b.repaint);
    std::printf("  %-52s %7zu bytes\n", "  (the too-small message at 60x20)", b.tooSmall);
    std::printf("  %-52s %7.1f%%\n", "one step as a share of the full repaint",
                100.0 * static_cast<double>(b.firstStep) / static_cast<double>(b.repaint));
    std::printf("  %-52s %7zu bytes\n", "sent while idle", b.idle);

    // The same start-up and step in each way of sending the colours: the
    // terminal's own sixteen (as before the PC's palette), the palette's
    // entries of the 256 colours, its values in direct colour.
    ColourWay ways[] = {
        {"--colors=terminal (16 colours)", {"--colors=terminal"}, {"COLORTERM="}},
        {"PC colours in 256 colours", {}, {"COLORTERM="}},
        {"PC colours in direct colour", {}, {"COLORTERM=truecolor"}},
    };
    std::printf("\nThe colours' share: start-up and the first reader step in each way of sending them\n");
    std::printf("  %-52s %7s %9s\n", "", "start-up", "step");
    for (ColourWay& way : ways) {
      MeasureColourWay(tavcfg, way);
      std::printf("  %-52s %7zu %7zu bytes\n", way.what, way.startup, way.step);
    }

    std::printf("\nIdle tavcfg on the complete form, %.1f s\n", b.idleSeconds);
    const double pct = b.idleCpuMs / (b.idleSeconds * 1000.0) * 100.0;
    std::printf("  user+sys %.3f ms = %.4f%% of a core (%s)   target < %.0f%%: %s\n", b.idleCpuMs, pct,
                b.preciseCpu ? "schedstat" : "stat ticks", kIdleCpuTarget, Verdict(pct < kIdleCpuTarget));
    std::printf("  %llu wakeups (voluntary context switches)   target %llu: %s\n",
                static_cast<unsigned long long>(b.idleWakeups),
                static_cast<unsigned long long>(kIdleWakeupsTarget),
                Verdict(b.idleWakeups <= kIdleWakeupsTarget));
    std::printf("  peak resident memory of that session: %ld KiB\n", b.maxRssKb);

    std::vector<double> paced, fast;
    for (int r = 0; r < runs; ++r) {
      paced.push_back(TimeToForm(tavcfg));
      fast.push_back(TimeToForm(unpaced));
    }
    const double pace = static_cast<double>(tav::TerminalBackend::kDefaultBoxStepPace.count());
    std::printf("\nStart to the complete form (start of the process to the last byte of the form; %d runs)\n",
                runs);
    std::printf("  %-52s %7s %9s\n", "", "median", "fastest");
    std::printf("  %-52s %7.1f %7.1f ms\n", "without pacing (tav_tavcfg_unpaced: box pace 0 ms)",
                Median(fast), *std::min_element(fast.begin(), fast.end()));
    std::printf("  %-52s %7.1f %7.1f ms\n", "tavcfg as shipped (box pace 12 ms)", Median(paced),
                *std::min_element(paced.begin(), paced.end()));
    std::printf("  %-52s %7.1f ms   (the pacing: %d steps x %.0f ms = %.0f ms)\n", "difference",
                Median(paced) - Median(fast), kGrowSteps, pace, kGrowSteps * pace);

    // Beside dialog --form, when it is installed: both are told by ESCDELAY
    // to take a lone Esc as Esc after 25 ms without another byte.
    const std::string dialog = FindOnPath("dialog");
    std::vector<double> tavStart, tavExit, dlgStart, dlgExit;
    for (int r = 0; r < runs; ++r) {
      const StartAndExit t = TimeStartAndExit({unpaced}, {"ESCDELAY=25"});
      tavStart.push_back(t.startMs);
      tavExit.push_back(t.exitMs);
      if (dialog.empty()) continue;
      const StartAndExit d = TimeStartAndExit(DialogForm(dialog), {"ESCDELAY=25"});
      dlgStart.push_back(d.startMs);
      dlgExit.push_back(d.exitMs);
    }
    std::printf(
        "\nStart-up and exit beside dialog --form (%d interleaved runs; exit: Esc sent to the process's "
        "end,\n"
        "  with 25 ms of it the wait for more bytes after a lone Esc in both)\n",
        runs);
    std::printf("  %-52s %7s %9s %9s\n", "", "median", "fastest", "slowest");
    const auto row = [](const char* what, const std::vector<double>& v) {
      std::printf("  %-52s %7.1f %7.1f %7.1f ms\n", what, Median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    };
    row("tavcfg start-up without the box pauses", tavStart);
    row("tavcfg Esc to exit", tavExit);
    if (dialog.empty()) {
      std::printf("  dialog is not installed (Debian: dialog): no comparison\n");
    } else {
      row("dialog --form start-up (seven fields)", dlgStart);
      row("dialog --form Esc to exit", dlgExit);
      std::printf("  start-up target: no longer than dialog --form's: %s (%.1f ms against %.1f ms)\n",
                  Verdict(Median(tavStart) <= Median(dlgStart)), Median(tavStart), Median(dlgStart));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tav_term_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
