// The steps of replacing a file, named so that a test can act between them
// (swap a name, send a signal) at exactly that point instead of racing the
// program. Without a watcher set, passing a step costs a load and a compare.
#pragma once

namespace tav {

enum class SaveStep {
  kOpened,     // the old file is open and checked
  kWritten,    // the new file holds the new bytes
  kFlushed,    // ... and they are on the disk
  kNamed,      // the new file has its temporary name
  kExchanged,  // one exchange of the new file with the name has been made
  kPlaced,     // the file is in its place: the replacement is done
  kRemoving,   // a name found to hold the save's own file is about to go
};

using SaveStepWatcher = void (*)(SaveStep step);

// Sets the watcher (nullptr for none); returns the one before.
SaveStepWatcher WatchSaveSteps(SaveStepWatcher watcher);
// Called by the file routines at each step.
void PassSaveStep(SaveStep step);

}  // namespace tav
