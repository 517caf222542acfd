// A program run under a pseudo-terminal opened here, the caller (a benchmark
// or an end-to-end test) being the terminal: everything the program writes is read and counted, keys are
// sent as a terminal sends them, and the window size is set on the
// terminal's side, so that the kernel signals the resize.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav::pty {

using Clock = std::chrono::steady_clock;

// A duration in milliseconds, as the benchmarks report them.
inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Throws std::runtime_error unless `out`, what a program wrote, holds the
// form's labels; the message names `what` and shows the start of `out`.
void RequireForm(const std::string& out, const std::string& what);

struct ExitReport {
  bool exited = false;  // false: still running when the wait gave up
  int status = 0;       // as waitpid gives it
  rusage usage{};
};

// CPU time a running process has used so far, from /proc.
struct CpuSample {
  std::uint64_t onCpuNs = 0;  // /proc/PID/task/*/schedstat, nanoseconds (0 when absent)
  std::uint64_t ticks = 0;    // utime + stime of /proc/PID/stat, clock ticks
  std::uint64_t wakeups = 0;  // voluntary context switches
};
CpuSample SampleCpu(pid_t pid);

class PtySession {
 public:
  // Starts `argv` (argv[0] a path) in `dir` (empty: here) on a new terminal of
  // `rows` x `cols`, TERM=xterm-256color and LANG=C.UTF-8, in its own
  // session with the terminal as its controlling terminal; `env` adds to
  // its environment ("NAME=value"). Throws std::runtime_error when it cannot.
  PtySession(const std::vector<std::string>& argv, int rows, int cols, const std::string& dir = "",
             const std::vector<std::string>& env = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  // When the last byte read arrived.
  Clock::time_point lastByte() const { return lastByte_; }

  // Reads what the program writes until it has written nothing for
  // `quietMs`, or `limitMs` have passed. Returns what was read.
  std::string ReadUntilQuiet(int quietMs, int limitMs = 10000);
  // Reads for exactly `ms`, whatever comes.
  std::string ReadFor(int ms);
  // How many bytes the program has written that nobody has read yet (the
  // terminal's side holds at most a few KiB of them).
  int Unread() const;
  void Send(std::string_view bytes);
  void Resize(int rows, int cols);
  // Waits up to `limitMs` for the program to end, reading its output.
  ExitReport WaitExit(int limitMs, std::string* output = nullptr);
  // Waits up to `limitMs` for the program to end without reading anything:
  // a terminal that has stopped reading.
  ExitReport WaitExitUnread(int limitMs);

 private:
  // One poll of the terminal for at most `ms`; appends what came. False
  // when nothing came (timeout, or the program's side closed).
  bool ReadSome(int ms, std::string& out);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  Clock::time_point started_{}, lastByte_{};
};

// Runs `argv` with its output to /dev/null and waits: the report of its end.
// Spawned without a copy of this process, so that its peak resident memory
// is its own.
ExitReport RunQuietly(const std::vector<std::string>& argv);

}  // namespace tav::pty
