// The whole program on the current console: start-up, the form, the main loop
// and the ways out. Returns the exit status.
#pragma once

namespace tav {

// Start-up and the form drawn with its start values (or, after
// StartFromConfig, the loaded ones): where the main loop begins. A failure
// throws DosError.
void StartForm();

// Runs the program on the installed console (see Con()). Ends by throwing
// ProgramEnd or, when the error trap is not yet armed, a DosError.
void RunProgram();

// RunProgram with the ways out caught: the exit status.
int RunProgramToEnd();

}  // namespace tav
