// The one watcher of the save's steps.
#include "files/save_steps.h"

namespace tav {
namespace {

SaveStepWatcher gWatcher = nullptr;

}  // namespace

SaveStepWatcher WatchSaveSteps(SaveStepWatcher watcher) {
  const SaveStepWatcher before = gWatcher;
  gWatcher = watcher;
  return before;
}

void PassSaveStep(SaveStep step) {
  if (gWatcher != nullptr) gWatcher(step);
}

}  // namespace tav
