// The running program's one FormState.
#include "form/form_state.h"

namespace tav {
namespace {
FormState gForm;
}

FormState& Form() { return gForm; }
void ResetForm() { gForm = FormState{}; }

}  // namespace tav
