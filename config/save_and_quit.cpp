#include "config/save.h"

#include "fields/form_state.h"

namespace tav {

// Until saving exists, Alt-X does nothing.
void SaveAndQuit() {}

}  // namespace tav
