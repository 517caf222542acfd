// Starting the form from a TAV.CFG (--load) instead of the start values.
#pragma once

#include <optional>

#include "form/form_state.h"

namespace tav {

// The values the next run of the program starts from: `settings` as
// ReadConfigBytes gives them, or nullopt when there was no TAV.CFG to load
// (the form keeps its start values and says so on row 8 until the first key).
void StartFromConfig(std::optional<FormState> settings);
// Runs start from the start values again (the program without --load).
void StartFromStartValues();

// After DrawForm: shows the loaded values on the form, each through its
// field's routine, or the note that there was nothing to load. Without
// StartFromConfig nothing happens.
void ShowLoadedValues();

// The note on row 8 when --load found no TAV.CFG.
inline constexpr const char* kNothingLoadedNote = "No TAV.CFG to load here: the form shows the start values.";

}  // namespace tav
