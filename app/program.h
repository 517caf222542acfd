// The whole program on the current console: start-up, the form, the main loop
// and the ways out. Returns the exit status.
#pragma once

#include "app/loaded_form.h"

namespace tav {

// Start-up and the form drawn with its start values, then the loaded ones
// shown over them when `start` has some: where the main loop begins. A
// failure throws DosError.
void StartForm(const FormStart& start);

// Runs the program on the installed console (see Con()). Ends by throwing
// ProgramEnd or, when the error trap is not yet armed, a DosError.
void RunProgram(const FormStart& start = {});

// RunProgram with the ways out caught: the exit status.
int RunProgramToEnd(const FormStart& start = {});

}  // namespace tav
