// Which routine serves each row of the form.
#include "fields/fields.h"

namespace tav {

Routine RoutineOf(FieldRoutine routine) {
  switch (routine) {
    case FieldRoutine::kReader:
      return ReaderField;
    case FieldRoutine::kStyle:
      return StyleField;
    case FieldRoutine::kTearline:
      return TearlineField;
    case FieldRoutine::kMonitor:
      return MonitorField;
    case FieldRoutine::kSignatureDir:
      return SignatureDirEntry;
    case FieldRoutine::kWorkDir:
      return WorkDirEntry;
    case FieldRoutine::kTaglineFile:
      return TaglineFileField;
  }
  return nullptr;
}

Routine TypedRoutineOf(FieldRoutine routine) {
  switch (routine) {
    case FieldRoutine::kSignatureDir:
      return SignatureDirTyped;
    case FieldRoutine::kWorkDir:
      return WorkDirTyped;
    case FieldRoutine::kTaglineFile:
      return OtherFileTyped;
    default:
      return nullptr;
  }
}

Routine RoutineOfRow(int row) {
  const FormRow* r = FormRowAt(row);
  return r != nullptr ? RoutineOf(r->routine) : nullptr;
}

}  // namespace tav
