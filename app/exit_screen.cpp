// The title and notice that both exit screens begin with.
#include "app/exit_screen.h"

#include "fields/fields.h"
#include "form/form_state.h"
#include "form/traps.h"
#include "platform/console.h"
#include "platform/machine.h"

namespace tav {

void BeginExitScreen() {
  Console& con = Con();
  con.SetEnding();
  for (int key = trap::kFirst; key <= trap::kLast; ++key) con.DisableTrap(key);
  SetRoleColor(ColorRole::kExitScreen);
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
