// The way out without saving: the not-saved screen with its reason.
#pragma once

namespace tav {

// Replaces the form by the report that the configuration was not saved and
// why (the console's error number; 0 means the user left), then ends the
// program with status 0.
[[noreturn]] void QuitWithoutSaving();

// Prints the reason text of the console's error number with a line end, or
// nothing for a number without a text.
void PrintErrorReason();

}  // namespace tav
