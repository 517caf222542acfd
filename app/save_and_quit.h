// The save sequence that Alt-X runs, reported on the screen.
#pragma once

namespace tav {

// Counts the taglines of the chosen tagline file into Form().taglineCount
// with the running count on the status row from column 47. A dispatch point
// once per block read.
void CountTaglinesOnStatusRow();

// Checks the signature directory, counts the taglines, writes TAV.CFG with its
// old date, shows the closing screen and ends the program. Returns only when
// the signature directory is empty.
void SaveAndQuit();

}  // namespace tav
