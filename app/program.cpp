#include "app/program.h"

#include "fields/form_state.h"
#include "platform/console.h"
#include "platform/drawbox.h"
#include "platform/errors.h"

namespace tav {

// A placeholder until the form exists: a title box and a line that says how
// to leave.
void RunProgram() {
  ResetForm();
  Console& con = Con();
  con.SetColor(15, 3);
  con.ClearScreen();
  DrawBox(19, 3, 60, 6, "", 1, 1, 15, 1, 0);
  con.SetColor(14, 1);
  con.Locate(3, 35);
  con.Print(kProgramTitle, true);
  con.SetColor(15, 3);
  con.Locate(12, 20);
  con.Print("The form is not built yet. Press ESC to quit.", true);
  for (;;) {
    con.Locate(std::nullopt, std::nullopt, 0);
    if (con.PollKey() == "\x1b") EndProgram(0);
    con.IdleWait();
  }
}

int RunProgramToEnd() {
  try {
    RunProgram();
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace tav
