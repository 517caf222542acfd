// The whole program from the form to a saved TAV.CFG: typed on the form,
// saved with Alt-X, ended on the closing screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_harness.h"
#include "platform/keys.h"

namespace tav {
namespace {

using test::HeadlessPc;
using test::RunApp;
using test::ScratchDir;

// Opens the Signature directory entry (End, Up: row 18), types `dir` and
// ends the entry with Enter.
void TypeSignatureDir(ScriptedBackend& b, const std::string& dir) {
  b.Ext(scan::kEnd).Ext(scan::kUp).Char('\r').Text(dir).Char('\r');
}

TEST(AppSave, TheFormsValuesReachTavCfgAndTheClosingScreenEndsTheRun) {
  ScratchDir dir;
  dir.Write("tags/TAGLINES.BW", "one\r\n;comment\r\ntwo\r\n");
  HeadlessPc pc(true, 2);
  TypeSignatureDir(pc.backend, "tags\\");
  // Reader Blue Wave (a click on it), style Fidonet (Right twice on row 12).
  pc.backend.Click(10, 45).Ext(scan::kDown).Ext(scan::kRight).Ext(scan::kRight).AltX();
  ASSERT_EQ(RunApp(), 0);
  EXPECT_EQ(dir.Read("TAV.CFG"), "\xA9\xC0\xC4\xC8\xCA\r\nTAGS\\TAGLINES.BW\r\nTAGS\\TAV.TXT\r\n\r\n 2 \r\n");
  EXPECT_EQ(pc.Row(1), "TavCfg 3.0");
  EXPECT_EQ(pc.Row(5), "Your configuration has been saved.");
  EXPECT_FALSE(pc.console.mouse().visible());
}

// Keys that arrive while the closing screen is drawn run nothing on it.
TEST(AppSave, NoTrapRunsOnTheClosingScreen) {
  const PcKey keys[] = {PcKey::Extended(scan::kDown), PcKey::Extended(scan::kHome),
                        PcKey::Extended(scan::kRight), PcKey::Extended(scan::kAltX, shift::kAlt)};
  for (const PcKey& key : keys) {
    ScratchDir dir;
    dir.Write("tags/TAGLINES.MR", "one\r\n");
    HeadlessPc pc(true, 2);
    TypeSignatureDir(pc.backend, "tags");
    pc.backend.AltX();
    pc.backend.When([](const Console& c) { return c.screen().RowText(1).starts_with("TavCfg 3.0"); }, {key});
    ASSERT_EQ(RunApp(), 0);
    EXPECT_EQ(pc.Row(5), "Your configuration has been saved.");
    for (int row = 6; row <= 25; ++row) EXPECT_EQ(pc.Row(row), "") << "row " << row;
    EXPECT_EQ(pc.console.cursorRow(), 7);
    EXPECT_EQ(dir.Read("TAV.CFG").substr(7, 18), "TAGS\\TAGLINES.MR\r\n");
  }
}

}  // namespace
}  // namespace tav
