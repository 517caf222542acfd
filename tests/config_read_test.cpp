// Reading TAV.CFG back: the files the writer makes, the files it cannot make
// (each refused with its line), and the round trip write, read, write.
#include "config/config_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "form/choices.h"
#include "support/harness.h"

namespace tav {
namespace {

using namespace std::string_literals;

// The settings that a read gives, as compared here.
struct Expected {
  // The rows below fill these members by position. Six integers in a row convert into one another
  // silently, so a change of order here has to be made in every row as well.
  int colorScreen, monitor, reader, tearline, style, taglineFileChoice;
  std::string readerFile, otherFile, signatureDir, workDir;
  // The full 64 bits are needed for the row with the largest count, 18446744073709551615.
  std::uint64_t count;
};

void ExpectSettings(const FormState& f, const Expected& e, const std::string& name) {
  EXPECT_EQ(f.colorScreen, e.colorScreen) << name;
  EXPECT_EQ(f.monitorChoice, e.monitor) << name;
  EXPECT_EQ(f.readerChoice, e.reader) << name;
  EXPECT_EQ(f.tearlineChoice, e.tearline) << name;
  EXPECT_EQ(f.styleChoice, e.style) << name;
  EXPECT_EQ(f.taglineFileChoice, e.taglineFileChoice) << name;
  EXPECT_EQ(f.readerTaglineFile, e.readerFile) << name;
  EXPECT_EQ(f.otherTaglineFile, e.otherFile) << name;
  EXPECT_EQ(f.signatureDir, e.signatureDir) << name;
  EXPECT_EQ(f.workDir, e.workDir) << name;
  EXPECT_EQ(f.taglineCount, e.count) << name;
}

// Read back, this gives the signature directory as C:\BW\TAGS, without a trailing backslash, and
// the tagline file as choice 3, because TAGLINES.BW is the own file of reader 4.
const std::string kBlueWave =
    "\xA9\xC0\xC4\xC8\xCE\r\n"
    "C:\\BW\\TAGS\\TAGLINES.BW\r\n"
    "C:\\BW\\TAGS\\TAV.TXT\r\n"
    "C:\\BW\\WORK\r\n"
    " 250 \r\n"s;

TEST(ReadConfigBytes, ReadsWhatTheWriterWrites) {
  struct Case {
    const char* name;
    std::string bytes;
    Expected settings;
  };
  const Case cases[] = {
      {"the 70-byte example",
       kBlueWave,
       {1, 1, 4, 1, 2, 3, "TAGLINES.BW", "", "C:\\BW\\TAGS", "C:\\BW\\WORK", 250}},
      {"style None: no name, the reader's own file kept as the choice",
       "\xA9\xC0\xC4\xC8\xCD\r\nC:\\BW\\TAGS\\\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 0 \r\n"s,
       {1, 1, 4, 1, 4, 3, "TAGLINES.BW", "", "C:\\BW\\TAGS", "C:\\BW\\WORK", 0}},
      {"style None with the reader Other, which has no file of its own",
       "\xA9\xC0\xBE\xC8\xCD\r\nC:\\BW\\TAGS\\\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 0 \r\n"s,
       {1, 1, 6, 1, 4, 1, "", "", "C:\\BW\\TAGS", "C:\\BW\\WORK", 0}},
      {"an Other name typed in lower case is saved upper-cased",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\MY.TAG\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s,
       {1, 1, 4, 1, 2, 2, "TAGLINES.BW", "MY.TAG", "C:\\BW\\TAGS", "C:\\BW\\WORK", 250}},
      {"another reader's file is an Other name",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.MR\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s,
       {1, 1, 4, 1, 2, 2, "TAGLINES.BW", "TAGLINES.MR", "C:\\BW\\TAGS", "C:\\BW\\WORK", 250}},
      {"an Other name of twelve characters, bytes above 127 in it",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\\x84\x94XXXXX.TAG\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s,
       {1, 1, 4, 1, 2, 2, "TAGLINES.BW", "\x84\x94XXXXX.TAG", "C:\\BW\\TAGS", "C:\\BW\\WORK", 250}},
      {"an empty Other name",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 0 \r\n"s,
       {1, 1, 4, 1, 2, 2, "TAGLINES.BW", "", "C:\\BW\\TAGS", "C:\\BW\\WORK", 0}},
      {"TAGLINES.TAV",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.TAV\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s,
       {1, 1, 4, 1, 2, 1, "TAGLINES.BW", "", "C:\\BW\\TAGS", "C:\\BW\\WORK", 250}},
      {"a root directory prefix",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\TAGLINES.TAV\r\nC:\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s,
       {1, 1, 4, 1, 2, 1, "TAGLINES.BW", "", "C:", "C:\\BW\\WORK", 250}},
      {"an empty prefix (a directory of backslashes only)",
       "\xA9\xC0\xC4\xC8\xCE\r\n\\TAGLINES.TAV\r\n\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s,
       {1, 1, 4, 1, 2, 1, "TAGLINES.BW", "", "", "C:\\BW\\WORK", 250}},
      {"a relative signature directory with bytes above 127",
       "\xA9\xC0\xC4\xC8\xCE\r\nBW\\\x84T\x94[Z]{}~\\TAGLINES.BW\r\nBW\\\x84T\x94[Z]{}~\\TAV.TXT\r\n\x81"
       "BER@`\r\n 250 \r\n"s,
       {1, 1, 4, 1, 2, 3, "TAGLINES.BW", "", "BW\\\x84T\x94[Z]{}~",
        "\x81"
        "BER@`",
        250}},
      {"a monochrome screen with the Monitor field on VGA/EGA",
       "\xAA\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 250 \r\n"s,
       {0, 1, 4, 1, 2, 3, "TAGLINES.BW", "", "C:\\BW\\TAGS", "C:\\BW\\WORK", 250}},
      {"an empty work directory",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\n\r\n 250 \r\n"s,
       {1, 1, 4, 1, 2, 3, "TAGLINES.BW", "", "C:\\BW\\TAGS", "", 250}},
      {"a count past what a 4-byte float holds exactly",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n 16777217 \r\n"s,
       {1, 1, 4, 1, 2, 3, "TAGLINES.BW", "", "C:\\BW\\TAGS", "C:\\BW\\WORK", 16777217}},
      {"the largest count",
       "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGS\\TAGLINES.BW\r\nC:\\BW\\TAGS\\TAV.TXT\r\nC:\\BW\\WORK\r\n"
       " 18446744073709551615 \r\n"s,
       {1, 1, 4, 1, 2, 3, "TAGLINES.BW", "", "C:\\BW\\TAGS", "C:\\BW\\WORK", 18446744073709551615ULL}},
  };
  for (const Case& c : cases) {
    const ConfigReadResult r = ReadConfigBytes(c.bytes);
    // The settings of a refused file are not worth comparing, so the test stops here and shows the
    // line and the problem.
    ASSERT_TRUE(r.ok()) << c.name << ": line " << r.line << ": " << r.problem;
    ExpectSettings(r.settings, c.settings, c.name);
    // Writing the settings again proves that nothing needed for the file was lost in reading,
    // beyond the fields compared above.
    EXPECT_EQ(ConfigFileContent(r.settings), c.bytes) << c.name << ": written back";
  }
}

// Every code byte of line 1 gives its value, whatever the others are.
TEST(ReadConfigBytes, EveryCodeByteGivesItsChoice) {
  struct Code {
    // The screen field is reached in the same way as the choices, although its values start at 0.
    int FormState::*field;
    std::size_t offset;
    std::vector<unsigned char> bytes;  // for the values 1, 2, ...
  };
  const Code codes[] = {
      {&FormState::colorScreen, 0, {0xAA, 0xA9}},  // the values 0 and 1
      {&FormState::monitorChoice, 1, {0xC0, 0xC1, 0xC2}},
      {&FormState::readerChoice, 2, {0xC6, 0xC3, 0xC7, 0xC4, 0xC5, 0xBE}},
      {&FormState::tearlineChoice, 3, {0xC8, 0xC9}},
      {&FormState::styleChoice, 4, {0xCB, 0xCE, 0xCA}},  // None needs another line 2
  };
  for (const Code& code : codes) {
    for (std::size_t v = 0; v < code.bytes.size(); ++v) {
      // The string is built anew for each value, so exactly one code byte differs from a valid
      // file. The empty fourth line is valid too and stands for an empty work directory.
      std::string bytes = "\xA9\xC0\xC4\xC8\xCE\r\nC:\\T\\TAGLINES.TAV\r\nC:\\T\\TAV.TXT\r\n\r\n 0 \r\n";
      bytes[code.offset] = static_cast<char>(code.bytes[v]);
      const ConfigReadResult r = ReadConfigBytes(bytes);
      ASSERT_TRUE(r.ok()) << "offset " << code.offset << ": line " << r.line << ": " << r.problem;
      // The screen is the one field counted from 0: A9 at index 1 means 1, while BE at index 5 of
      // the reader row means choice 6.
      const int expected = static_cast<int>(v) + (code.offset == 0 ? 0 : 1);
      EXPECT_EQ(r.settings.*code.field, expected) << "offset " << code.offset;
    }
  }
}

TEST(ReadConfigBytes, RefusesWhatTheProgramCouldNotHaveWritten) {
  // Joined in order, these five lines are the valid 70-byte example. A case replaces, drops or
  // adds a piece, so the refusal can be traced to that piece.
  const std::string l1 = "\xA9\xC0\xC4\xC8\xCE\r\n";
  const std::string l2 = "C:\\BW\\TAGS\\TAGLINES.BW\r\n";
  const std::string l3 = "C:\\BW\\TAGS\\TAV.TXT\r\n";
  const std::string l4 = "C:\\BW\\WORK\r\n";
  const std::string l5 = " 250 \r\n";
  struct Case {
    const char* name;
    std::string bytes;
    int line;
    // Matching a part leaves the rest of the wording free to change without touching the table.
    const char* problem;  // a part of the message
  };
  const Case cases[] = {
      {"an empty file", "", 1, "the file is empty"},
      {"too short for line 1", "\xA9\xC0\xC4", 1, "does not end with CR LF"},
      {"four code bytes", "\xA9\xC0\xC4\xC8\r\n" + l2 + l3 + l4 + l5, 1, "has 4 bytes"},
      {"six code bytes", "\xA9\xC0\xC4\xC8\xCE\xCE\r\n" + l2 + l3 + l4 + l5, 1, "has 6 bytes"},
      {"an unknown screen code", "A\xC0\xC4\xC8\xCE\r\n" + l2 + l3 + l4 + l5, 1,
       "byte 1 is 41h, not a screen code"},
      {"an unknown monitor code", "\xA9\xC3\xC4\xC8\xCE\r\n" + l2 + l3 + l4 + l5, 1,
       "byte 2 is C3h, not a monitor"},
      {"an unknown reader code", "\xA9\xC0\xC0\xC8\xCE\r\n" + l2 + l3 + l4 + l5, 1,
       "byte 3 is C0h, not a reader"},
      {"an unknown tearline code", "\xA9\xC0\xC4\xCA\xCE\r\n" + l2 + l3 + l4 + l5, 1,
       "byte 4 is CAh, not a tearline"},
      {"an unknown style code", "\xA9\xC0\xC4\xC8\xC8\r\n" + l2 + l3 + l4 + l5, 1,
       "byte 5 is C8h, not a tagline style"},
      {"line ends of LF alone", "\xA9\xC0\xC4\xC8\xCE\nC:\\BW\\TAGS\\TAGLINES.BW\n", 1, "line feed alone"},
      {"line 2 ended by LF alone", l1 + "C:\\BW\\TAGS\\TAGLINES.BW\n" + l3 + l4 + l5, 2, "line feed alone"},
      {"a carriage return inside line 4", l1 + l2 + l3 + "C:\\BW\rWORK\r\n" + l5, 4,
       "carriage return without"},
      {"the file ends after line 3", l1 + l2 + l3, 4, "the file ends after line 3"},
      {"the last line without CR LF", l1 + l2 + l3 + l4 + " 250 ", 5, "does not end with CR LF"},
      {"a sixth line", l1 + l2 + l3 + l4 + l5 + "MORE\r\n", 6, "more after line 5"},
      {"more after Ctrl-Z padding", l1 + l2 + l3 + l4 + l5 + "\x1A\x1A 7 \r\n", 6, "more after line 5"},
      {"Ctrl-Z padding before line 5 ends", l1 + l2 + l3 + l4 + " 250 \x1A\x1A", 5,
       "does not end with CR LF"},
      {"line 3 not ending in \\TAV.TXT", l1 + l2 + "C:\\BW\\TAGS\\TAV.TX\r\n" + l4 + l5, 3, "\\TAV.TXT"},
      {"line 3 shorter than \\TAV.TXT", l1 + l2 + "TXT\r\n" + l4 + l5, 3, "\\TAV.TXT"},
      {"line 3 not matching line 2", l1 + "C:\\BW\\TAGLINES.BW\r\n" + l3 + l4 + l5, 3, "not the one line 2"},
      {"line 2 shorter than the directory", l1 + "C:\\BW\r\n" + l3 + l4 + l5, 3, "not the one line 2"},
      {"line 2 without the backslash after the directory", l1 + "C:\\BW\\TAGSX\r\n" + l3 + l4 + l5, 3,
       "not the one line 2"},
      {"a signature directory ending in a backslash",
       l1 + "C:\\BW\\\\TAGLINES.BW\r\nC:\\BW\\\\TAV.TXT\r\n" + l4 + l5, 3, "ends in \\"},
      {"a lower-case signature directory", l1 + "c:\\bw\\TAGLINES.BW\r\nc:\\bw\\TAV.TXT\r\n" + l4 + l5, 3,
       "lower-case"},
      {"a signature directory with a character its field refuses",
       l1 + "C:\\B*W\\TAGLINES.BW\r\nC:\\B*W\\TAV.TXT\r\n" + l4 + l5, 3, "holds '*'"},
      {"a signature directory with a blank", l1 + "C:\\B W\\TAGLINES.BW\r\nC:\\B W\\TAV.TXT\r\n" + l4 + l5, 3,
       "holds byte 20h"},
      {"an Other name longer than its field", l1 + "C:\\BW\\TAGS\\TAGLINES.BWXX\r\n" + l3 + l4 + l5, 2,
       "longer than the 12"},
      {"a lower-case Other name", l1 + "C:\\BW\\TAGS\\my.tag\r\n" + l3 + l4 + l5, 2, "lower-case"},
      {"an Other name with a backslash", l1 + "C:\\BW\\TAGS\\SUB\\MY.TAG\r\n" + l3 + l4 + l5, 2,
       "holds '\\'"},
      {"an Other name with a blank", l1 + "C:\\BW\\TAGS\\MY TAG\r\n" + l3 + l4 + l5, 2, "holds byte 20h"},
      {"a tab in the Other name", l1 + "C:\\BW\\TAGS\\MY\tTAG\r\n" + l3 + l4 + l5, 2, "holds byte 09h"},
      {"style None with a tagline file name", "\xA9\xC0\xC4\xC8\xCD\r\n" + l2 + l3 + l4 + " 0 \r\n", 2,
       "style None"},
      {"a lower-case work directory", l1 + l2 + l3 + "c:\\bw\\work\r\n" + l5, 4, "lower-case"},
      {"a work directory with a character its field refuses", l1 + l2 + l3 + "C:\\BW|WORK\r\n" + l5, 4,
       "holds '|'"},
      {"a work directory with a NUL", l1 + l2 + l3 + "C:\\BW"s + '\0' + "\r\n" + l5, 4, "holds byte 00h"},
      {"a count without blanks", l1 + l2 + l3 + l4 + "250\r\n", 5, "not a tagline count"},
      {"a count without digits", l1 + l2 + l3 + l4 + "  \r\n", 5, "not a tagline count"},
      {"a negative count", l1 + l2 + l3 + l4 + " -1 \r\n", 5, "not a tagline count"},
      {"a count with a decimal point", l1 + l2 + l3 + l4 + " 250.0 \r\n", 5, "not a tagline count"},
      {"a count with two trailing blanks", l1 + l2 + l3 + l4 + " 250  \r\n", 5, "not a tagline count"},
      {"a count with a leading zero", l1 + l2 + l3 + l4 + " 0250 \r\n", 5, "leading zero"},
      {"a count too large for any counter", l1 + l2 + l3 + l4 + " 18446744073709551616 \r\n", 5, "too large"},
  };
  for (const Case& c : cases) {
    const ConfigReadResult r = ReadConfigBytes(c.bytes);
    // A case that is wrongly accepted does not end the loop, so the remaining rows are still
    // tried.
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.line, c.line) << c.name << ": " << r.problem;
    // An empty message fails here as well, since no row has an empty text to look for.
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << c.name << ": " << r.problem;
  }
}

// A file rewritten in place over a longer one holds, until it is cut to
// its length, the new bytes and Ctrl-Z (the DOS end-of-text mark) up to the
// old length: that is the new file.
TEST(ReadConfigBytes, TakesCtrlZPaddingAfterLine5AsTheEndOfTheFile) {
  // These are 55 bytes: 7 + 19 + 15 + 7 + 7. TAGLINES.MR is an Other name here, because the reader
  // code is C4.
  const std::string file =
      "\xA9\xC0\xC4\xC8\xCE\r\nC:\\BW\\TAGLINES.MR\r\nC:\\BW\\TAV.TXT\r\nC:\\BW\r\n 250 \r\n";
  // The file is read without padding first, so that a failure in the loop can only come from the
  // padding.
  const ConfigReadResult plain = ReadConfigBytes(file);
  ASSERT_TRUE(plain.ok()) << plain.problem;
  // The lengths go from a single byte to many times the file's own 55 bytes, so the result must
  // not depend on how much padding there is.
  for (const std::size_t padding : {std::size_t{1}, std::size_t{700}, std::size_t{5000}}) {
    const ConfigReadResult padded = ReadConfigBytes(file + std::string(padding, '\x1A'));
    EXPECT_TRUE(padded.ok()) << padding << ": line " << padded.line << ": " << padded.problem;
    // The padding is not part of the settings; writing them again gives the 55 bytes alone.
    EXPECT_EQ(ConfigFileContent(padded.settings), file) << padding;
  }
}

// write -> read -> write gives the same bytes for every combination of the
// choices, and for the texts as the form holds them before saving.
TEST(ReadConfigBytes, RoundTripOfFormStates) {
  struct Texts {
    const char* name;
    // These are texts as typed, so they may hold lower case and trailing backslashes, which the
    // reader refuses in a file. The writer has to convert them before the bytes can be read back.
    std::string signatureDir, workDir, otherFile;
  };
  // The control bytes 01h, 1Fh and 7Fh must pass through both ways, unlike the NUL, tab and blank
  // refused above. The name abcdefgh.ijk has exactly 12 characters, the longest that is accepted.
  const Texts texts[] = {
      {"typed in lower case with trailing backslashes", "c:\\bw\\tags\\\\", "c:\\bw\\work", "my.tag"},
      {"a root directory", "C:\\", "", "X"},
      {"backslashes only", "\\\\\\", "\\", ""},
      {"bytes above 127 and control bytes", "\x84t\x94\x01",
       "\x81"
       "ber\x7F",
       "\xA4x.t\x1F"},
      {"a name as long as the Other field", "tags", "w", "abcdefgh.ijk"},
  };
  // Each text goes through 2 * 6 * 4 * 3 = 144 combinations, 720 for the five of them.
  for (const Texts& t : texts) {
    for (int color = 0; color <= 1; ++color)
      for (int reader = 1; reader <= 6; ++reader)
        for (int style = 1; style <= 4; ++style)
          for (int choice = 1; choice <= 3; ++choice) {
            // The state is local and goes to the writer as an argument, so this test needs neither
            // the shared form nor a file on disk.
            FormState f;
            f.colorScreen = color;
            // Monitor and tearline are derived from the loop values instead of having loops of
            // their own. The remainder keeps the monitor within 1 to 3: reader 1 with style 1
            // gives 3.
            f.monitorChoice = 1 + (reader + style) % 3;
            f.readerChoice = reader;
            // Choices 1 and 3 give tearline 2, and choice 2 gives tearline 1.
            f.tearlineChoice = 1 + choice % 2;
            f.styleChoice = style;
            f.taglineFileChoice = choice;
            // The loop variable does not hide the namespace of the same name, because a name
            // before :: is looked up only among namespaces, types and templates. The file must
            // belong to the reader chosen, since reading derives it from the reader code alone.
            f.readerTaglineFile = reader::TaglineFile(reader);
            f.signatureDir = t.signatureDir;
            f.workDir = t.workDir;
            f.otherTaglineFile = t.otherFile;
            // Every count lies above 16777216, where a 4-byte float no longer holds each whole
            // number: reader 1 with style 1 gives 16777217, which would be rounded.
            f.taglineCount = static_cast<std::uint64_t>(reader) * 16777216u + static_cast<unsigned>(style);
            const std::string bytes = ConfigFileContent(f);
            const ConfigReadResult r = ReadConfigBytes(bytes);
            // The text names the failing combination, as the loops themselves leave no trace in
            // the output.
            const std::string where = std::string(t.name) + ", colour " + std::to_string(color) +
                                      ", reader " + std::to_string(reader) + ", style " +
                                      std::to_string(style) + ", choice " + std::to_string(choice);
            ASSERT_TRUE(r.ok()) << where << ": line " << r.line << ": " << r.problem;
            // The bytes are compared and not the fields, because different forms can give the same
            // file. Style None drops the file name and with it the choice, lower case becomes
            // upper case, and for reader 6 an empty Other name looks the same as the reader's own
            // empty file.
            EXPECT_EQ(ConfigFileContent(r.settings), bytes) << where;
          }
  }
}

}  // namespace
}  // namespace tav
