// QuitWithoutSaving: the report that the configuration was not saved, and why.
#include "app/quit.h"

#include "app/exit_screen.h"
#include "dos/dos_errors.h"
#include "fields/fields.h"
#include "platform/console.h"
#include "platform/errors.h"

namespace tav {
namespace {

struct Reason {
  int number;
  const char* text;
};
constexpr Reason kReasons[] = {
    {doserr::kOutOfMemory, "out of memory."},
    {doserr::kDeviceIo, "device I/O error."},
    {doserr::kDiskFull, "disk full."},
    {doserr::kTooManyFiles, "too many files in the root directory."},
    {doserr::kPermission, "disk is write protected."},
    {doserr::kNotReady, "disk is not ready."},
    {doserr::kMediaError, "disk media error."},
};

}  // namespace

const char* ErrorReason(int number) {
  for (const Reason& r : kReasons)
    if (r.number == number) return r.text;
  return nullptr;
}

void PrintErrorReason() {
  if (const char* text = ErrorReason(Con().errorNumber())) Con().Print(text, true);
}

void QuitWithoutSaving() {
  Console& con = Con();
  BeginExitScreen();

  con.Print("Configuration ", false);
  SetRoleColor(ColorRole::kNotWord);  // blinking; the background stays
  con.Print("not ", false);
  SetRoleColor(ColorRole::kExitScreen);
  con.Print("saved - ", false);

  // The user's own choice to leave is no failure; a run-time failure is, and
  // a script that runs the program must be able to tell it from a save.
  if (con.errorNumber() > 0) {
    PrintErrorReason();
    con.Print("", true);
    EndProgram(kFailedStatus);
  }
  con.Print("aborted by user.", true);
  con.Print("", true);
  EndProgram(0);
}

}  // namespace tav
