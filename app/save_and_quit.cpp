// SaveAndQuit: the save sequence of Alt-X with its messages on the status
// row, the count of the taglines and the closing screen.
#include "app/save_and_quit.h"

#include <ctime>
#include <string>

#include "app/exit_screen.h"
#include "config/config_file.h"
#include "count/count_taglines.h"
#include "dos/dos_files.h"
#include "fields/fields.h"
#include "form/choices.h"
#include "form/form_rows.h"
#include "form/form_state.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/machine.h"

namespace tav {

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

namespace {

constexpr int kCountCol = 47;

void ShowClosingScreen() {
  BeginExitScreen();
  Console& con = Con();
  con.Print("Your configuration has been saved.", true);
  con.Print("", true);
}

}  // namespace

void CountTaglinesOnStatusRow() {
  FormState& f = Form();
  Console& con = Con();
  const std::uint64_t before = f.taglineCount;
  std::uint64_t shown = before;
  const std::uint64_t counted = CountTaglines(TaglineFilePath(f), [&](std::uint64_t soFar) {
    f.taglineCount = before + soFar;
    // The count in number form after "Counting taglines...", redrawn when it
    // has grown; printing is a dispatch point, and a block without a new
    // tagline still passes one.
    if (f.taglineCount != shown) {
      shown = f.taglineCount;
      con.Locate(kStatusRow, kCountCol);
      con.Print(" " + std::to_string(shown) + " ", true);
    } else {
      con.Dispatch();
    }
  });
  f.taglineCount = before + counted;
}

void SaveAndQuit() {
  FormState& f = Form();
  Console& con = Con();
  con.Locate(kStatusRow, 2);
  SetRoleColor(ColorRole::kStatusRefusal);
  if (f.signatureDir.empty()) {
    con.Beep();
    con.Print("         You must specify the Signature directory!  Press a key...", true);
    con.WaitKey();
    con.Locate(kStatusRow);
    ClearToEol();
    return;
  }

  // A save that starts while another one counts (an Alt-X trapped during the
  // count of a save that came through the keyboard poll) counts afresh.
  f.taglineCount = 0;
  if (f.styleChoice != style::kNone) {
    con.Locate(kStatusRow);
    if (f.taglineFileMissing == 1) {
      // Not found means not there: a file that fails to open for another
      // reason (no free handle, say) ends the save with that reason.
      CheckFileAbsent(TaglineFilePath(f));
      con.Beep();
      SetRoleColor(ColorRole::kWarningWord);
      con.Print("    WARNING: ", false);
      SetRoleColor(ColorRole::kWarningText);
      con.Print("The tagline file you specified was not found.  Press a key...", true);
      con.WaitKey();
      con.Locate(kStatusRow);
      ClearToEol();
    } else {
      con.Locate(kStatusRow, 27);
      SetRoleColor(ColorRole::kStatusProgress);
      con.Print("Counting taglines...", true);
      CountTaglinesOnStatusRow();
    }
  }
  con.Locate(kStatusRow);
  ClearToEol();

  SetRoleColor(ColorRole::kStatusProgress);
  con.Locate(kStatusRow, 30);
  con.Print("Saving configuration...", true);
  const OwnedFd saved = WriteConfigFile();
  // TAV.CFG is in place: the screen says so even if a signal ends the program now.
  con.backend().HoldEndSignals();
  StampConfigFile(saved.fd);
  ShowClosingScreen();
  EndProgram(0);
}

}  // namespace tav
