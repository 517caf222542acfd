// Which routines serve each row of the form.
#include "fields/fields.h"

namespace tav {
namespace {

// Each field's routine, and the one that takes its text as typed.
struct FieldRoutines {
  FieldRoutine field;
  Routine routine;
  Routine typed = nullptr;  // null for a field without a text
};
constexpr FieldRoutines kFieldRoutines[] = {
    {FieldRoutine::kReader, ReaderField},
    {FieldRoutine::kStyle, StyleField},
    {FieldRoutine::kTearline, TearlineField},
    {FieldRoutine::kMonitor, MonitorField},
    {FieldRoutine::kSignatureDir, SignatureDirEntry, SignatureDirTyped},
    {FieldRoutine::kWorkDir, WorkDirEntry, WorkDirTyped},
    {FieldRoutine::kTaglineFile, TaglineFileField, OtherFileTyped},
};

constexpr const FieldRoutines* Find(FieldRoutine field) {
  for (const FieldRoutines& r : kFieldRoutines)
    if (r.field == field) return &r;
  return nullptr;
}

// Every row of the form has its routines here.
constexpr bool EveryRowServed() {
  for (const FormRow& row : FormRows())
    if (Find(row.routine) == nullptr) return false;
  return true;
}
static_assert(EveryRowServed(), "a field of the form has no routines");

}  // namespace

Routine RoutineOf(FieldRoutine routine) {
  const FieldRoutines* r = Find(routine);
  return r != nullptr ? r->routine : nullptr;
}

Routine TypedRoutineOf(FieldRoutine routine) {
  const FieldRoutines* r = Find(routine);
  return r != nullptr ? r->typed : nullptr;
}

Routine RoutineOfRow(int row) {
  const FormRow* r = FormRowAt(row);
  // EnterFocusedField relies on this null to drop a pending step request when no field has the
  // focus.
  return r != nullptr ? RoutineOf(r->routine) : nullptr;
}

}  // namespace tav
