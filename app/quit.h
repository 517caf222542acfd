// The way out without saving: the not-saved screen with its reason.
#pragma once

namespace tav {

// Replaces the form by the report that the configuration was not saved and
// why (the console's error number; 0 means the user left), then ends the
// program: status 0 when the user left, kFailedStatus after a failure.
[[noreturn]] void QuitWithoutSaving();

// The exit status of a run that ended on a failure.
inline constexpr int kFailedStatus = 1;

// Prints the reason text of the console's error number with a line end, or
// nothing for a number without a text.
void PrintErrorReason();

// The reason text of DOS error `number` ("disk full."); null for a number
// without one.
const char* ErrorReason(int number);

}  // namespace tav
