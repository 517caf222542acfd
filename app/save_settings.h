// --set: the form's values set from the command line and saved without the
// screen, for scripts.
#pragma once

#include <vector>

#include "app/loaded_form.h"
#include "app/set_values.h"

namespace tav {

// Starts the form from `start` on a console of its own that no terminal
// shows, applies the settings in order and runs the save: the message on
// standard output or standard error, and the exit status (0 saved, 1 not
// saved, 2 no signature directory). `colorScreen` gives the screen code.
int SaveSettings(const char* name, const std::vector<Setting>& settings, bool colorScreen,
                 const FormStart& start);

}  // namespace tav
