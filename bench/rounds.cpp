// Times whole processes on the same file in interleaved rounds (round 1 runs
// every command once, then round 2, ...), so that a slow moment of the
// machine falls on all of them alike, and prints per command the median
// with the fastest and slowest round, the throughput over BYTES, the ratio
// to the first command (above 1: faster than it) and the peak resident
// memory; a goal given with a command is checked against them. A ratio is
// the median of the ratios of each round, so that the two commands it
// compares ran at nearly the same moment.
//
//   tav_rounds ROUNDS BYTES -- LABEL[|GOALS] CMD ARGS... -- LABEL CMD ARGS...
//
// GOALS: "x>=R" (the ratio to the first command at least R), "x>=R@K" (to
// the K-th command, counted from 1) and "kb<N" (peak resident memory under
// N KiB), joined by ",". The commands read from and write to /dev/null.
// Exit status 1 when a command fails.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/median.h"
#include "support/pty_session.h"

namespace {

struct Goal {
  double minRatio;
  std::size_t of;  // the command compared with, from 0
};

struct Command {
  std::string label;
  std::vector<Goal> ratios;
  long maxKb = 0;  // 0: no goal
  std::vector<std::string> argv;
  std::vector<double> seconds;
  long peakKb = 0;
};

void ParseGoals(Command& c, const std::string& goals) {
  std::size_t at = 0;
  while (at < goals.size()) {
    std::size_t end = goals.find(',', at);
    if (end == std::string::npos) end = goals.size();
    const std::string g = goals.substr(at, end - at);
    if (g.rfind("x>=", 0) == 0) {
      const std::size_t sign = g.find('@');
      const long of = sign == std::string::npos ? 1 : std::atol(g.c_str() + sign + 1);
      c.ratios.push_back({std::atof(g.c_str() + 3), static_cast<std::size_t>(std::max(1L, of) - 1)});
    }
    if (g.rfind("kb<", 0) == 0) c.maxKb = std::atol(g.c_str() + 3);
    at = end + 1;
  }
}

// Runs one command; its wall time in seconds, or a negative number when it failed.
double Run(Command& c) {
  const auto t0 = std::chrono::steady_clock::now();
  tav::pty::ExitReport end;
  try {
    end = tav::pty::RunQuietly(c.argv);
  } catch (const std::runtime_error&) {
    return -1;
  }
  const auto t1 = std::chrono::steady_clock::now();
  if (!end.exited) return -1;
  c.peakKb = std::max(c.peakKb, end.usage.ru_maxrss);
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

using bench::Median;

// How much faster `c` ran than `ref`: the median of the rounds' ratios.
double Ratio(const Command& c, const Command& ref) {
  std::vector<double> r;
  for (std::size_t i = 0; i < c.seconds.size(); ++i) r.push_back(ref.seconds[i] / c.seconds[i]);
  return Median(r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: %s ROUNDS BYTES -- LABEL[|GOALS] CMD ARGS... [-- ...]\n", argv[0]);
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  const double bytes = std::atof(argv[2]);
  std::vector<Command> commands;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      if (i + 1 >= argc) break;
      Command c;
      const std::string label = argv[++i];
      const std::size_t bar = label.find('|');
      c.label = label.substr(0, bar);
      if (bar != std::string::npos) ParseGoals(c, label.substr(bar + 1));
      commands.push_back(c);
    } else if (!commands.empty()) {
      commands.back().argv.emplace_back(argv[i]);
    }
  }
  for (int r = 0; r < rounds; ++r)
    for (Command& c : commands) {
      const double s = Run(c);
      if (s < 0) {
        std::fprintf(stderr, "tav_rounds: %s failed\n", c.label.c_str());
        return 1;
      }
      c.seconds.push_back(s);
    }
  std::printf("  %-38s %9s %20s %8s %10s\n", "", "median", "GB/s (min..max)", "vs first", "peak RSS");
  for (const Command& c : commands) {
    const double med = Median(c.seconds);
    const auto [lo, hi] = std::minmax_element(c.seconds.begin(), c.seconds.end());
    char gbps[64];
    std::snprintf(gbps, sizeof gbps, "%.1f (%.1f..%.1f)", bytes / med / 1e9, bytes / *hi / 1e9,
                  bytes / *lo / 1e9);
    std::string verdict;
    for (const Goal& g : c.ratios) {
      if (g.of >= commands.size()) continue;
      const double x = Ratio(c, commands[g.of]);
      char text[160];
      std::snprintf(text, sizeof text, "\n      %.2fx %s: >= %.2fx %s", x, commands[g.of].label.c_str(),
                    g.minRatio, x >= g.minRatio ? "met" : "MISSED");
      verdict += text;
    }
    if (c.maxKb > 0)
      verdict += std::string("  < ") + std::to_string(c.maxKb / 1024) +
                 " MiB: " + (c.peakKb < c.maxKb ? "met" : "MISSED");
    std::printf("  %-38s %7.1f ms %20s %7.2fx %7ld KiB%s\n", c.label.c_str(), med * 1e3, gbps,
                Ratio(c, commands.front()), c.peakKb, verdict.c_str());
  }
  return 0;
}
