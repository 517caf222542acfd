// The program in a terminal: takes the terminal over, runs the program on a
// console presented there, and gives the terminal back on every way out.
#pragma once

#include <chrono>
#include <optional>

#include "app/loaded_form.h"
#include "terminal/terminal_caps.h"

namespace tav {

// The exit status. `name` prefixes messages on standard error; `boxStepPace`
// replaces the terminal's pause between the steps of a growing box;
// `palette` is --colors's; the form starts from `start`.
int RunInTerminal(const char* name, std::optional<std::chrono::milliseconds> boxStepPace = std::nullopt,
                  Palette palette = Palette::kPc, const FormStart& start = {});

}  // namespace tav
