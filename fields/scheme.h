// The colours of the field rows in the active scheme, and small helpers that
// the field routines share. Private to fields/.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_files.h"
#include "fields/fields.h"
#include "form/choices.h"
#include "form/form_state.h"
#include "platform/console.h"
#include "platform/machine.h"

namespace tav::fields {

// Labels not focused, option rows, prompts.
inline void SetFormTextColor() { SetRoleColor(ColorRole::kFormText); }
// The focused label and the chosen option.
inline void SetHighlightColor() { SetRoleColor(ColorRole::kHighlight); }
// A chosen tagline file that was not found.
inline void SetMissingColor() { SetRoleColor(ColorRole::kMissing); }
// The window of a text entry while the user types.
inline void SetEditColor() { SetRoleColor(ColorRole::kEntry); }

// Every mouse call is skipped when there is no mouse.
inline void HidePointer() {
  if (Form().mouseButtons != 0) MouseHide();
}

// Maps a value that a step (or several steps) moved outside 1..count back
// into the range, wrapping around: 0 is the last option, count + 1 the first.
inline int Wrapped(int value, int count) { return ((value - 1) % count + count) % count + 1; }

// Whether the tagline file `name` (a file name) exists in the signature
// directory.
inline bool InSignatureDir(const std::string& name) {
  Int16 found = 0;
  FileExists(tav::InSignatureDir(Form(), name) + std::string(1, '\0'), found);
  return found != 0;
}

}  // namespace tav::fields
