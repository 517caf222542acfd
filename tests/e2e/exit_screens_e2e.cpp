// The screens the program ends on, on terminals without an alternate
// screen (the Linux console, VT100, VT220) and under GNU screen as it comes
// (altscreen off): each report stands alone on a cleared screen, rows exactly
// as the program printed them, blank rows included, and the cursor is left
// where the program left it, for the shell's prompt. Under a VT100, which
// cannot hide the cursor, the form keeps it in the bottom-right corner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

struct Terminal {
  const char* name;
  const char* term;
  bool gnuScreen;  // run under GNU screen with its default settings
};

const Terminal kTerminals[] = {
    {"linux", "linux", false},
    {"vt100", "vt100", false},
    {"vt220", "vt220", false},
    {"gnu_screen", "screen", true},
};

struct WayOut {
  const char* name;
  // How TAV.CFG is left before the start: "" none, "readonly" a file that
  // may not be written, "directory" a directory of that name.
  const char* config;
  bool save;  // Alt-X after typing a signature directory; otherwise ESC
  std::string row5;
  int cursorRow;
  int status;  // the exit status: 1 after a failure
};

const WayOut kWaysOut[] = {
    {"escape", "", false, "Configuration not saved - aborted by user.", 7, 0},
    {"saved", "", true, "Your configuration has been saved.", 7, 0},
    {"failure_with_reason", "readonly", true, "Configuration not saved - disk is write protected.", 7, 1},
    {"failure_without_reason", "directory", true, "Configuration not saved - ", 6, 1},
};

class ExitScreens : public TmuxTest, public ::testing::WithParamInterface<std::tuple<Terminal, WayOut>> {};

// Starts the program on `t`, over a screen that is full of lines of the
// shell's, so that only a cleared screen shows the report alone.
void StartOn(ProgramRun& run, const Terminal& t, const std::string& setUp) {
  std::string before = "i=0; while [ $i -lt 30 ]; do echo \"shell line $i\"; i=$((i+1)); done";
  if (!setUp.empty()) before += "; " + setUp;
  if (t.gnuScreen) {
    run.SetTerminal(t.term);
    run.UnderGnuScreen("-c /dev/null");
  } else {
    run.SetTerminal(t.term);
  }
  run.Start(before);
}

TEST_P(ExitScreens, OnACleanScreenWithTheCursorLeftForThePrompt) {
  const auto& [term, way] = GetParam();
  if (term.gnuScreen && !HaveCommand("screen")) {
    NoteSkipped();
    GTEST_SKIP() << "GNU screen is not installed (Debian: screen)";
  }
  ProgramRun run;
  const std::string setUp = std::string(way.config) == "readonly"    ? "echo old > TAV.CFG; chmod a-w TAV.CFG"
                            : std::string(way.config) == "directory" ? "mkdir TAV.CFG"
                                                                     : "";
  StartOn(run, term, setUp);
  ASSERT_TRUE(WaitForForm(run));
  if (way.save) {
    EnterSignatureDir(run.tmux(), ".");
    ASSERT_TRUE(SaveWithAltX(run));
  } else {
    run.tmux().Keys("Escape");
    ASSERT_TRUE(run.WaitForEnd()) << run.tmux().Text();
  }
  EXPECT_EQ(run.Status(), way.status);

  const std::string row5 = Lines(way.row5).at(0);  // as the pane reads: trailing blanks dropped
  const std::vector<std::string> want = {
      "TavCfg 3.0", "Copyright (C) The TavCfg project authors", "MIT licence applies.", "", row5, ""};
  std::vector<std::string> lines;
  // The pane settles once the multiplexer has drawn the last bytes.
  Tmux::WaitUntil([&] {
    lines = Lines(run.tmux().Text());
    return lines.size() >= 5 && lines[4] == row5;
  });
  lines.resize(25);
  for (int row = 1; row <= 25; ++row) {
    const std::string& wantRow = row <= way.cursorRow - 1 ? want[static_cast<std::size_t>(row - 1)] : "";
    EXPECT_EQ(lines[static_cast<std::size_t>(row - 1)], wantRow) << "row " << row << ":\n"
                                                                 << run.tmux().Text();
  }
  EXPECT_EQ(run.tmux().Format("#{cursor_y} #{cursor_x}"), std::to_string(way.cursorRow - 1) + " 0")
      << "the cursor on row " << way.cursorRow << ", column 1";
}

// Every way out on every terminal.
std::vector<std::tuple<Terminal, WayOut>> Cases() {
  std::vector<std::tuple<Terminal, WayOut>> cases;
  for (const Terminal& t : kTerminals)
    for (const WayOut& w : kWaysOut) cases.emplace_back(t, w);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Terms, ExitScreens, ::testing::ValuesIn(Cases()), [](const auto& p) {
  return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
});

using CursorParking = TmuxTest;

// A VT100 has no way to hide the cursor: on the form, where no entry is
// open, it waits at row 25, column 80 instead of marking a field.
TEST_F(CursorParking, Vt100KeepsTheCursorBottomRight) {
  ProgramRun run;
  run.SetTerminal("vt100");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  EXPECT_EQ(run.tmux().Format("#{cursor_flag} #{cursor_y} #{cursor_x}"), "1 24 79");
  // The cursor comes back there after a field has been repainted.
  run.tmux().Keys("Right");
  Capture cap;
  ASSERT_TRUE(WaitForSettled(
      run.tmux(), [](const Capture& c) { return c.RowText(10).find("OLX") != std::string::npos; }, &cap));
  EXPECT_EQ(run.tmux().Format("#{cursor_flag} #{cursor_y} #{cursor_x}"), "1 24 79");
  run.tmux().Keys("Escape");
  EXPECT_TRUE(run.WaitForEnd());
}

}  // namespace
}  // namespace tav::e2e
