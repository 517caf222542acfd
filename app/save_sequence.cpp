// The save sequence that the form's Alt-X and --set share.
#include "app/save_sequence.h"

#include <ctime>
#include <string_view>

#include "app/read_config_file.h"
#include "config/config_file.h"
#include "config/config_read.h"
#include "count/count_taglines.h"
#include "dos/dos_files.h"
#include "dos/dos_paths.h"
#include "files/replace_file.h"
#include "form/choices.h"
#include "form/form_state.h"
#include "platform/blocking.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/machine.h"

namespace tav {

OwnedFd WriteConfigFile() {
  BeforeBlockingCall();  // what says the file is being saved is on show while it is written
  // A copy a killed save left is known by its bytes: a TAV.CFG.
  const OwnContent own{[](std::string_view bytes) { return ReadConfigBytes(bytes).ok(); }, kMaxConfigSize};
  return ReplaceFile(DosToHostPathForWriting(kConfigFileName), ConfigFileContent(Form()), own);
}

void StampConfigFile(int fd) {
  const FormState& f = Form();
  if (f.configMonth == -1) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return;
  Int16 month = f.configMonth;
  const Int16 hour = static_cast<Int16>(local.tm_hour);
  const Int16 minute = static_cast<Int16>(local.tm_min);
  const Int16 second = 0;
  try {
    SetFileDateTimeOf(fd, month, f.configDay, f.configYear, hour, minute, second);
  } catch (const DosError&) {
  }
}

void CountChosenTaglines(SaveReport& report) {
  FormState& f = Form();
  const std::uint64_t before = f.taglineCount;
  const std::uint64_t counted = CountTaglines(TaglineFilePath(f), [&](std::uint64_t soFar) {
    f.taglineCount = before + soFar;
    report.Counted(f.taglineCount);
  });
  f.taglineCount = before + counted;
}

bool RunSaveSequence(SaveReport& report) {
  FormState& f = Form();
  report.Begin();
  if (f.signatureDir.empty()) {
    report.NoSignatureDirectory();
    return false;
  }

  // A save that starts while another one counts (an Alt-X trapped during the
  // count of a save that came through the keyboard poll) counts afresh.
  f.taglineCount = 0;
  if (!TaglineFileHidden(f)) {
    if (f.taglineFileMissing == 1) {
      // Not found means not there: a file that fails to open for another
      // reason (no free handle, say) ends the save with that reason.
      CheckFileAbsent(TaglineFilePath(f));
      report.TaglineFileMissing(TaglineFilePath(f));
    } else {
      report.CountingTaglines();
      CountChosenTaglines(report);
    }
  }

  report.Saving();
  const OwnedFd saved = WriteConfigFile();
  // TAV.CFG is in place: the date and the report that it is saved come
  // before a signal that came meanwhile ends the program.
  Con().backend().HoldEndSignals();
  StampConfigFile(saved.fd);
  report.Saved();
  return true;
}

}  // namespace tav
