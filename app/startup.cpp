// Start-up: the error trap, the mouse, the cleared screen, the key traps, the
// date of TAV.CFG and the colour test, then the form and the main loop.
#include <cstdint>
#include <new>
#include <string>

#include "app/draw_form.h"
#include "app/loaded_form.h"
#include "app/main_loop.h"
#include "app/program.h"
#include "app/quit.h"
#include "app/save_and_quit.h"
#include "dos/dos_errors.h"
#include "dos/dos_files.h"
#include "fields/fields.h"
#include "form/choices.h"
#include "form/colors.h"
#include "form/form_state.h"
#include "form/traps.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace tav {
namespace {

// The cursor keys are the console's own keys; the others are defined here.
struct UserKey {
  int key;
  std::uint8_t shiftFlags;
  std::uint8_t scanCode;
};
constexpr UserKey kUserKeys[] = {
    {trap::kEnd, shift::kNone, scan::kEnd},   {trap::kHome, shift::kNone, scan::kHome},
    {trap::kPgUp, shift::kNone, scan::kPgUp}, {trap::kPgDn, shift::kNone, scan::kPgDn},
    {trap::kAltX, shift::kAlt, scan::kAltX},
};

struct Binding {
  int key;
  void (*routine)();
};
constexpr Binding kBindings[] = {
    {trap::kUp, FocusUp},     {trap::kLeft, StepLeft}, {trap::kRight, StepRight},
    {trap::kDown, FocusDown}, {trap::kEnd, FocusEnd},  {trap::kHome, FocusHome},
    {trap::kPgUp, FocusHome}, {trap::kPgDn, FocusEnd}, {trap::kAltX, SaveAndQuit},
};

// The bottom right corner of the driver's 640x200 text screen: row 25, column 80.
constexpr Int16 kParkX = 639;
constexpr Int16 kParkY = 199;

// Everything between the error trap and the form.
void StartUp() {
  FormState& f = Form();
  Console& con = Con();

  f.readerTaglineFile = reader::TaglineFile(reader::kSlmr);

  MouseReset(f.mouseButtons);
  if (f.mouseButtons != 0) MouseSetPos(kParkX, kParkY);

  // The screen cleared in black: the monochrome scheme's ground (the
  // scheme is not known yet).
  const ColorPair cleared = ColorOf(ColorRole::kGround, false);
  con.SetColor(cleared.fg, cleared.bg);
  con.ClearScreen();

  for (const UserKey& k : kUserKeys) con.DefineUserKey(k.key, k.shiftFlags, k.scanCode);
  for (int key = trap::kFirst; key <= trap::kLast; ++key) con.EnableTrap(key);
  for (const Binding& b : kBindings) con.BindTrap(b.key, b.routine);

  // Only the date is read; the save gives the rewritten file that date.
  std::string configName = kConfigFileName;
  configName.push_back('\0');
  GetFileDate(configName, f.configMonth, f.configDay, f.configYear);

  Int16 color = 0;
  IsColorAdapter(color);
  f.colorScreen = color != 0 ? 1 : 0;
}

// The error trap: whatever was running is abandoned and the not-saved
// screen reports the reason.
[[noreturn]] void ErrorTrap(int number) {
  // A failure must never read as the user's own choice to leave, which is
  // what error number 0 means on that screen.
  Con().SetErrorNumber(number > 0 ? number : doserr::kOther);
  QuitWithoutSaving();
}

}  // namespace

void StartForm(const FormStart& start) {
  // Every run starts from the built-in start values; with --load the values
  // read from TAV.CFG are then shown over them.
  ResetForm();
  StartUp();
  DrawForm();
  ShowLoadedValues(start);
}

void RunProgram(const FormStart& start) {
  try {
    StartForm(start);
    MainLoop();
  } catch (const QuitRequest&) {
    QuitWithoutSaving();
  } catch (const DosError& e) {
    ErrorTrap(e.number());
  } catch (const std::bad_alloc&) {
    ErrorTrap(doserr::kOutOfMemory);
  }
}

int RunProgramToEnd(const FormStart& start) {
  try {
    RunProgram(start);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace tav
