// The save sequence that Alt-X runs.
#pragma once

namespace tav {

// Checks the signature directory, counts the taglines, writes TAV.CFG with its
// old date, shows the closing screen and ends the program. Returns only when
// the signature directory is empty.
void SaveAndQuit();

}  // namespace tav
