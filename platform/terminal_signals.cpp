/*
 * Turns signals into flags that ordinary code picks up later, and gives the terminal back when the
 * process crashes. Install stores the descriptors, modes and restore bytes before it sets the
 * handlers that use them. OnNote sets a flag and writes a byte to a pipe, so a poll on WakeFd
 * returns; the caller can then drain the pipe, clear the pending mark and take the flags. OnCrash
 * works on the terminal directly, from the stored copies.
 */
#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tav::termsig {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
constexpr int kNoteSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

volatile sig_atomic_t gPending = 0;
volatile sig_atomic_t gEnd = 0;
volatile sig_atomic_t gResize = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gContinue = 0;
volatile sig_atomic_t gInstalled = 0;

int gPipe[2] = {-1, -1};
int gIn = 0, gOut = 1;
termios gSaved{};
// What gives the terminal back, kept where a signal handler can reach it.
char gRestore[512];
std::size_t gRestoreLen = 0;

void Wake() {
  if (gPipe[1] >= 0) {
    // The pipe is non-blocking: when it is full this write fails at once, and the bytes already in
    // it still wake the reader.
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(gPipe[1], &b, 1);
  }
}

void OnNote(int sig) {
  // The write in Wake may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) {
    if (gEnd == 0) gEnd = sig;
  } else if (sig == SIGWINCH) {
    gResize = 1;
  } else if (sig == SIGTSTP) {
    gSuspend = 1;
  } else if (sig == SIGCONT) {
    gContinue = 1;
  }
  // Set after the flag it announces, so code that sees it finds the note in place.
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
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with its default action once this handler returns
}

void Set(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void Install(int inFd, int outFd, const termios& saved, const std::string& restore) {
  gIn = inFd;
  gOut = outFd;
  gSaved = saved;
  gRestoreLen = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLen);
  // Made once and left open by Uninstall, so a later Install reuses it. On failure both ends are
  // -1, which Wake and DrainWake test for.
  if (gPipe[0] < 0 && pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) gPipe[0] = gPipe[1] = -1;
  gInstalled = 1;
  for (int sig : kEndSignals) Set(sig, OnNote, SA_RESTART);
  for (int sig : kNoteSignals) Set(sig, OnNote, SA_RESTART);
  for (int sig : kCrashSignals) Set(sig, OnCrash, SA_RESETHAND);
}

void Uninstall() {
  for (int sig : kEndSignals) Set(sig, SIG_DFL, 0);
  for (int sig : kNoteSignals) Set(sig, SIG_DFL, 0);
  for (int sig : kCrashSignals) Set(sig, SIG_DFL, 0);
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
bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}
}  // namespace

bool TakeResize() { return Take(gResize); }
bool TakeSuspend() { return Take(gSuspend); }
bool TakeContinue() { return Take(gContinue); }

void StopSelf() {
  struct sigaction dfl {}, old {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  // With OnNote still in place the raised signal would only be noted and the process would not
  // stop; the old action returns once it continues.
  sigaction(SIGTSTP, &dfl, &old);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigaction(SIGTSTP, &old, nullptr);
}

}  // namespace tav::termsig
