// QuitWithoutSaving: the report that the configuration was not saved, and why.
#include "app/quit.h"

#include "fields/form_state.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/errors.h"
#include "platform/machine.h"

namespace tav {
namespace {

constexpr int kFirstKey = 11;
constexpr int kLastKey = 19;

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

void PrintErrorReason() {
  const int number = Con().errorNumber();
  for (const Reason& r : kReasons) {
    if (r.number == number) {
      Con().Print(r.text, true);
      return;
    }
  }
}

void QuitWithoutSaving() {
  Console& con = Con();
  // Nothing may run on top of the report: a focus key would paint labels
  // over it, and an Alt-X that was pending when a failure struck would save
  // after all. Every print below is a dispatch point.
  for (int key = kFirstKey; key <= kLastKey; ++key) con.DisableTrap(key);
  con.SetColor(7, 0);
  if (Form().mouseButtons != 0) {
    MouseSetPos(0, 0);
    MouseHide();
  }
  con.ClearScreen();
  con.Print(kProgramTitle, true);
  con.Print(kNoticeLine1, true);
  con.Print(kNoticeLine2, true);
  con.Print("", true);

  con.Print("Configuration ", false);
  con.SetColor(31);  // blinking bright white; the background stays black
  con.Print("not ", false);
  con.SetColor(7);
  con.Print("saved - ", false);

  if (con.errorNumber() > 0) {
    PrintErrorReason();
    con.Print("", true);
  } else {
    con.Print("aborted by user.", true);
    con.Print("", true);
  }
  EndProgram(0);
}

}  // namespace tav
