// Signal handling of the terminal backend: notes for the backend, the
// immediate restore of a crash, and the actions found at start kept for the
// way out.
#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/leftover_file.h"

namespace tav::termsig {
namespace {

// Every catchable signal whose default action ends the program without it
// being at fault (the real-time signals besides).
constexpr int kEndSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2, SIGALRM,
                               SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGXCPU};
// The program's own faults.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Ignored, so that the call that would raise them fails with an error the
// program reports: EPIPE, and EFBIG for a file beyond the size limit.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

constexpr int kMaxSignal = NSIG;  // one past the highest signal number

volatile sig_atomic_t gPending = 0;
volatile sig_atomic_t gEnd = 0;
volatile sig_atomic_t gResize = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gContinue = 0;
volatile sig_atomic_t gInstalled = 0;

// The actions the signals had before Install, and which ones it changed.
struct sigaction gPrevious[kMaxSignal];
bool gChanged[kMaxSignal];

int gPipe[2] = {-1, -1};
int gIn = 0, gOut = 1;
termios gSaved{};
// What gives the terminal back, kept where a signal handler can reach it.
char gRestore[512];
std::size_t gRestoreLen = 0;

void Wake() {
  if (gPipe[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(gPipe[1], &b, 1);
  }
}

void OnNote(int sig) {
  const int saved = errno;
  if (sig == SIGWINCH) {
    gResize = 1;
  } else if (sig == SIGTSTP) {
    gSuspend = 1;
  } else if (sig == SIGCONT) {
    gContinue = 1;
  } else if (gEnd == 0) {
    gEnd = sig;
  }
  gPending = 1;
  Wake();
  errno = saved;
}

void OnCrash(int sig) {
  if (gInstalled) {
    std::size_t done = 0;
    while (done < gRestoreLen) {
      ssize_t n = write(gOut, gRestore + done, gRestoreLen - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    tcsetattr(gIn, TCSANOW, &gSaved);
  }
  RemoveLeftoverFile();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with its default action once this handler returns
}

// Sets the action of `sig`, keeping the one found the first time. A signal
// found ignored stays ignored (nohup, a shell's background job).
void Take(int sig, void (*handler)(int), int flags, bool keepIgnored = true) {
  if (sig <= 0 || sig >= kMaxSignal) return;
  if (!gChanged[sig]) {
    if (sigaction(sig, nullptr, &gPrevious[sig]) != 0) return;
    if (keepIgnored && gPrevious[sig].sa_handler == SIG_IGN) return;
  }
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  if (sigaction(sig, &sa, nullptr) == 0) gChanged[sig] = true;
}

}  // namespace

void Install(int inFd, int outFd, const termios& saved, const std::string& restore) {
  gIn = inFd;
  gOut = outFd;
  gSaved = saved;
  gRestoreLen = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLen);
  if (gPipe[0] < 0 && pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) gPipe[0] = gPipe[1] = -1;
  gInstalled = 1;
  for (int sig : kEndSignals) Take(sig, OnNote, SA_RESTART);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Take(sig, OnNote, SA_RESTART);
  Take(SIGTSTP, OnNote, SA_RESTART);
  // Resizes and continues are the program's business whatever the parent did.
  Take(SIGWINCH, OnNote, SA_RESTART, false);
  Take(SIGCONT, OnNote, SA_RESTART, false);
  for (int sig : kCrashSignals) Take(sig, OnCrash, SA_RESETHAND);
  for (int sig : kIgnoredSignals) Take(sig, SIG_IGN, 0);
}

void InstallWithoutTerminal() {
  gInstalled = 0;  // nothing to give back: OnCrash only removes the file
  for (int sig : kEndSignals) Take(sig, OnCrash, SA_RESETHAND);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Take(sig, OnCrash, SA_RESETHAND);
  for (int sig : kCrashSignals) Take(sig, OnCrash, SA_RESETHAND);
  for (int sig : kIgnoredSignals) Take(sig, SIG_IGN, 0);
}

void Uninstall() {
  for (int sig = 1; sig < kMaxSignal; ++sig) {
    if (!gChanged[sig]) continue;
    sigaction(sig, &gPrevious[sig], nullptr);
    gChanged[sig] = false;
  }
  gInstalled = 0;
}

int WakeFd() { return gPipe[0]; }

void DrainWake() {
  char buf[64];
  while (gPipe[0] >= 0 && read(gPipe[0], buf, sizeof buf) > 0) {
  }
}

bool Pending() { return gPending != 0; }

// Cleared before the notes are read: a signal that comes meanwhile notes
// itself again. An ending signal stays noted.
void ClearPending() { gPending = gEnd != 0; }

int EndSignal() { return gEnd; }

namespace {
bool TakeFlag(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}
}  // namespace

bool TakeResize() { return TakeFlag(gResize); }
bool TakeSuspend() { return TakeFlag(gSuspend); }
bool TakeContinue() { return TakeFlag(gContinue); }

void StopSelf() {
  struct sigaction dfl {
  }, old{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &old);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigaction(SIGTSTP, &old, nullptr);
}

void TakeDefaultAction(int sig) {
  if (!IsEndSignal(sig)) return;
  Uninstall();
  struct sigaction now {};
  if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
  // SIGQUIT and SIGXCPU would leave a core file in the user's directory.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

TtyStopsHeld::TtyStopsHeld() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTTOU);
  sigaddset(&set, SIGTTIN);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

TtyStopsHeld::~TtyStopsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

bool IsEndSignal(int sig) {
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) return true;
  return std::find(std::begin(kEndSignals), std::end(kEndSignals), sig) != std::end(kEndSignals);
}

}  // namespace tav::termsig
