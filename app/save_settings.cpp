// The save sequence without the screen: the same checks, count, file and
// date stamp as Alt-X, with its messages on standard output and standard
// error instead of the status row and the closing screens.
#include "app/save_settings.h"

#include <cstdio>
#include <new>
#include <string>

#include "app/dump.h"
#include "app/program.h"
#include "app/quit.h"
#include "app/save_and_quit.h"
#include "config/config_file.h"
#include "count/count_taglines.h"
#include "dos/dos_errors.h"
#include "dos/dos_files.h"
#include "form/choices.h"
#include "form/form_state.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "terminal/terminal_signals.h"

namespace tav {
namespace {

// As on the form: a write beyond the file size limit or into a closed pipe
// fails with an error that the save reports; a signal that ends the program
// removes the temporary file first. The actions found come back at the end.
class SaveSignals {
 public:
  SaveSignals() { termsig::InstallWithoutTerminal(); }
  ~SaveSignals() { termsig::Uninstall(); }
  SaveSignals(const SaveSignals&) = delete;
  SaveSignals& operator=(const SaveSignals&) = delete;
};

// The save of the form's values: 0 saved, 2 without a signature directory;
// a failure throws DosError.
int Save(const char* name) {
  FormState& f = Form();
  if (f.signatureDir.empty()) {
    std::fprintf(stderr,
                 "%s: --set: no signature directory, which the save needs; give signature-directory=DIR\n",
                 name);
    return 2;
  }
  f.taglineCount = 0;
  if (f.styleChoice != style::kNone) {
    if (f.taglineFileMissing == 1) {
      CheckFileAbsent(TaglineFilePath(f));  // not found only when it is not there
      std::fprintf(stderr, "%s: WARNING: The tagline file you specified was not found: %s; the count is 0.\n",
                   name, Cp437ToLocale(TaglineFilePath(f)).c_str());
    } else {
      f.taglineCount = CountTaglines(TaglineFilePath(f), [](std::uint64_t) {});
    }
  }
  const OwnedFd saved = WriteConfigFile();
  StampConfigFile(saved.fd);
  std::printf("%s\n", kSavedMessage);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    std::fprintf(stderr, "%s: standard output: write error (the configuration is saved)\n", name);
  return 0;
}

int NotSaved(int number) {
  const char* reason = ErrorReason(number);
  const std::string text = reason != nullptr ? reason : "DOS error " + std::to_string(number) + ".";
  std::fprintf(stderr, "Configuration not saved - %s\n", text.c_str());
  return kFailedStatus;
}

}  // namespace

int SaveSettings(const char* name, const std::vector<Setting>& settings, bool colorScreen) {
  SaveSignals signals;
  HeadlessBackend backend(colorScreen, 0);
  Console console(backend);
  ConsoleScope scope(console);
  backend.Attach(console);
  try {
    StartForm();
    for (const Setting& s : settings) ApplySetting(s);
    return Save(name);
  } catch (const DosError& e) {
    return NotSaved(e.number() > 0 ? e.number() : doserr::kOther);
  } catch (const std::bad_alloc&) {
    return NotSaved(doserr::kOutOfMemory);
  } catch (const InputExhausted&) {
    // A routine asked for a key, which nobody can give here.
    std::fprintf(stderr, "Configuration not saved - a field asked for input.\n");
    return kFailedStatus;
  }
}

}  // namespace tav
