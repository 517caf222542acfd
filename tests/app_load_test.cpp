// Starting the form from a TAV.CFG: the loaded values on the form, each
// field consistent with the others, the save giving the same bytes back;
// and the note when there was nothing to load.
#include <gtest/gtest.h>

#include <string>

#include "app/loaded_form.h"
#include "app_harness.h"
#include "config/config_read.h"
#include "platform/keys.h"

namespace tav {
namespace {

using namespace std::string_literals;
using test::GoldenScreen;
using test::HeadlessPc;
using test::RunApp;
using test::ScratchDir;

constexpr std::uint8_t kHighlight = 0x70;
constexpr std::uint8_t kMissing = 0xFF;  // 31 on 7

// The start of a run with --load of `bytes`.
FormStart Loading(const std::string& bytes) {
  const ConfigReadResult r = ReadConfigBytes(bytes);
  EXPECT_TRUE(r.ok()) << "line " << r.line << ": " << r.problem;
  return FormStart{true, r.settings};
}
// With --load where there is no TAV.CFG.
const FormStart kNothingToLoad{true, std::nullopt};

struct LoadCase {
  const char* name;
  std::string bytes;
  const char* taglineFile;  // created under tags/, or nullptr
  int readerCol, styleCol;  // where the chosen options stand
  int taglineCol;           // the chosen tagline file, 0 when row 22 is blank
  std::uint8_t taglineAttr;
  const char* row22;  // the row as shown
};

TEST(AppLoad, TheLoadedValuesStandOnTheForm) {
  const LoadCase cases[] = {
      {"the reader's own file, found",
       "\xA9\xC1\xC4\xC9\xCE\r\nTAGS\\TAGLINES.BW\r\nTAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 2 \r\n"s,
       "TAGLINES.BW", 43, 31, 44, kHighlight, "        Tagline file:  TAGLINES.TAV  Other  TAGLINES.BW"},
      {"the reader's own file, missing",
       "\xA9\xC1\xC4\xC9\xCE\r\nTAGS\\TAGLINES.BW\r\nTAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 2 \r\n"s, nullptr, 43,
       31, 44, kMissing, "        Tagline file:  TAGLINES.TAV  Other  TAGLINES.BW"},
      {"an Other name, found, and no name prompt",
       "\xA9\xC1\xC5\xC9\xCA\r\nTAGS\\MY.TAG\r\nTAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 2 \r\n"s, "MY.TAG", 54, 42,
       37, kHighlight, "        Tagline file:  TAGLINES.TAV  Other  TAGLINES.TAG"},
      {"an Other name, missing",
       "\xA9\xC1\xBE\xC9\xCB\r\nTAGS\\MY.TAG\r\nTAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 2 \r\n"s, nullptr, 62, 23,
       37, kMissing, "        Tagline file:  TAGLINES.TAV  Other"},
      {"TAGLINES.TAV, found",
       "\xA9\xC1\xC6\xC9\xCB\r\nTAGS\\TAGLINES.TAV\r\nTAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 2 \r\n"s,
       "TAGLINES.TAV", 23, 23, 23, kHighlight, "        Tagline file:  TAGLINES.TAV  Other  TAGLINES.MR"},
      {"style None: no Tagline file row",
       "\xA9\xC1\xC4\xC9\xCD\r\nTAGS\\\r\nTAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 0 \r\n"s, nullptr, 43, 51, 0, 0,
       ""},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.taglineFile != nullptr) dir.Write("tags/"s + c.taglineFile, "one\r\ntwo\r\n");
    HeadlessPc pc(true, 2);
    ASSERT_EQ(RunApp(Loading(c.bytes)), std::nullopt) << "the program ended by itself";

    const FormState& f = Form();
    EXPECT_EQ(f.monitorChoice, 2);
    EXPECT_EQ(f.tearlineChoice, 2);
    EXPECT_EQ(f.signatureDir, "TAGS");
    EXPECT_EQ(f.workDir, "C:\\BW\\WORK");
    EXPECT_EQ(f.focusRow, 10) << "the focus stays on the first field";
    EXPECT_EQ(f.otherShowOnly, 0);
    EXPECT_EQ(f.styleShowOnly, 0);
    // (With the style None the flag is not looked at.)
    if (c.taglineCol != 0) {
      EXPECT_EQ(f.taglineFileMissing, c.taglineAttr == kMissing ? 1 : 0);
    }
    EXPECT_EQ(pc.Attr(10, c.readerCol), kHighlight) << "the loaded reader is chosen";
    EXPECT_EQ(pc.Attr(12, c.styleCol), kHighlight) << "the loaded style is chosen";
    EXPECT_EQ(pc.Attr(14, 28), kHighlight) << "tearline No";
    EXPECT_EQ(pc.Attr(16, 32), kHighlight) << "monitor CGA";
    EXPECT_EQ(pc.Attr(10, 23) == kHighlight, c.readerCol == 23) << "one reader only";
    EXPECT_EQ(pc.Row(18), " Signature directory: TAGS");
    EXPECT_EQ(pc.Row(20), "      Work directory: C:\\BW\\WORK");
    EXPECT_EQ(pc.Row(22), c.row22);
    if (c.taglineCol != 0) {
      EXPECT_EQ(pc.Attr(22, c.taglineCol), c.taglineAttr);
      EXPECT_EQ(pc.Attr(22, c.taglineCol + 1), c.taglineAttr);
    }
    EXPECT_EQ(pc.Row(8), "") << "nothing to note";
  }
}

// --load, then Alt-X: the same bytes, the count made afresh.
TEST(AppLoad, SavingTheLoadedFormGivesTheSameBytes) {
  const std::string files[] = {
      "\xA9\xC1\xC4\xC9\xCE\r\nTAGS\\TAGLINES.BW\r\nTAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 2 \r\n"s,
      "\xA9\xC2\xC5\xC8\xCA\r\nTAGS\\MY.TAG\r\nTAGS\\TAV.TXT\r\n\r\n 2 \r\n"s,
      "\xA9\xC0\xBE\xC8\xCB\r\nTAGS\\TAGLINES.TAV\r\nTAGS\\TAV.TXT\r\nW\r\n 2 \r\n"s,
      "\xA9\xC0\xC3\xC8\xCD\r\nTAGS\\\r\nTAGS\\TAV.TXT\r\nW\r\n 0 \r\n"s,
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes.substr(7, 20));
    ScratchDir dir;
    for (const char* name : {"TAGLINES.BW", "MY.TAG", "TAGLINES.TAV"})
      dir.Write("tags/"s + name, "a\r\nb\r\n");
    dir.Write("TAV.CFG", bytes);
    HeadlessPc pc(true, 2);
    pc.backend.AltX();
    ASSERT_EQ(RunApp(Loading(bytes)), 0);
    EXPECT_EQ(dir.Read("TAV.CFG"), bytes);
  }
}

// With nothing to load the form keeps its start values and says so on row 8
// until the first key, which puts the row back as it was.
TEST(AppLoad, NothingToLoadIsNotedUntilTheFirstKey) {
  if (test::RootHasReaderFile()) GTEST_SKIP() << "a TAGLINES.MR in / changes its highlight";
  for (bool color : {true, false}) {
    SCOPED_TRACE(color ? "colour" : "monochrome");
    ScratchDir dir;
    {
      HeadlessPc pc(color, 0);
      ASSERT_EQ(RunApp(kNothingToLoad), std::nullopt);
      EXPECT_EQ(pc.Row(8), std::string(11, ' ') + kNothingLoadedNote);
      EXPECT_EQ(pc.Attr(8, 12), color ? 0x3F : 0x0F);
      EXPECT_EQ(Form().readerChoice, 1);
    }
    // A key that changes nothing else, and a trapped one.
    for (PcKey key : {PcKey::Char('x'), PcKey::Extended(scan::kUp)}) {
      HeadlessPc pc(color, 0);
      pc.backend.Key(key);
      if (key.extended()) pc.backend.Ext(scan::kDown);
      ASSERT_EQ(RunApp(kNothingToLoad), std::nullopt);
      const std::string diff = GoldenScreen(color ? "start_color" : "start_mono").Compare(pc);
      EXPECT_TRUE(diff.empty()) << diff;
    }
  }
}

}  // namespace
}  // namespace tav
