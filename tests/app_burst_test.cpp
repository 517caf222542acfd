// Keys that arrive together act exactly as the same keys typed one at a
// time: the whole program on the headless console, each burst of the shared
// table run twice and the two runs compared (form values, every cell, the
// cursor, the beeps, TAV.CFG and how the run ended).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "form/form_state.h"
#include "support/bursts.h"

namespace tav {
namespace {

using test::Burst;
using test::HeadlessPc;
using test::RunApp;
using test::ScratchDir;

// Everything a run leaves that a user or the add-on could see.
struct Outcome {
  // Empty when RunApp returned because the key script was used up, not because the program ended.
  std::optional<int> status;
  std::string form;
  std::string cells;
  std::string cursor;
  int beeps = 0;
  std::optional<std::string> config;
  // A field added to the struct is compared without further work, but PrintTo needs it added by
  // hand, or a mismatch in it fails without showing.
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ on outcomes fails, so it
// has to stay in the namespace of Outcome.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "status " << (o.status ? std::to_string(*o.status) : "none (script used up)") << "\n"
      << o.form << "cursor " << o.cursor << ", beeps " << o.beeps << "\nTAV.CFG "
      << (o.config ? "'" + *o.config + "'" : "none") << "\n"
      << o.cells;
}

// TheKeysActInTheOrderTheyCame searches this text for pieces such as "focus 12 ", so the labels,
// their order and the blank after each number matter to it.
std::string FormValues() {
  const FormState& f = Form();
  std::ostringstream s;
  s << "reader " << f.readerChoice << " style " << f.styleChoice << " tearline " << f.tearlineChoice
    << " monitor " << f.monitorChoice << " tagline file " << f.taglineFileChoice << " '"
    << f.readerTaglineFile << "' signature '" << f.signatureDir << "' work '" << f.workDir << "' other '"
    << f.otherTaglineFile << "' focus " << f.focusRow << " requests " << f.stepBack << f.stepForward
    << f.otherShowOnly << f.styleShowOnly << " missing " << f.taglineFileMissing << " count "
    << f.taglineCount << "\n";
  return s.str();
}

// Each call sets up its own directory and console, and the tagline files and the whole key script
// are in place before RunApp starts. The outcome is collected only after it returns.
Outcome RunBurst(const Burst& b, bool together) {
  ScratchDir dir;
  dir.Write(std::string(test::kBurstTagDir) + "/TAGLINES.MR", "one\r\ntwo\r\n");
  dir.Write(std::string(test::kBurstTagDir) + "/TAGLINES.OLX", "one\r\n;comment\r\ntwo\r\n");
  HeadlessPc pc(true, 2);
  // Sent singly in both modes, so that the two runs differ only in how `b.keys` arrives.
  for (const PcKey& key : b.before) pc.backend.Key(key);
  if (together) {
    std::vector<ScriptedBackend::Event> events(b.keys.begin(), b.keys.end());
    pc.backend.Add(events);
  } else {
    for (const PcKey& key : b.keys) pc.backend.Key(key);
  }
  Outcome o;
  o.status = RunApp();
  o.form = FormValues();
  for (int row = 1; row <= 25; ++row) {
    o.cells += pc.Text(row) + "\n";
    for (int col = 1; col <= 80; ++col) {
      // Two hex digits and the terminating zero: attribute 0x1F adds "1F", so a row's 80 cells
      // give 160 characters below its text.
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", pc.Attr(row, col));
      o.cells += hex;
    }
    o.cells += "\n";
  }
  o.cursor = std::to_string(pc.console.cursorRow()) + "," + std::to_string(pc.console.cursorCol()) +
             (pc.console.cursorVisible() ? " shown" : " hidden");
  o.beeps = pc.backend.beeps();
  if (std::filesystem::exists(dir.path() / "TAV.CFG")) o.config = dir.Read("TAV.CFG");
  return o;
}

class AppBursts : public ::testing::TestWithParam<Burst> {};

TEST_P(AppBursts, ActAsTheSameKeysTypedOneAtATime) {
  const Burst& b = GetParam();
  const Outcome oneByOne = RunBurst(b, false);
  const Outcome together = RunBurst(b, true);
  EXPECT_EQ(together, oneByOne);
  // Two runs that both fail to end would still compare equal; this checks the ending against the
  // table.
  EXPECT_EQ(oneByOne.status.has_value(), b.ends) << "whether the keys end the program";
}

INSTANTIATE_TEST_SUITE_P(Table, AppBursts, ::testing::ValuesIn(test::Bursts()),
                         [](const auto& p) { return std::string(p.param.name); });

// What the three bursts that used to misdirect the form now do.
TEST(AppBursts, TheKeysActInTheOrderTheyCame) {
  auto find = [](const std::string& name) {
    for (const Burst& b : test::Bursts())
      if (name == b.name) return b;
    // An unknown name fails the test but does not stop it: the caller goes on with an empty burst.
    ADD_FAILURE() << "no burst " << name;
    return Burst{};
  };
  const Outcome reader = RunBurst(find("EnterDownOnTheReaderRow"), true);
  EXPECT_NE(reader.form.find("reader 2 style 1 "), std::string::npos) << reader.form;
  EXPECT_NE(reader.form.find("focus 12 "), std::string::npos) << reader.form;

  const Outcome saved = RunBurst(find("EnterAltXSavesTheNextReader"), true);
  EXPECT_EQ(saved.status, 0);
  // ASSERT, not EXPECT, because the lines below dereference the optional.
  ASSERT_TRUE(saved.config);
  EXPECT_EQ(saved.config->substr(0, 7), "\xA9\xC0\xC3\xC8\xCB\r\n") << "reader OLX (0xC3)";
  // The first 7 characters are five bytes and a line end; the path's 17 characters and its
  // carriage return make the 18 compared here.
  EXPECT_EQ(saved.config->substr(7, 18), "TAGS\\TAGLINES.OLX\r");

  const Outcome work = RunBurst(find("TextIntoTheWorkDirectoryThenDownRight"), true);
  EXPECT_NE(work.form.find("work 'abc' other '' focus 22 "), std::string::npos) << work.form;
  EXPECT_NE(work.form.find("tagline file 1 "), std::string::npos) << work.form;
}

}  // namespace
}  // namespace tav
