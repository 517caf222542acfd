// The bytes of TAV.CFG, and how the file on disk is replaced.
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/save_sequence.h"
#include "platform/errors.h"
#include "save_test_helpers.h"
#include "support/harness.h"

namespace tav {
namespace {

using namespace std::string_literals;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Taking each byte as unsigned keeps the shift in range: A9h gives digit 10 and then digit 9,
  // "A9". As a signed char it would be negative and index before the start of the digits.
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The settings of the 70-byte example: colour screen, VGA/EGA, Blue Wave
// reader, tearline Yes, style Blue Wave, the reader's own file, 250 taglines.
FormState BlueWaveExample() {
  // The set-up call works on the shared form and the function then returns a changed copy. A test
  // that calls WriteConfigFile, which takes no argument, must therefore assign the result back to
  // Form() first.
  test::SetUpSaveForm("c:\\bw\\tags\\");
  FormState f = Form();
  f.readerChoice = 4;
  f.readerTaglineFile = "TAGLINES.BW";
  f.styleChoice = 2;
  f.workDir = "c:\\bw\\work";
  f.taglineCount = 250;
  return f;
}

// The sizes with CR LF are 7 + 24 + 20 + 12 + 7 = 70. The first line is colour A9, monitor 1 as
// C0, reader 4 as C4, tearline 1 as C8 and style 2 as CE. The directories typed in lower case come
// out in capitals, and the count stands between two blanks.
const std::string kBlueWaveBytes =
    "\xA9\xC0\xC4\xC8\xCE\r\n"
    "C:\\BW\\TAGS\\TAGLINES.BW\r\n"
    "C:\\BW\\TAGS\\TAV.TXT\r\n"
    "C:\\BW\\WORK\r\n"
    " 250 \r\n"s;

struct ContentCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing; a row can
  // change only the form passed to it.
  void (*change)(FormState&);
  std::string bytes;
};

TEST(WriteConfigFile, WritesTheDocumentedBytes) {
  const ContentCase cases[] = {
      {"the 70-byte example", [](FormState&) {}, kBlueWaveBytes},
      {"a relative signature directory", [](FormState& f) { f.signatureDir = "bw\\tags\\"; },
       "\xA9\xC0\xC4\xC8\xCE\r\nBW\\TAGS\\TAGLINES.BW\r\nBW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s},
      {"style None: no file name, count 0",
       [](FormState& f) {
         f.styleChoice = 4;
         f.taglineCount = 0;
       },
       "\xA9\xC0\xC4\xC8\xCD\r\nC:\\BW\\TAGS\\\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 0 \r\n"s},
      {"style None ignores a Tagline file choice out of range",
       [](FormState& f) {
         f.styleChoice = 4;
         // The choices run from 1 to 3, so 0 selects no file. The expected bytes equal those of
         // the row before, which shows that the choice has no effect under style None.
         f.taglineFileChoice = 0;
         f.taglineCount = 0;
       },
       "\xA9\xC0\xC4\xC8\xCD\r\nC:\\BW\\TAGS\\\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 0 \r\n"s},
      {"Other with a lower-case name",
       [](FormState& f) {
         f.taglineFileChoice = 2;
         f.otherTaglineFile = "my.tag";
       },
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\MY.TAG\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s},
      {"TAGLINES.TAV", [](FormState& f) { f.taglineFileChoice = 1; },
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.TAV\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s},
      {"a root directory prefix",
       [](FormState& f) {
         // The trailing backslash is taken off and one is put back before each name, so the result
         // is C:\TAGLINES.TAV and not C:\\TAGLINES.TAV.
         f.signatureDir = "C:\\";
         f.taglineFileChoice = 1;
       },
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\TAGLINES.TAV\r\nC:\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s},
      {"a directory of backslashes only, every one removed",
       [](FormState& f) {
         // The literal is three backslashes. With all of them removed the directory is empty, and
         // the single separator is what remains in front of the names.
         f.signatureDir = "\\\\\\";
         f.taglineFileChoice = 1;
       },
       "\xA9\xC0\xC4\xC8\xCE\r\n\\TAGLINES.TAV\r\n\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s},
      {"monochrome screen with the Monitor field on VGA/EGA", [](FormState& f) { f.colorScreen = 0; },
       "\xAA\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s},
      {"an empty work directory still gives five lines", [](FormState& f) { f.workDir.clear(); },
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\n\r\n 250 \r\n"s},
      {"only a to z are upper-cased; bytes above 127 stay",
       [](FormState& f) {
         // The brackets and braces lie just outside the letter ranges. A range one too wide would
         // turn { (7Bh) into [ (5Bh).
         f.signatureDir = "c:\\\x84t\x94[z]{}~";
         // The literal is split because b and e are hex digits and would otherwise be read as part
         // of the \x81 escape.
         f.workDir =
             "\x81"
             "ber@`";
         f.taglineFileChoice = 2;
         f.otherTaglineFile = "\xa4x.tag";
       },
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\\x84T\x94[Z]{}~\\\xa4X.TAG\r\nC:\\\x84T\x94[Z]{}~\\TAV.TXT\r\n\x81"
       "BER@`\r\n 250 \r\n"s},
      {"the reader's own file is written unchanged", [](FormState& f) { f.readerTaglineFile = "Tag.bw"; },
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\Tag.bw\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s},
      {"reader Other with its own (empty) file name",
       [](FormState& f) {
         f.readerChoice = 6;
         f.readerTaglineFile.clear();
       },
       "\xA9\xC0\xBE\xC8\xCE\r\nC:\\BW\\TAGS\\\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s},
      {"a count past what a 4-byte float holds exactly", [](FormState& f) { f.taglineCount = 16777217; },
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 16777217 \r\n"s},
      {"the largest count, plain digits", [](FormState& f) { f.taglineCount = 18446744073709551615ULL; },
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n"
       " 18446744073709551615 \r\n"s},
  };
  for (const ContentCase& c : cases) {
    // Every case starts again from the full example, so a change made by one row cannot reach the
    // next.
    FormState f = BlueWaveExample();
    c.change(f);
    // WriteConfigFile is given no path, so the scratch directory has to exist before the call for
    // the file to land in it.
    test::ScratchDir dir;
    Form() = f;
    WriteConfigFile();
    // Comparing the hex text makes a failure readable, since code bytes and line ends would not
    // print clearly.
    EXPECT_EQ(Hex(dir.Read("TAV.CFG")), Hex(c.bytes)) << c.name;
  }
  EXPECT_EQ(ConfigFileContent(BlueWaveExample()).size(), 70u);
}

// Every code byte of line 1, each chosen independently of the others.
TEST(ConfigFileContent, CodeBytesFollowTheirFields) {
  struct Code {
    // A pointer to member lets one loop set a different field for each row of the table.
    int FormState::*field;
    std::size_t offset;
    std::vector<unsigned char> bytes;  // for the values 1, 2, ...
  };
  const Code codes[] = {
      {&FormState::monitorChoice, 1, {0xC0, 0xC1, 0xC2}},
      {&FormState::readerChoice, 2, {0xC6, 0xC3, 0xC7, 0xC4, 0xC5, 0xBE}},
      {&FormState::tearlineChoice, 3, {0xC8, 0xC9}},
      {&FormState::styleChoice, 4, {0xCB, 0xCE, 0xCA, 0xCD}},
  };
  for (const Code& code : codes) {
    for (std::size_t v = 0; v < code.bytes.size(); ++v) {
      FormState f = BlueWaveExample();
      // The table index starts at 0 and the choices at 1: index 3 of the reader row sets choice 4
      // and expects C4.
      f.*code.field = static_cast<int>(v + 1);
      const std::string bytes = ConfigFileContent(f);
      const std::string others = ConfigFileContent(BlueWaveExample());
      // Without the cast a signed char C0h would compare as -64 against 192.
      EXPECT_EQ(static_cast<unsigned char>(bytes[code.offset]), code.bytes[v])
          << "offset " << code.offset << " value " << v + 1;
      for (std::size_t i = 0; i < 5; ++i)
        if (i != code.offset) {
          EXPECT_EQ(bytes[i], others[i]) << "offset " << i;
        }
    }
  }
}

// --- the file on disk

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky:
  // 0100644 becomes 0644.
  return st.st_mode & 07777;
}

TEST(WriteConfigFile, WritesTheBytesAsTavCfgAndNothingElse) {
  test::ScratchDir dir;
  Form() = BlueWaveExample();
  // The expected mode depends on the process-wide mask: 0666 without the bits of 022 is 0644. The
  // old mask is put back right after the write so that later tests are not affected.
  const mode_t old = ::umask(022);
  WriteConfigFile();
  ::umask(old);
  EXPECT_EQ(dir.Read("TAV.CFG"), kBlueWaveBytes);
  // Comparing the whole listing also catches a temporary file left behind.
  EXPECT_EQ(test::DirEntries(dir.path()), std::vector<std::string>{"TAV.CFG"});
  EXPECT_EQ(ModeOf(dir.path() / "TAV.CFG"), 0644u) << "the usual creation mode";
}

TEST(WriteConfigFile, ReplacesAnOldFileOfAnyCaseKeepingItsPermissions) {
  test::ScratchDir dir;
  dir.Write("tav.cfg", std::string(500, 'x'));  // longer than the new one
  ::chmod((dir.path() / "tav.cfg").c_str(), 0640);
  Form() = BlueWaveExample();
  WriteConfigFile();
  // The file found under its lower-case name keeps that name; a second TAV.CFG beside it would
  // fail here.
  EXPECT_EQ(test::DirEntries(dir.path()), std::vector<std::string>{"tav.cfg"});
  EXPECT_EQ(dir.Read("tav.cfg"), kBlueWaveBytes);
  // 0640 differs from the 0644 that a new file gets under the common mask 022, so a mode that was
  // not carried over shows up.
  EXPECT_EQ(ModeOf(dir.path() / "tav.cfg"), 0640u);
}

TEST(WriteConfigFile, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "real");
  dir.Write("real/tav.cfg", "old");
  // A relative link target is resolved from the directory that holds the link, not from the
  // current one.
  std::filesystem::create_symlink("real/tav.cfg", dir.path() / "TAV.CFG");
  Form() = BlueWaveExample();
  WriteConfigFile();
  // Renaming a new file onto the link's own name would replace the link and leave the old target
  // unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "TAV.CFG"));
  EXPECT_EQ(dir.Read("real/tav.cfg"), kBlueWaveBytes);
  EXPECT_EQ(test::DirEntries(dir.path() / "real"), std::vector<std::string>{"tav.cfg"});
}

// Refusals that leave the old file as it was and no temporary file behind.
TEST(WriteConfigFile, RefusesWhatARewriteWouldNotOverwrite) {
  struct Refusal {
    const char* name;
    void (*prepare)(const test::ScratchDir&);
    int dosError;
  };
  const Refusal refusals[] = {
      {"a read-only TAV.CFG (no write permission at all)",
       [](const test::ScratchDir& d) {
         d.Write("TAV.CFG", "old bytes");
         ::chmod((d.path() / "TAV.CFG").c_str(), 0444);
       },
       70},
      {"TAV.CFG is a directory",
       [](const test::ScratchDir& d) {
         // The file inside gives the test something to read afterwards, to prove that the
         // directory was left alone.
         std::filesystem::create_directory(d.path() / "TAV.CFG");
         d.Write("TAV.CFG/inside", "old bytes");
       },
       5},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    test::ScratchDir dir;
    r.prepare(dir);
    // The listing must be taken after the preparation, because it is the state that the refused
    // write has to leave.
    const auto before = test::DirEntries(dir.path());
    Form() = BlueWaveExample();
    // No row expects 0, so a write that goes through without a DosError fails the comparison
    // below.
    int error = 0;
    try {
      WriteConfigFile();
    } catch (const DosError& e) {
      error = e.number();
    }
    EXPECT_EQ(error, r.dosError);
    EXPECT_EQ(test::DirEntries(dir.path()), before);
    if (std::filesystem::is_regular_file(dir.path() / "TAV.CFG")) {
      EXPECT_EQ(dir.Read("TAV.CFG"), "old bytes");
    } else {
      EXPECT_EQ(dir.Read("TAV.CFG/inside"), "old bytes");
    }
  }
}

}  // namespace
}  // namespace tav
