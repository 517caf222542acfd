/*
 * Prints past the bottom row to show that a line end there only returns the cursor to column 1:
 * "again" overwrites five of the six characters of "row 25" and leaves the 5.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace tav {
namespace {

TEST(Console, LineEndOnRow25NeverScrolls) {
  test::HeadlessPc pc;
  pc.console.Locate(24, 1);
  pc.console.Print("row 24", true);
  pc.console.Print("row 25", true);
  pc.console.Print("again", true);
  EXPECT_EQ(pc.Row(24), "row 24");
  EXPECT_EQ(pc.Row(25), "again5");
  EXPECT_EQ(pc.console.cursorRow(), 25);
  EXPECT_EQ(pc.console.cursorCol(), 1);
}

}  // namespace
}  // namespace tav
