// Starting the form from a TAV.CFG (--load) instead of the start values.
#pragma once

#include <optional>

#include "form/form_state.h"

namespace tav {

// What a run of the form starts from: its start values, or with --load the
// values of TAV.CFG as ReadConfigBytes gives them.
struct FormStart {
  bool load = false;                // --load
  std::optional<FormState> loaded;  // none when there was no TAV.CFG to load
};

// After DrawForm: shows the loaded values on the form, each through its
// field's routine, or the note that there was nothing to load (the form
// keeps its start values and says so on row 8 until the first key). A field
// that TAV.CFG does not hold stays on the option it starts on. Without
// --load nothing happens.
void ShowLoadedValues(const FormStart& start);

// The note on row 8 when --load found no TAV.CFG.
inline constexpr const char* kNothingLoadedNote = "No TAV.CFG to load here: the form shows the start values.";

}  // namespace tav
