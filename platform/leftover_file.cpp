// The named temporary file that a dying program removes: a name in static
// storage with the directory it is in, published by a flag that a signal
// handler reads.
#include "platform/leftover_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tav {
namespace {

char gName[4096];
volatile int gDirFd = AT_FDCWD;
volatile sig_atomic_t gNoted = 0;
dev_t gDev = 0;
ino_t gIno = 0;
volatile sig_atomic_t gHasId = 0;

}  // namespace

void NoteLeftoverFile(int dirFd, const char* name) {
  gNoted = 0;
  gHasId = 0;
  const std::size_t n = std::strlen(name);
  if (n >= sizeof gName) return;
  std::memcpy(gName, name, n + 1);
  gDirFd = dirFd;
  gNoted = 1;
}

void NoteLeftoverFile(const char* path) { NoteLeftoverFile(AT_FDCWD, path); }

void NoteLeftoverFileIs(dev_t dev, ino_t ino) {
  gHasId = 0;
  gDev = dev;
  gIno = ino;
  gHasId = 1;
}

void ForgetLeftoverFile() { gNoted = 0; }

void RemoveLeftoverFile() {
  if (gNoted == 0) return;
  gNoted = 0;
  if (gHasId != 0) {
    struct stat st;
    if (::fstatat(gDirFd, gName, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != gDev || st.st_ino != gIno)
      return;
  }
  (void)::unlinkat(gDirFd, gName, 0);
}

}  // namespace tav
