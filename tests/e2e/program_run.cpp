/*
 * Drives one run through two generated shell scripts: run.sh prepares the directory and becomes
 * program.sh, which runs the program between its "before" and "after" reports. The test and the
 * pane's shell talk through small files in out_, whose existence is the signal that Pid and Ended
 * poll for. The setters and Put come first, since Start builds everything they hold into the
 * scripts at once. The destructor stops what still runs before it removes the directory.
 */
#include "program_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/text.h"
#include "temp_dir.h"

namespace tav::e2e {
namespace {

using test::Trimmed;

// A name for the private tmux server of each run: short, as its socket's
// path must be.
std::string NextServerName() {
  // Counts on for the whole test process, so two runs alive together get servers of their own:
  // faults-1, faults-2.
  static int serial = 0;
  return "faults-" + std::to_string(++serial);
}

// What TAV.CFG is: kind, owner, mode, links and inode.
const std::string kStatTavCfg = "stat -c '%F %u:%g %a links %h inode %i' TAV.CFG 2>/dev/null";

}  // namespace

std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name stands in parentheses and may itself hold blanks or ')', so the last ')' is
  // what counts: in "12 (a) b) S 1" the state is two characters after it. With no such process the
  // line stays empty and the answer is '?'.
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

int TracerOf(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.substr(10).c_str());
  }
  return 0;
}

std::string DelayCalls(int pid, const std::string& calls, std::chrono::microseconds delay) {
  if (!HaveCommand("strace")) return "strace is not installed (Debian: strace)";
  // The & leaves strace attached while the shell returns, so its exit status is never seen here;
  // the wait below goes by TracerPid instead. delay_enter is in microseconds: a delay of 2 s
  // becomes 2000000.
  RunCommand("strace -f -qq -o /dev/null -p " + std::to_string(pid) + " -e trace=" + calls +
             " -e inject=" + calls + ":delay_enter=" + std::to_string(delay.count()) + " >/dev/null 2>&1 &");
  if (!Tmux::WaitUntil([&] { return TracerOf(pid) != 0; }, std::chrono::seconds(20)))
    return "strace cannot attach to the program here (ptrace not permitted)";
  return "";
}

const std::string& PrivateMountCommand(std::string* why) {
  // As root a mount namespace is enough; elsewhere a user namespace in
  // which the user is root may allow the mount.
  static std::string reason;
  // The probe runs once per process, and `reason` is filled as it goes. When the first try fails
  // and the second works, `reason` still holds the first failure, so callers must decide by the
  // returned command being empty.
  static const std::string command = [] {
    const std::vector<std::string> tries = {
        "unshare --mount --propagation private",
        "unshare --user --map-root-user --mount --propagation private",
    };
    const std::filesystem::path probe = MakeTempDir("tavcfg-mount-probe");
    if (probe.empty()) {
      reason = "no temporary directory for the mount probe";
      return std::string();
    }
    std::string found;
    for (const std::string& t : tries) {
      int status = -1;
      // The mount belongs to the namespace and ends with its shell, so the probe directory is
      // empty again and can be removed below. The path is quoted twice, for the inner sh and for
      // the shell that starts unshare.
      const std::string out = RunCommand(
          t + " sh -c " + Quote("mount -t tmpfs -o size=16k tmpfs " + Quote(probe.string())) + " 2>&1",
          &status);
      if (status == 0) {
        found = t;
        break;
      }
      if (!reason.empty()) reason += "; ";
      reason += "'" + t + " mount -t tmpfs' failed: " + Trimmed(out, "\r\n");
    }
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return found;
  }();
  if (why) *why = reason;
  return command;
}

ProgramRun::ProgramRun(const std::string& tmpfsOptions)
    : root_(MakeTempDir("tavcfg-faults")),
      out_(root_ / "out"),
      seed_(root_ / "seed"),
      dir_(root_ / "dir"),
      tmpfsOptions_(tmpfsOptions),
      tmux_(std::make_unique<Tmux>(NextServerName())) {
  std::filesystem::create_directories(out_);
  std::filesystem::create_directories(dir_);
  if (!tmpfsOptions_.empty()) std::filesystem::create_directories(seed_);
}

ProgramRun::~ProgramRun() {
  if (!screenSession_.empty()) {
    // A screen session outlives the pane it was started in: it is quit, and
    // with it the program and the shell under it.
    RunCommand("SCREENDIR=" + Quote(screenDir_.string()) + " screen -S " + Quote(screenSession_) +
               " -X quit >/dev/null 2>&1");
    // Waits for the session's socket to go, since quitting is not immediate and the directory is
    // removed further down. An error, such as a directory already gone, ends the wait too.
    Tmux::WaitUntil([&] {
      std::error_code ec;
      return std::filesystem::is_empty(screenDir_, ec) || ec;
    });
  }
  tmux_.reset();  // the pane's shell and the program first
  // TAVCFG_E2E_KEEP=1 keeps the directory of every run, to read after a failure.
  const char* keep = std::getenv("TAVCFG_E2E_KEEP");
  std::error_code ec;
  if (keep != nullptr && *keep != '\0' && *keep != '0') {
    std::fprintf(stderr, "kept %s\n", root_.c_str());
  } else if (!root_.empty()) {
    std::filesystem::remove_all(root_, ec);
  }
}

std::filesystem::path ProgramRun::Files(const std::string& name) const {
  const std::filesystem::path base = tmpfsOptions_.empty() ? dir_ : seed_;
  return name.empty() ? base : base / name;
}

// A name may hold directories: "SUB/A.TXT" makes SUB first.
void ProgramRun::Put(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path path = Files(name);
  std::filesystem::create_directories(path.parent_path());
  WriteBytes(path, bytes);
}

// root_ is opened as well because reaching a file needs search permission on every directory above
// it. Others may read and enter but not write (0755). Call before Start, which takes program_ as
// changed here.
void ProgramRun::OpenToOtherUsers() {
  using std::filesystem::perms;
  const perms open =
      perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;
  for (const auto& p : {root_, dir_}) std::filesystem::permissions(p, open);
  const std::filesystem::path copy = root_ / "tavcfg";
  std::filesystem::copy_file(TAVCFG_BIN, copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, open);
  program_ = copy.string();
}

// Sets the same wrapper_ as SetTerminal, whose default argument empties it, so a SetTerminal call
// must come before this one.
void ProgramRun::UnderGnuScreen(const std::string& options, const std::string& env) {
  static int serial = 0;
  screenDir_ = out_ / "screens";
  screenSession_ = "tavcfg-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  // screen takes only a directory that is its user's alone.
  std::filesystem::create_directories(screenDir_);
  std::filesystem::permissions(screenDir_, std::filesystem::perms::owner_all);
  wrapper_ = "env -u TMUX SCREENDIR=" + Quote(screenDir_.string()) + (env.empty() ? "" : " " + env) +
             " screen -q -S " + Quote(screenSession_) + (options.empty() ? "" : " " + options);
}

void ProgramRun::SetLauncher(const std::string& shell, const std::string& launcher) {
  launchShell_ = shell;
  launcher_ = launcher;
}

void ProgramRun::Start(const std::string& beforeStart) {
  const std::string out = Quote(out_.string());
  const std::string dir = Quote(dir_.string());
  // $$ is the pid of this sh, and exec hands it on to the launcher, env and the program; a
  // launcher that forks would keep it for itself. Writing pid.new and renaming it means Pid never
  // finds a half-written file. launchShell_ runs in braces, not a subshell, so its ulimit or trap
  // lasts into the program.
  const std::string program = "echo $$ > " + Quote((out_ / "pid.new").string()) + " && mv " +
                              Quote((out_ / "pid.new").string()) + " " + Quote((out_ / "pid").string()) +
                              " && " + (launchShell_.empty() ? "" : "{ " + launchShell_ + "; } && ") +
                              "exec " + launcher_ + " env LC_ALL=" + Quote(locale_) +
                              " TERM=" + Quote(term_) + " " + Quote(program_) +
                              (arguments_.empty() ? "" : " " + arguments_);
  std::string script = "OUT=" + out + "; DIR=" + dir + "; export DIR\n";
  // The sleep keeps the pane open, and Ended takes setup-failed for an end, so a waiting test does
  // not run into its timeout.
  script += "fail() { echo \"$1\" > \"$OUT/setup-failed\"; exec sleep 600; }\n";
  if (!tmpfsOptions_.empty()) {
    script += "mount -t tmpfs -o " + Quote(tmpfsOptions_) + " tmpfs \"$DIR\" || fail 'mount -t tmpfs'\n";
  }
  // Only after the mount: a shell already in the directory would stay in the one beneath the
  // tmpfs.
  script += "cd \"$DIR\" || fail cd\n";
  if (!tmpfsOptions_.empty()) {
    script += "cp -a " + Quote(seed_.string()) + "/. . || fail 'copy the files onto the tmpfs'\n";
  }
  // The status tested is that of the last command: "false; true" passes.
  if (!beforeStart.empty()) script += "{ " + beforeStart + "\n} || fail " + Quote(beforeStart) + "\n";
  script += "ls -A > \"$OUT/listing.before\"\n";
  // The program and what it leaves behind, under the wrapper if there is one.
  // The shell outlives a Ctrl-C to report what the program left behind.
  std::string run = "trap : INT; OUT=" + out + "\n";
  run += kStatTavCfg + " > \"$OUT/stat.before\"\n";
  run += "stty -g > \"$OUT/stty.before\"\n";
  // A caught signal goes back to its default in a child, so Ctrl-C still reaches the program; with
  // an ignored one (trap '' INT) the program would inherit the ignoring.
  run += "sh -c " + Quote(program) + "\n";
  // Must follow the program directly, as $? changes with each command. Death by a signal reads as
  // 128 plus its number, 137 for SIGKILL.
  run += "echo $? > \"$OUT/status\"\n";
  run += "stty -g > \"$OUT/stty.after\"\n";
  run += "ls -A > \"$OUT/listing.after\"\n";
  run += kStatTavCfg + " > \"$OUT/stat.after\"\n";
  // Copied out because a tmpfs vanishes with its namespace, while $OUT lies outside it.
  run += "if [ -f TAV.CFG ]; then cp TAV.CFG \"$OUT/TAV.CFG\"; fi\n";
  // Last of the reports: whoever sees this file may read all the others.
  run += ": > \"$OUT/ended\"\n";
  // Keeps the pane, and so the final screen, for the test to read.
  run += "exec sleep 600\n";
  WriteBytes(out_ / "program.sh", run);
  script += "exec " + wrapper_ + (wrapper_.empty() ? "" : " ") + "sh " +
            Quote((out_ / "program.sh").string()) + "\n";

  // Kept beside the reports, where a failed run can be read again.
  WriteBytes(out_ / "run.sh", script);
  std::string command = "sh " + Quote((out_ / "run.sh").string());
  if (!tmpfsOptions_.empty()) command = PrivateMountCommand() + " " + command;
  tmux_->Start(command, cols_, rows_);
}

// Remembers only a pid that was found; after a failed set-up the report is empty and reads as 0.
int ProgramRun::Pid() {
  if (pid_ != 0) return pid_;
  Tmux::WaitUntil([&] {
    return std::filesystem::exists(out_ / "pid") || std::filesystem::exists(out_ / "setup-failed");
  });
  pid_ = std::atoi(Report("pid").c_str());
  return pid_;
}

bool ProgramRun::Ended() const {
  return std::filesystem::exists(out_ / "ended") || std::filesystem::exists(out_ / "setup-failed");
}

bool ProgramRun::WaitForEnd(std::chrono::milliseconds timeout) const {
  return Tmux::WaitUntil([&] { return Ended(); }, timeout);
}

std::string ProgramRun::SetUpFailure() const { return Report("setup-failed"); }

// -1 means no status was recorded, as before the end or after a failed set-up.
int ProgramRun::Status() const {
  const std::string s = Report("status");
  return s.empty() ? -1 : std::atoi(s.c_str());
}

std::optional<std::string> ProgramRun::ConfigAfter() const { return ReadBytes(out_ / "TAV.CFG"); }

// A missing report and an empty one both give "".
std::string ProgramRun::Report(const std::string& name) const {
  return Trimmed(ReadBytes(out_ / name).value_or(""), "\r\n");
}

}  // namespace tav::e2e
