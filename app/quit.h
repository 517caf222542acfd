// The way out without saving: the not-saved screen with its reason.
#pragma once

namespace tav {

// Replaces the form by the report that the configuration was not saved and
// why (the console's error number; 0 means the user left), then ends the
// program: status 0 when the user left, kFailedStatus after a failure.
[[noreturn]] void QuitWithoutSaving();

// The exit status of a run that ended on a failure.
inline constexpr int kFailedStatus = 1;
// The exit status of a command line that cannot be used: an unknown option,
// a missing or an unexpected argument, a --set with a bad name or value or
// without a signature directory.
inline constexpr int kUsageStatus = 2;

// Prints the reason text of the console's error number with a line end, or
// nothing for a number without a text.
void PrintErrorReason();

// The reason text of DOS error `number` ("disk full."); null for a number
// without one.
const char* ErrorReason(int number);

}  // namespace tav
