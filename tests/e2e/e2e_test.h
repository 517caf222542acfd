// What the end-to-end test binaries share: their tests skip where tmux is
// missing, and a binary whose tests skipped exits 77, which CTest reports as
// skipped.
#pragma once

#include <gtest/gtest.h>

namespace tav::e2e {

// Records that a test skipped, for the exit status of the run.
void NoteSkipped();
bool AnySkipped();

// A test that needs tmux: skips with a message where it is not installed.
class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace tav::e2e
