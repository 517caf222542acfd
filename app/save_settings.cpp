// --set's run of the save sequence: on a console that no terminal shows,
// with its messages on standard output and standard error instead of the
// status row and the closing screens, and the form's rule for a signal.
#include "app/save_settings.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/dump.h"
#include "app/program.h"
#include "app/quit.h"
#include "app/save_sequence.h"
#include "dos/dos_errors.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "terminal/terminal_signals.h"

namespace tav {
namespace {

// As on the form, a signal that would end the program only ends it once the
// save has said how it ended: it waits, held pending, until the run has
// reported. A write beyond the file size limit or into a closed pipe fails
// with an error that the save reports, and a fault of the program's own
// removes the temporary file first (termsig's handlers). The signals and
// their actions come back as they were found.
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    termsig::InstallWithoutTerminal();
    sigemptyset(&held_);
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction action {};
      if (!termsig::IsEndSignal(sig) || ::sigaction(sig, nullptr, &action) != 0 ||
          action.sa_handler == SIG_IGN)
        continue;
      sigaddset(&held_, sig);
    }
    ::sigprocmask(SIG_BLOCK, &held_, &old_);
  }
  ~EndSignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &old_, nullptr);
    termsig::Uninstall();
  }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

  // The first held signal that has come (the lowest number), or 0.
  int Came() const {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return 0;
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&held_, sig) == 1 && sigismember(&pending, sig) == 1) return sig;
    return 0;
  }

  // Ends the program by `sig`, as if no handler had been there.
  void EndBy(int sig) { termsig::TakeDefaultAction(sig); }

 private:
  sigset_t held_;
  sigset_t old_;
};

// The screenless console of --set: at each dispatch point (the form's
// drawing, the count) a signal that came ends the run, as it ends the form;
// right before TAV.CFG is changed the save asks for one and stops without
// the change; once TAV.CFG is in place it waits for the report.
class SetBackend : public HeadlessBackend {
 public:
  SetBackend(bool color, const EndSignalsHeld& signals) : HeadlessBackend(color, 0), signals_(signals) {}
  void AtDispatchPoint(Console& console) override {
    if (!held_)
      if (const int sig = signals_.Came()) throw ProgramEnd{128 + sig, false};
    HeadlessBackend::AtDispatchPoint(console);
  }
  void HoldEndSignals() override {
    held_ = true;
    HeadlessBackend::HoldEndSignals();
  }
  int endSignal() const override { return signals_.Came(); }

 private:
  const EndSignalsHeld& signals_;
  bool held_ = false;
};

// The save's messages on standard output and standard error.
class StreamReport : public SaveReport {
 public:
  explicit StreamReport(const char* name) : name_(name) {}
  void NoSignatureDirectory() override {
    std::fprintf(stderr,
                 "%s: --set: no signature directory, which the save needs; give signature-directory=DIR\n",
                 name_);
  }
  void TaglineFileMissing(const std::string& path) override {
    std::fprintf(stderr, "%s: WARNING: The tagline file you specified was not found: %s; the count is 0.\n",
                 name_, Cp437ToLocale(path).c_str());
  }
  void CountingTaglines() override {}
  // A dispatch point after each block, where a signal ends a long count.
  void Counted(std::uint64_t) override { Con().Dispatch(); }
  void Saving() override {}
  void Saved() override {
    std::printf("%s\n", kSavedMessage);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
      std::fprintf(stderr, "%s: standard output: write error (the configuration is saved)\n", name_);
  }

 private:
  const char* name_;
};

int NotSaved(const std::string& why) {
  std::fprintf(stderr, "Configuration not saved - %s.\n", why.c_str());
  return kFailedStatus;
}

// Why a save failed: the reason text of its DOS error number where there is
// one, with what was being done (which tells a read-only file from a link
// the save refused to follow); else what was being done and the host's word
// for what went wrong.
std::string Cause(const DosError& e) {
  const int number = e.number() > 0 ? e.number() : doserr::kOther;
  if (const char* reason = ErrorReason(number)) {
    std::string cause(reason, std::strlen(reason) - 1);
    if (!e.doing().empty() && e.doing() != DosError(number).doing()) cause += " (" + e.doing() + ")";
    return cause;
  }
  if (e.hostError() == 0) return e.doing() + " (DOS error " + std::to_string(number) + ")";
  // The open of anything but a regular file gives EINVAL (EISDIR for a
  // directory), whose own text says nothing of that.
  const std::string host = e.hostError() == EINVAL ? "not a regular file" : std::strerror(e.hostError());
  return e.doing() + " (" + host + ")";
}

std::string SignalCause(int sig) {
  if (sig == 0) return "stopped";
  const char* abbrev = ::sigabbrev_np(sig);
  const std::string name = abbrev != nullptr ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
  return "stopped by " + name + " (" + ::strsignal(sig) + ")";
}

int RunSave(const char* name, const std::vector<Setting>& settings, bool colorScreen, const FormStart& start,
            EndSignalsHeld& signals) {
  SetBackend backend(colorScreen, signals);
  Console console(backend);
  ConsoleScope scope(console);
  backend.Attach(console);
  try {
    StartForm(start);
    for (const Setting& s : settings) ApplySetting(s);
    StreamReport report(name);
    return RunSaveSequence(report) ? 0 : kUsageStatus;
  } catch (const DosError& e) {
    return NotSaved(Cause(e));
  } catch (const std::bad_alloc&) {
    return NotSaved(Cause(DosError(doserr::kOutOfMemory)));
  } catch (const InputExhausted&) {
    // A routine asked for a key, which nobody can give here.
    return NotSaved("a field asked for input");
  } catch (const QuitRequest&) {
    // A signal came before TAV.CFG was changed: the save stopped without it.
  } catch (const ProgramEnd&) {
    // A signal came while the form was drawn or the taglines counted.
  }
  return NotSaved(SignalCause(signals.Came()));
}

}  // namespace

int SaveSettings(const char* name, const std::vector<Setting>& settings, bool colorScreen,
                 const FormStart& start) {
  EndSignalsHeld signals;
  const int status = RunSave(name, settings, colorScreen, start, signals);
  // Whatever the save's outcome, a signal that came ends the program now that
  // it is reported, and the parent learns so.
  if (const int sig = signals.Came(); sig != 0) {
    signals.EndBy(sig);
    return 128 + sig;
  }
  return status;
}

}  // namespace tav
