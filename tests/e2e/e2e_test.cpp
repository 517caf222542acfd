#include "e2e_test.h"

#include <cstdio>

#include "leftovers.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {
bool gSkipped = false;
}  // namespace

void NoteSkipped() { gSkipped = true; }
bool AnySkipped() { return gSkipped; }

void TmuxTest::SetUp() {
  if (!HaveTmux()) {
    NoteSkipped();
    GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux); "
                    "the end-to-end tests need it";
  }
}

}  // namespace tav::e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tav::e2e::InstallLeftoverCheck();
  int result = RUN_ALL_TESTS();
  if (!tav::e2e::RemoveLeftovers() && result == 0) {
    std::fprintf(stderr, "processes of the tests were still running at the end\n");
    result = 1;
  }
  // A run whose tests skipped (no tmux, no way to mount) tells CTest so.
  if (result == 0 && tav::e2e::AnySkipped()) return 77;
  return result;
}
