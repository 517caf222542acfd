// Holding the key traps while a field routine runs.
#include "fields/trap_hold.h"

#include "form/traps.h"
#include "platform/console.h"

namespace tav::fields {
namespace {

constexpr int kFirstTrap = trap::kFirst;
constexpr int kLastTrap = trap::kLast;

int gDepth = 0;
// Which traps were enabled when the outermost hold began.
std::array<bool, kLastTrap + 1> gEnabled{};

}  // namespace

TrapHold::TrapHold() {
  if (gDepth++ > 0) return;
  Console& con = Con();
  for (int k = kFirstTrap; k <= kLastTrap; ++k) {
    gEnabled[k] = con.TrapEnabled(k);
    con.DisableTrap(k);
  }
}

TrapHold::~TrapHold() {
  if (--gDepth > 0) return;
  Console& con = Con();
  for (int k = kFirstTrap; k <= kLastTrap; ++k)
    if (gEnabled[k]) con.EnableTrap(k);
}

bool TrapHold::Active() { return gDepth > 0; }

void TrapHold::EnableAllOnRelease() {
  for (int k = kFirstTrap; k <= kLastTrap; ++k) gEnabled[k] = true;
}

}  // namespace tav::fields
