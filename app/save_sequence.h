// The one save sequence of Alt-X and --set: the check of the signature
// directory, the count of the taglines, the writing of TAV.CFG and its date
// stamp. How it tells what it does is the caller's: the status row and the
// closing screen on the form, standard output and standard error for --set.
#pragma once

#include <cstdint>
#include <string>

#include "dos/regular_file.h"

namespace tav {

// What both reports say once the configuration is saved: the closing
// screen's line, and the line on standard output of --set.
inline constexpr const char* kSavedMessage = "Your configuration has been saved.";

// The messages of a save, in the order the sequence gives them.
class SaveReport {
 public:
  virtual ~SaveReport() = default;
  // The save begins (the form puts the cursor on the status row).
  virtual void Begin() {}
  // There is no signature directory: nothing is written, the save returns.
  virtual void NoSignatureDirectory() = 0;
  // The chosen tagline file was not found (and is not there): the save goes
  // on with a count of 0. `path` is its DOS name.
  virtual void TaglineFileMissing(const std::string& path) = 0;
  // The count of the chosen tagline file begins, then grows after every
  // block read (`count` so far); each call is a dispatch point.
  virtual void CountingTaglines() = 0;
  virtual void Counted(std::uint64_t count) = 0;
  // The count is done (or was skipped): TAV.CFG is written next.
  virtual void Saving() = 0;
  // TAV.CFG is in place with its date: the configuration is saved.
  virtual void Saved() = 0;
};

// Runs the sequence on Form(): false (after NoSignatureDirectory) when
// there is no signature directory, true once TAV.CFG is saved (after
// Saved). A failure throws DosError and a signal that ends the program
// before TAV.CFG is changed throws QuitRequest; either way TAV.CFG is as it
// was. Once TAV.CFG is in place a signal that ends the program waits until
// the date stamp and Saved are done.
bool RunSaveSequence(SaveReport& report);

// Adds the taglines of the chosen tagline file to Form().taglineCount,
// telling `report` the running count.
void CountChosenTaglines(SaveReport& report);

// Writes ConfigFileContent(Form()) as "TAV.CFG" in the current directory (an
// existing file of that name in any letter case is the one replaced). The old
// file stays as it was until the new one is complete on disk; a failure throws
// DosError and leaves the old file untouched. Returns the file that now holds
// the bytes, for the date stamp.
OwnedFd WriteConfigFile();

// Gives the new TAV.CFG, the file that was saved and is open as `fd`
// (whatever the name stands for by now), the date it had at start-up with
// the current hour and minute, second 0. The configuration is saved by now:
// a stamp that cannot be set is no reason to report a failure.
void StampConfigFile(int fd);

}  // namespace tav
