/*
 * Ends the form's display: key traps off, pointer hidden, screen cleared, then the title and
 * notice printed.
 */
#include "fields/exit_screen.h"

#include "fields/form_state.h"
#include "platform/console.h"
#include "platform/machine.h"

namespace tav {

void BeginExitScreen() {
  Console& con = Con();
  con.SetEnding();
  for (int key = 11; key <= 19; ++key) con.DisableTrap(key);
  con.SetColor(7, 0);
  // With mouseButtons at 0, neither mouse call is made.
  if (Form().mouseButtons != 0) {
    MouseSetPos(0, 0);
    MouseHide();
  }
  con.ClearScreen();
  con.Print(kProgramTitle, true);
  con.Print(kNoticeLine1, true);
  con.Print(kNoticeLine2, true);
  con.Print("", true);
}

}  // namespace tav
