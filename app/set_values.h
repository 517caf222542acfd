// --set NAME=VALUE: the form's fields set from the command line, each by its
// name in the table of the form's fields, and applied as the form's own
// routines apply a change.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "form/form_rows.h"

namespace tav {

struct Setting {
  const FormRow* field = nullptr;
  std::string value;  // CP437 text, as the form holds typed text
  int choice = 0;     // a choice field's option (1..N); 0 for a text
};

// Reads "NAME=VALUE" (the value in the locale's encoding), NAME one of
// `fields`. False with `problem` set to one line naming what is wrong and
// what is valid; a field that TAV.CFG does not hold is refused, as the save
// would drop its value.
bool ParseSetting(const std::string& text, Setting& setting, std::string& problem,
                  std::span<const FormRow> fields = FormRows());

// Sets the field on the running form and runs what its routines run after
// such a change: the reader brings its own tagline file, the style None
// hides the tagline file, a directory loses its trailing backslashes and
// the tagline file is looked for again.
void ApplySetting(const Setting& setting);

// The names and their values, for --help: one line per field.
std::string SettingNamesHelp();

}  // namespace tav
