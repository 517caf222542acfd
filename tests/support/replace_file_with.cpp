// A seccomp filter that answers EOPNOTSUPP to an openat with O_TMPFILE.
#include "support/replace_file_with.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace tav::test {
namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "the filter knows no other architecture"
#endif

void RefuseUnnamedFiles() {
  // O_TMPFILE is __O_TMPFILE | O_DIRECTORY; the first alone marks it.
  constexpr unsigned kTmpFileBit = O_TMPFILE & ~O_DIRECTORY;
  // Jump operands count the instructions to skip, so adding or removing one means recounting them.
  // A foreign architecture is allowed at once, since its call numbers mean other calls; a call
  // other than openat skips three, to the final allow. args[2] holds openat's flags, and the load
  // takes the low 32 bits on a little-endian machine.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpFileBit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // Without no_new_privs the kernel refuses a filter from an unprivileged process. Neither step
  // can be undone, and child processes inherit both.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
    std::perror("seccomp");
    std::abort();
  }
}

}  // namespace

OwnedFd ReplaceFileWith(const std::string& path, std::string_view bytes, bool unnamedNewFile) {
  // The filter has to be in place before ReplaceFile opens anything.
  if (!unnamedNewFile) RefuseUnnamedFiles();
  return ReplaceFile(path, bytes);
}

}  // namespace tav::test
