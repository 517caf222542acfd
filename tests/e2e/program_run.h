// One run of the built program in tmux, in a scratch directory of its own
// that is its current directory, optionally a private tmpfs mounted in a
// mount namespace of its own. The pane's shell records what the run left
// behind: the directory listing before and after, the terminal modes
// (stty -g) before and after, the exit status and the TAV.CFG it left.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tmux_session.h"

namespace tav::e2e {

// tmux's view of the pane's modes, and what it shows once a program has
// given the terminal back: normal screen, no mouse reporting, cursor shown,
// keypad reset.
inline constexpr const char* kPaneModes =
    "#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag} "
    "#{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}";
inline constexpr const char* kPaneModesRestored = "0 0 0 0 1 0 0";

// The whole content of a file; nullopt when it cannot be read.
std::optional<std::string> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The state letter of process `pid` in /proc (R, S, T, Z...); '?' when
// there is no such process.
char ProcessState(int pid);

// The process that traces `pid` (strace), 0 for none.
int TracerOf(int pid);

// Attaches strace to the running process `pid`, all its threads and those
// it starts later, and has each of the system calls `calls` (strace's
// comma-separated names) wait `delay` before it runs: a slow disk, or a
// step held for as long as a test needs it. The tracer ends with the
// process. Empty once attached; otherwise why it could not be (no strace,
// no ptrace here), for the test to skip with.
std::string DelayCalls(int pid, const std::string& calls, std::chrono::microseconds delay);

// The command that starts a shell in a private mount namespace in which it
// may mount a tmpfs ("unshare ..."), or empty where this machine allows none
// (not root and no user namespaces, or no unshare); `why` then says so.
const std::string& PrivateMountCommand(std::string* why = nullptr);

class ProgramRun {
 public:
  // `tmpfsOptions` empty: the program runs in a plain scratch directory.
  // Otherwise a tmpfs with these mount options is its directory.
  explicit ProgramRun(const std::string& tmpfsOptions = "");
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Where to put the files the program's directory starts with. On a
  // tmpfs they are copied onto it once it is mounted; in a plain scratch
  // directory this is the program's directory itself.
  std::filesystem::path Files(const std::string& name = "") const;
  void Put(const std::string& name, const std::string& bytes) const;

  // Lets other users reach the program's directory and run the program
  // (for a run as another user): the run starts a copy of the program in
  // its own directory, since the build tree may be one only its owner may
  // enter.
  void OpenToOtherUsers();

  // How the program is started: `shell` runs in the shell that then
  // becomes the program (ulimit, trap), `launcher` comes before the
  // program's command (setpriv, strace). Call before Start.
  void SetLauncher(const std::string& shell, const std::string& launcher = "");

  // The terminal type the program is started with (xterm-256color unless
  // set), and a command line that the rest of the run, the program and its
  // reports, runs under (a terminal multiplexer), empty for none. Before Start.
  void SetTerminal(const std::string& term, const std::string& wrapper = "") {
    term_ = term;
    wrapper_ = wrapper;
  }
  // Runs the rest of the run, the program and its reports, under GNU screen
  // (inside the tmux pane) in a session of its own, whose socket lives in a
  // directory of the run's own; the end of the run quits that session, also
  // when the test has failed. `options` go to screen (-c FILE), `env` are
  // NAME=VALUE words it starts with (HOME=DIR). Before Start.
  void UnderGnuScreen(const std::string& options = "", const std::string& env = "");
  // The pane's size (80x25 unless set) and the program's locale (LC_ALL,
  // C.UTF-8 unless set). Before Start.
  void SetSize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
  }
  void SetLocale(const std::string& locale) { locale_ = locale; }
  // Words added to the program's command line (shell syntax; $DIR names
  // the program's directory); none by default.
  void Arguments(const std::string& words) { arguments_ = words; }

  // Starts the program. `beforeStart` runs in its directory first (with
  // $DIR naming it and $OUT the directory of the reports); a non-zero
  // status there is a failed set-up.
  void Start(const std::string& beforeStart = "");
  Tmux& tmux() { return *tmux_; }

  // The program's process id, once it has started; 0 if it never did.
  int Pid();
  // The shell has recorded the end of the run (or a failed set-up).
  bool Ended() const;
  // Waits until it has.
  bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
  // What went wrong before the program could start, empty if nothing did.
  std::string SetUpFailure() const;

  int Status() const;
  std::string SttyBefore() const { return Report("stty.before"); }
  std::string SttyAfter() const { return Report("stty.after"); }
  std::string ListingBefore() const { return Report("listing.before"); }
  std::string ListingAfter() const { return Report("listing.after"); }
  // TAV.CFG's kind, owner, mode, link count and inode; empty when absent.
  std::string TavCfgBefore() const { return Report("stat.before"); }
  std::string TavCfgAfter() const { return Report("stat.after"); }
  // A file in the directory of the reports ($OUT in the shell commands).
  std::filesystem::path ReportFile(const std::string& name) const { return out_ / name; }
  // TAV.CFG as the run left it; nullopt when there was none.
  std::optional<std::string> ConfigAfter() const;

 private:
  std::string Report(const std::string& name) const;

  std::filesystem::path root_;
  std::filesystem::path out_;
  std::filesystem::path seed_;
  std::filesystem::path dir_;
  std::string tmpfsOptions_;
  std::string launchShell_;
  std::string launcher_;

  std::string term_ = "xterm-256color";
  std::string wrapper_;
  std::string arguments_;
  std::string program_ = TAVCFG_BIN;
  std::filesystem::path screenDir_;
  std::string screenSession_;
  int cols_ = 80, rows_ = 25;
  std::string locale_ = "C.UTF-8";
  std::unique_ptr<Tmux> tmux_;
  int pid_ = 0;
};

}  // namespace tav::e2e
