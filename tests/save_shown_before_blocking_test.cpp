// What the terminal shows while the save waits on its files: every call
// that can wait (opening and reading the tagline file, writing TAV.CFG,
// stamping it) comes after the screen as it then stands was handed to the
// backend, so each row 8 message is on show while its step waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/save_and_quit.h"
#include "dos/dos_files.h"
#include "platform/machine.h"
#include "save_test_helpers.h"
#include "support/harness.h"
#include "support/text.h"

namespace tav {
namespace {

using test::Trimmed;

// Row 8 as shown before a file call, and TAV.CFG at that moment.
struct Seen {
  std::string row8, config;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) { *os << "{\"" << s.row8 << "\", " << s.config << "}"; }

struct Case {
  const char* name;
  int style;
  bool fileMissing;
  const char* keys;        // typed during the save
  std::vector<Seen> seen;  // each change of row 8 before a file call, in order
};

TEST(SaveShownBeforeBlocking, EachRow8MessageIsOnShowBeforeItsFileCalls) {
  const std::string counting = "                          Counting taglines...";
  const std::string saving = "                             Saving configuration...";
  const Case cases[] = {
      {"counting, then saving", 1, false, "", {{counting, "old"}, {counting + " 3", "old"}, {saving, "old"}}},
      {"style None counts nothing", 4, false, "", {{saving, "old"}}},
      // The tagline file is looked at once more (is it really not there?)
      // before the warning.
      {"a missing file is warned about, then saved", 1, true, " ", {{"", "old"}, {saving, "old"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::HeadlessPc pc;
    test::ScratchDir dir;
    dir.Write("TAGLINES.MR", "one\r\n;note\r\ntwo\r\nthree\r\n");
    dir.Write("TAV.CFG", "old");
    test::SetUpSaveForm(".");
    Form().styleChoice = c.style;
    Form().taglineFileMissing = c.fileMissing ? 1 : 0;
    GetFileDate("TAV.CFG", Form().configMonth, Form().configDay, Form().configYear);
    pc.console.SetColor(15, 3);
    pc.console.ClearScreen();
    pc.backend.Text(c.keys);
    const int before = pc.backend.blockingCalls();
    std::vector<Seen> seen;
    pc.backend.OnBlockingCall([&](const Console& con) {
      const std::string row8 = Trimmed(con.screen().RowText(8));
      if (seen.empty() || seen.back().row8 != row8) seen.push_back({row8, dir.Read("TAV.CFG")});
    });

    const test::SaveOutcome out = test::RunSave();
    ASSERT_EQ(out.kind, test::SaveOutcome::kEnded);
    EXPECT_EQ(seen, c.seen);
    // Writing TAV.CFG and stamping it, at least: each asked first.
    EXPECT_GE(pc.backend.blockingCalls() - before, 2);
    EXPECT_EQ(pc.console.screen().RowText(5).substr(0, 34), "Your configuration has been saved.");
  }
}

// A hold keeps intermediate drawings from being presented before file
// calls; the first call after it ends presents the result.
TEST(SaveShownBeforeBlocking, AHeldDrawingIsNotShownBeforeAFileCall) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  Int16 exists = 0;
  {
    PresentHold hold(pc.console);
    pc.console.Print("half drawn", false);
    FileExists("NOFILE", exists);
    EXPECT_EQ(pc.backend.changedBeforeBlocking(), 0);
  }
  pc.console.Print(", done", false);
  FileExists("NOFILE", exists);
  FileExists("NOFILE", exists);
  EXPECT_EQ(pc.backend.blockingCalls(), 3);
  EXPECT_EQ(pc.backend.changedBeforeBlocking(), 1);
  EXPECT_EQ(Trimmed(pc.backend.shownBeforeBlocking().RowText(1)), "half drawn, done");
}

}  // namespace
}  // namespace tav
