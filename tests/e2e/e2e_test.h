// What the end-to-end test binaries share: their tests skip where tmux is
// missing, a binary whose tests skipped exits 77, which CTest reports as
// skipped, and after each test the check of leftovers.h fails it for any
// process it left running or file it left behind.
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
