// What TAV.CFG holds besides the fields' code bytes (which the table of the
// form's fields gives), shared by its writer and its reader: the screen's
// code bytes, the line end and the signature file's name.
#pragma once

#include <string_view>

#include "form/form_rows.h"

namespace tav::cfgcode {

inline constexpr unsigned char kColorScreen = 0xA9;
inline constexpr unsigned char kMonoScreen = 0xAA;

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kSignatureFile = "\\TAV.TXT";

// Lines 2 to 4 hold the texts of the fields: the tagline file's Other name,
// the signature directory and the work directory. A field with another text
// would be lost on the way to the file.
constexpr bool EveryTextHasALine() {
  for (const FormRow& r : FormRows())
    if (r.text != nullptr && r.text != &FormState::otherTaglineFile && r.text != &FormState::signatureDir &&
        r.text != &FormState::workDir)
      return false;
  return true;
}
static_assert(EveryTextHasALine(), "TAV.CFG has no line for this field's text");

// The choice (1..N) of field `r` whose code is `byte`; 0 when none has it.
constexpr int ChoiceOf(const FormRow& r, unsigned char byte) {
  for (std::size_t i = 0; i < r.options.size(); ++i)
    if (r.options[i].code == byte) return static_cast<int>(i + 1);
  return 0;
}

// The code byte of choice `choice` of field `r`; the field routines keep
// every choice within its range, and a value outside it gets the first code
// rather than no byte at all.
constexpr unsigned char CodeOf(const FormRow& r, int choice) {
  const bool inRange = choice >= 1 && choice <= static_cast<int>(r.options.size());
  return r.options[inRange ? static_cast<std::size_t>(choice - 1) : 0].code;
}

}  // namespace tav::cfgcode
