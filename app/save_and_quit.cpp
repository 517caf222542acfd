// SaveAndQuit: the save sequence of Alt-X with its messages on the status
// row, the running count of the taglines and the closing screen.
#include "app/save_and_quit.h"

#include <string>

#include "app/exit_screen.h"
#include "app/save_sequence.h"
#include "fields/fields.h"
#include "form/form_rows.h"
#include "form/form_state.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/machine.h"

namespace tav {
namespace {

constexpr int kCountCol = 47;

// The save's messages on the status row, and the closing screen.
class ScreenReport : public SaveReport {
 public:
  void Begin() override {
    Con().Locate(kStatusRow, 2);
    SetRoleColor(ColorRole::kStatusRefusal);
  }
  void NoSignatureDirectory() override {
    Console& con = Con();
    con.Beep();
    con.Print("         You must specify the Signature directory!  Press a key...", true);
    con.WaitKey();
    con.Locate(kStatusRow);
    ClearToEol();
  }
  void TaglineFileMissing(const std::string&) override {
    Console& con = Con();
    con.Locate(kStatusRow);
    con.Beep();
    SetRoleColor(ColorRole::kWarningWord);
    con.Print("    WARNING: ", false);
    SetRoleColor(ColorRole::kWarningText);
    con.Print("The tagline file you specified was not found.  Press a key...", true);
    con.WaitKey();
    con.Locate(kStatusRow);
    ClearToEol();
  }
  void CountingTaglines() override {
    Console& con = Con();
    con.Locate(kStatusRow, 27);
    SetRoleColor(ColorRole::kStatusProgress);
    con.Print("Counting taglines...", true);
  }
  void Counted(std::uint64_t count) override {
    // The count in number form after "Counting taglines...", redrawn when it
    // has grown; printing is a dispatch point, and a block without a new
    // tagline still passes one.
    Console& con = Con();
    if (count == shown_) {
      con.Dispatch();
      return;
    }
    shown_ = count;
    con.Locate(kStatusRow, kCountCol);
    con.Print(" " + std::to_string(shown_) + " ", true);
  }
  void Saving() override {
    Console& con = Con();
    con.Locate(kStatusRow);
    ClearToEol();
    SetRoleColor(ColorRole::kStatusProgress);
    con.Locate(kStatusRow, 30);
    con.Print("Saving configuration...", true);
  }
  void Saved() override {
    BeginExitScreen();
    Console& con = Con();
    con.Print(kSavedMessage, true);
    con.Print("", true);
  }

  // The count on show (the count before this one's first block).
  std::uint64_t shown_ = 0;
};

}  // namespace

void CountTaglinesOnStatusRow() {
  ScreenReport report;
  report.shown_ = Form().taglineCount;
  CountChosenTaglines(report);
}

void SaveAndQuit() {
  ScreenReport report;
  if (RunSaveSequence(report)) EndProgram(0);
}

}  // namespace tav
