// Setting the colour pair of a role in the active scheme.
#include "fields/fields.h"
#include "form/form_state.h"
#include "platform/console.h"

namespace tav {

void SetRoleColor(ColorRole role) {
  const ColorPair p = ColorOf(role, Form().colorScreen != 0);
  if (!p.sets()) return;
  if (p.bg == kNoColor) {
    Con().SetColor(p.fg);
  } else {
    Con().SetColor(p.fg, p.bg);
  }
}

}  // namespace tav
