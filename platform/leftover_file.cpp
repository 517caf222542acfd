// The named temporary file that a dying program removes: a path in static
// storage, published by a flag that a signal handler reads.
#include "platform/leftover_file.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace tav {
namespace {

char gPath[4096];
volatile sig_atomic_t gNoted = 0;

}  // namespace

void NoteLeftoverFile(const char* path) {
  gNoted = 0;
  const std::size_t n = std::strlen(path);
  if (n >= sizeof gPath) return;
  std::memcpy(gPath, path, n + 1);
  gNoted = 1;
}

void ForgetLeftoverFile() { gNoted = 0; }

void RemoveLeftoverFile() {
  if (gNoted == 0) return;
  gNoted = 0;
  (void)::unlink(gPath);
}

}  // namespace tav
