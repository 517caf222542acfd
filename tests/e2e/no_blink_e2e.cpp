// A terminal that cannot blink (TERM=xterm-mono: no `blink` in terminfo,
// no colours): what blinks on the PC is underlined instead, so that a
// missing tagline file, the warning of row 8 and the "not " of the
// not-saved screen still differ from the steady text beside them.
#include <gtest/gtest.h>

#include <string>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using NoBlinkE2E = TmuxTest;

// Blinking shown as underline: `marked` is, its steady neighbour `plain` is not.
void ExpectMarked(const Capture& cap, int row, int marked, int plain, const char* what) {
  EXPECT_TRUE(cap.at(row, marked).underline) << what << ":\n" << cap.Text();
  EXPECT_FALSE(cap.at(row, plain).underline) << what << ", its neighbour";
  EXPECT_FALSE(cap.at(row, marked).blink) << "the terminal has no blink";
}

TEST_F(NoBlinkE2E, BlinkingCellsAreUnderlinedUnderXtermMono) {
  ProgramRun run;
  run.SetTerminal("xterm-mono");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const Tmux& t = run.tmux();
  // Row 22: the reader's own TAGLINES.MR (column 45) was not found;
  // TAGLINES.TAV (column 24) is not chosen and steady.
  const Capture form = EnterSignatureDir(t, "\\NOWHERE");
  ASSERT_EQ(form.at(22, 45).ch, "T") << form.Text();
  ExpectMarked(form, 22, 45, 24, "the missing tagline file");

  Capture warning;
  ASSERT_TRUE(SaveWithAltX(run, &warning));
  ASSERT_TRUE(ShowsWarning(warning)) << warning.Text();
  ExpectMarked(warning, 8, 6, 15, "\"WARNING:\" on row 8");
  EXPECT_EQ(run.Status(), 0);
}

TEST_F(NoBlinkE2E, NotSavedScreenUnderXtermMono) {
  ProgramRun run;
  run.SetTerminal("xterm-mono");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  run.tmux().Keys("Escape");
  ASSERT_TRUE(run.WaitForEnd()) << run.tmux().Text();
  int first = 0;
  ASSERT_EQ(FinalScreen(run.tmux(), &first).size(), 5u) << run.tmux().Text();
  const Capture cap = run.tmux().Screen();
  EXPECT_EQ(cap.at(first + 4, 15).ch, "n");
  ExpectMarked(cap, first + 4, 15, 1, "\"not \" of the not-saved screen");
}

}  // namespace
}  // namespace tav::e2e
