// The save sequence that Alt-X runs.
#pragma once

namespace tav {

// Counts the taglines of the chosen tagline file into Form().taglineCount
// with the running count on the status row from column 47. A dispatch point
// once per block read.
void CountTaglinesOnStatusRow();

// Gives the new TAV.CFG, the file that was saved and is open as `fd`
// (whatever the name stands for by now), the date it had at start-up with
// the current hour and minute, second 0. The configuration is saved by now:
// a stamp that cannot be set is no reason to report a failure.
void StampConfigFile(int fd);

// Checks the signature directory, counts the taglines, writes TAV.CFG with its
// old date, shows the closing screen and ends the program. Returns only when
// the signature directory is empty.
void SaveAndQuit();

}  // namespace tav
