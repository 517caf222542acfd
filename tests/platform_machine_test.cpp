/*
 * Checks the calls that stand in for the DOS machine: clearing a row, asking for the adapter,
 * testing and dating files, driving the mouse, and turning DOS names and host errors into their
 * counterparts. These calls mostly answer through Int16 reference arguments, with -1 for true, so
 * the tests preset those to odd values to show whether they were written. File names are relative
 * DOS names looked up in a ScratchDir. The path tests also depend on state shared by the whole
 * process, namely the working directory, the drive mappings, the current drive and each drive's
 * directory. They therefore set that state up anew for each case, in a fixed order, and clear the
 * mappings at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "dos/dos_errors.h"
#include "dos/dos_files.h"
#include "dos/dos_paths.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "support/harness.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// --- ClearToEol

struct ClearCase {
  // The cursor's column and the first column expected blank. They are equal in every case, because
  // the cell under the cursor is cleared too.
  int col;
  int firstBlank;
};

class ClearToEolTest : public ::testing::TestWithParam<ClearCase> {};

// Three different attributes tell the possible sources apart: 0x3F from the printed text, 0x70 in
// the cell under the cursor and 0x52 from the current colours. For column 23, columns 1 to 22 keep
// x in 0x3F, and 23 to 80 become blanks in 0x70.
TEST_P(ClearToEolTest, BlanksToTheRowEndInTheAttributeUnderTheCursor) {
  test::HeadlessPc pc;
  pc.console.SetColor(15, 3);
  pc.console.Locate(7, 1);
  pc.console.Print(std::string(80, 'x'), false);
  pc.console.Locate(8, 1);
  pc.console.Print("below", false);
  pc.screen().at(7, GetParam().col).attr = 0x70;  // the attribute under the cursor
  pc.console.SetColor(2, 5);                      // current colours: not used
  pc.console.Locate(7, GetParam().col);
  ClearToEol();
  for (int c = 1; c <= 80; ++c) {
    if (c < GetParam().firstBlank) {
      EXPECT_EQ(pc.screen().at(7, c), (Cell{'x', 0x3F})) << "column " << c;
    } else {
      EXPECT_EQ(pc.screen().at(7, c), (Cell{' ', 0x70})) << "column " << c;
    }
  }
  EXPECT_EQ(pc.Row(8), "below") << "nothing past the row's end";
  EXPECT_EQ(pc.console.cursorRow(), 7);
  EXPECT_EQ(pc.console.cursorCol(), GetParam().col);
  EXPECT_EQ(pc.console.attr(), 0x52) << "colours unchanged";
}

INSTANTIATE_TEST_SUITE_P(Columns, ClearToEolTest,
                         ::testing::Values(ClearCase{1, 1}, ClearCase{23, 23}, ClearCase{80, 80}));

TEST(IsColorAdapterTest, FollowsTheBackend) {
  for (bool color : {true, false}) {
    test::HeadlessPc pc(color);
    // Neither possible answer, so a call that wrote nothing would fail in both rounds.
    Int16 result = 5;
    IsColorAdapter(result);
    EXPECT_EQ(result, color ? -1 : 0);
  }
}

// --- files

TEST(FileExistsTest, TrueOnlyForARegularFileThatOpensForReading) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  dir.Write("TAGS/READONLY.TAV", "x\r\n");
  fs::permissions(dir.path() / "TAGS/READONLY.TAV", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(dir.path() / "TAGS/SUB");
  ASSERT_EQ(::mkfifo((dir.path() / "TAGS/FIFO.TAV").c_str(), 0644), 0);
  fs::create_symlink("READONLY.TAV", dir.path() / "TAGS/LINK.TAV");
  // /dev/zero opens for reading without trouble, so opening alone does not tell a file from a
  // device; the type has to be looked at, through the link.
  fs::create_symlink("/dev/zero", dir.path() / "TAGS/ZERO.TAV");
  fs::create_symlink("/dev/tty", dir.path() / "TAGS/TTY.TAV");
  // Opening a FIFO for reading waits for a writer, so a check that simply opened the name would
  // hang here instead of giving 0.
  fs::create_symlink("FIFO.TAV", dir.path() / "TAGS/TOFIFO.TAV");
  fs::create_symlink("GONE.TAV", dir.path() / "TAGS/DANGLING.TAV");
  struct Case {
    std::string name;
    Int16 want;
  };
  // The name with a NUL in it is built with its full length of 22 (17 + 1 + 4); without the length
  // the string would end at the NUL and repeat the first case. A separator after a file's name
  // makes it no file.
  const Case cases[] = {
      {"TAGS\\READONLY.TAV", -1},
      {std::string("TAGS\\READONLY.TAV\0junk", 22), -1},  // the name ends at the NUL
      {"tags\\readonly.tav", -1},                         // case-insensitive
      {"TAGS\\SUB", 0},                                   // a directory
      {"TAGS\\LINK.TAV", -1},                             // a link to a regular file
      {"TAGS\\FIFO.TAV", 0},                              // FIFOs and devices are no files
      {"TAGS\\TOFIFO.TAV", 0},
      {"TAGS\\ZERO.TAV", 0},
      {"TAGS\\TTY.TAV", 0},
      {"TAGS\\DANGLING.TAV", 0},
      {"TAGS", 0},
      {"", 0},
      {"TAGS\\MISSING.TAV", 0},
      {"NOWHERE\\READONLY.TAV", 0},
      {"TAGS\\READONLY.TAV\\", 0},
      {"TAGS\\", 0},
  };
  for (const Case& c : cases) {
    Int16 result = 7;
    FileExists(c.name, result);
    EXPECT_EQ(result, c.want) << "name \"" << c.name << "\"";
  }
}

// The month doubles as the status: -1 means failure, and then day and year still hold what the
// caller had in them. A caller has to look at the month before using the other two.
TEST(FileDateTest, ReadsTheLocalDateAndLeavesDayAndYearOnFailure) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  test::SetLocalMtime(dir.Write("TAV.CFG", "x"), 1993, 9, 5, 14, 37, 52);
  Int16 month = 0, day = 0, year = 0;
  GetFileDate("TAV.CFG", month, day, year);
  EXPECT_EQ(month, 9);
  EXPECT_EQ(day, 5);
  EXPECT_EQ(year, 1993);
  GetFileDate("tav.cfg", month, day, year);
  EXPECT_EQ(month, 9) << "found case-insensitively";

  // Values no earlier call returned, so the checks below can tell untouched arguments from
  // rewritten ones.
  month = 3;
  day = 4;
  year = 2001;
  GetFileDate("MISSING.CFG", month, day, year);
  EXPECT_EQ(month, -1);
  EXPECT_EQ(day, 4);
  EXPECT_EQ(year, 2001);

  month = 3;
  fs::create_directory(dir.path() / "DIR");
  GetFileDate("DIR", month, day, year);
  EXPECT_EQ(month, -1) << "a directory does not open as a file";
}

// A DOS date holds the years 1980 to 2107. A date outside is moved to the nearest end as a whole,
// not just in its year: 15 June 1975 reads as 1 January 1980, and 15 June 2150 as 31 December
// 2107.
TEST(FileDateTest, HostDatesOutsideTheDosRangeAreClamped) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  struct Case {
    int year;
    Int16 month, day, wantYear;
  };
  for (const Case& c : {Case{1975, 1, 1, 1980}, Case{2150, 12, 31, 2107}}) {
    test::SetLocalMtime(dir.Write("OLD.CFG", "x"), c.year, 6, 15, 12, 0, 0);
    Int16 month = 0, day = 0, year = 0;
    GetFileDate("OLD.CFG", month, day, year);
    EXPECT_EQ(year, c.wantYear);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
  }
}

// `wantSecond` differs from `second` where DOS cannot store it: seconds are kept in units of two,
// so 31 becomes 30 and 59 becomes 58.
struct StampCase {
  Int16 year;
  Int16 second;
  int wantSecond;
};

class SetFileDateTimeTest : public ::testing::TestWithParam<StampCase> {};

// The month goes in and the status comes out of the same argument, which still holds 9 after
// success. Reading the stamp back from the host file shows that the local time was written.
TEST_P(SetFileDateTimeTest, StampsTheDateAndTimeAsDosStoresThem) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  fs::path file = dir.Write("TAV.CFG", "content");
  Int16 month = 9;
  SetFileDateTime("TAV.CFG", month, 5, GetParam().year, 14, 37, GetParam().second);
  EXPECT_EQ(month, 9);
  EXPECT_EQ(test::LocalMtime(file), (std::array<int, 6>{1993, 9, 5, 14, 37, GetParam().wantSecond}));
  EXPECT_EQ(dir.Read("TAV.CFG"), "content") << "the file is not truncated";
}

// Every row has to mean 1993, since the test body expects that year; 93 covers the two-digit form.
INSTANTIATE_TEST_SUITE_P(Table, SetFileDateTimeTest,
                         ::testing::Values(StampCase{1993, 0, 0}, StampCase{93, 0, 0},
                                           StampCase{1993, 31, 30}, StampCase{1993, 59, 58}));

// Permission bits do not stop root from opening a file for writing, so the refusal cannot rest on
// a failed open. The old stamp must survive, and -1 comes back in the month.
TEST(SetFileDateTimeTest, RefusesAReadOnlyOrMissingFileEvenForRoot) {
  test::HeadlessPc pc;
  test::ScratchDir dir;
  fs::path file = dir.Write("TAV.CFG", "x");
  test::SetLocalMtime(file, 2001, 2, 3, 4, 5, 6);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Int16 month = 9;
  SetFileDateTime("TAV.CFG", month, 5, 1993, 14, 37, 0);
  EXPECT_EQ(month, -1);
  EXPECT_EQ(test::LocalMtime(file), (std::array<int, 6>{2001, 2, 3, 4, 5, 6}));
  month = 9;
  SetFileDateTime("NONE.CFG", month, 5, 1993, 14, 37, 0);
  EXPECT_EQ(month, -1);
}

// --- the mouse driver

TEST(MouseDriverTest, PressCountsResetOnQueryAndHidesNeedAsManyShows) {
  test::HeadlessPc pc(true, 2);
  Int16 buttons = 0;
  MouseReset(buttons);
  EXPECT_EQ(buttons, 2);
  EXPECT_FALSE(pc.console.mouse().visible()) << "reset leaves the pointer hidden";
  MouseShow();
  EXPECT_TRUE(pc.console.mouse().visible());
  MouseShow();
  MouseHide();
  EXPECT_FALSE(pc.console.mouse().visible()) << "shows never raise the counter above visible";
  MouseHide();
  MouseShow();
  EXPECT_FALSE(pc.console.mouse().visible()) << "two hides need two shows";
  MouseShow();
  EXPECT_TRUE(pc.console.mouse().visible());

  // Button 0 is the left one and 1 the right. Asking for the counts clears them, so the second
  // query gives 0 for both although nothing was released.
  pc.console.mouse().Press(0);
  pc.console.mouse().Press(0);
  pc.console.mouse().Press(1);
  Int16 left = 0, right = 0;
  MousePressCounts(left, right);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 1);
  MousePressCounts(left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);

  MouseSetPos(639, 199);
  Int16 x = 0, y = 0;
  MouseGetPos(x, y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 199);
  // The last two numbers are the greatest x and y. A pointer already outside the new range is
  // moved to its edge at once, here from 639,199 to 100,50.
  MouseSetRange(8, 8, 100, 50);
  MouseGetPos(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  Int16 l = 0, r = 0;
  // The state is the button's present position, not its history: one release ends the left
  // button's press, though it was pressed twice above. A button that is down reads -1.
  pc.console.mouse().Release(0);
  pc.console.mouse().Press(1);
  MouseButtonState(l, r);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, -1);
}

// The second argument of HeadlessPc is the number of buttons, and 0 stands for no driver.
TEST(MouseDriverTest, WithoutADriverResetGivesNoButtons) {
  test::HeadlessPc pc(true, 0);
  Int16 buttons = 5;
  MouseReset(buttons);
  EXPECT_EQ(buttons, 0);
}

// --- DOS names and errors

TEST(DosPathTest, MapsSeparatorsDrivesAndCase) {
  test::ScratchDir dir;
  dir.Write("Tags/Sub Dir/MyTags.tav", "x");
  struct Case {
    std::string dos;
    std::string host;
  };
  // With no drives mapped, C: is the host's root. A part of the name that exists takes the host's
  // spelling and a missing part stays as typed, so TAGS\NEW\FILE.TAV becomes Tags/NEW/FILE.TAV.
  // The name with a NUL is given its length, 9, so that the part behind the NUL really reaches the
  // function, which must ignore it.
  const Case cases[] = {
      {"", ""},
      {"\\", "/"},
      {"C:\\TAGLINES.MR", "/TAGLINES.MR"},
      {"\\TAGLINES.MR", "/TAGLINES.MR"},
      {"c:\\tmp", "/tmp"},
      {"C:", "."},
      {"C:TAGS", "Tags"},
      {"TAGS\\SUB DIR\\MYTAGS.TAV", "Tags/Sub Dir/MyTags.tav"},
      {"tags\\sub dir\\mytags.TAV", "Tags/Sub Dir/MyTags.tav"},
      {"TAGS\\NEW\\FILE.TAV", "Tags/NEW/FILE.TAV"},
      {"TAGS\\", "Tags/"},
      {".\\TAGS\\..\\TAGS", "Tags"},
      {"\x82T\x82.TAV", "\xC3\xA9T\xC3\xA9.TAV"},  // CP437 to UTF-8
      {std::string("TAGS\0MORE", 9), "Tags"},
  };
  for (const Case& c : cases) EXPECT_EQ(DosToHostPath(c.dos), c.host) << "DOS name " << c.dos;
}

// Drive mappings for the length of a test.
struct MappedDrives {
  // The mappings belong to the process, not to a test, and would change the paths of later tests.
  // The destructor also clears them when a failed ASSERT leaves the test early.
  ~MappedDrives() { ClearDriveMappings(); }
};

TEST(DosPathTest, MappedDrivesResolveUnderTheirDirectories) {
  test::ScratchDir dir;
  dir.Write("dos/Tags/MyTags.tav", "x");
  dir.Write("d/Files/X.TAG", "x");
  const std::string c = (dir.path() / "dos").string();
  const std::string d = (dir.path() / "d").string();
  struct Case {
    char current;  // 0: none set (C:)
    std::string dos;
    std::string host;
  };
  // C:TAGS stays "TAGS" because it is looked up in the working directory, which holds only dos and
  // d; the Tags directory lies under the mapped C:. D:FILES has no such working directory to start
  // from and so gets a full path.
  const Case cases[] = {
      {0, "C:\\TAGS\\MYTAGS.TAV", c + "/Tags/MyTags.tav"},
      {0, "c:\\tags\\mytags.tav", c + "/Tags/MyTags.tav"},
      {0, "\\TAGS\\MYTAGS.TAV", c + "/Tags/MyTags.tav"},  // on the current drive C:
      {0, "C:\\", c + "/"},
      {0, "\\", c + "/"},
      {0, "\\\\TAGS", c + "/Tags"},  // an empty directory before the name
      {0, "D:\\FILES\\X.TAG", d + "/Files/X.TAG"},
      {0, "D:FILES", d + "/Files"},  // another drive: from its root
      {0, "C:TAGS", "TAGS"},         // the current drive: from the working directory
      {0, "C:", "."},
      {0, "TAGS\\X", "TAGS/X"},  // relative names stay relative
      {0, "E:\\TAGS", "/TAGS"},  // a drive not mapped keeps the host root
      {'D', "\\FILES\\X.TAG", d + "/Files/X.TAG"},
      {'D', "C:\\TAGS", c + "/Tags"},
      {'E', "\\TAGS", "/TAGS"},  // a current drive that is not mapped
  };
  MappedDrives cleanup;
  for (const Case& k : cases) {
    // Each case maps its drives afresh, so none rests on what an earlier one set.
    ClearDriveMappings();
    MapDrive('C', c);
    MapDrive('d', d + "/");  // either case, a trailing slash or none
    if (k.current != 0) SetCurrentDrive(k.current);
    EXPECT_EQ(DosToHostPath(k.dos), k.host)
        << "DOS name " << k.dos << " on drive " << (k.current ? k.current : 'C');
  }
  ClearDriveMappings();
  EXPECT_EQ(DosToHostPath("C:\\TAGS"), "/TAGS") << "no mappings: the host root again";
}

// "." and ".." resolved as DOS does, before the host is asked: ".." at a
// drive's root stays there, so a name never reaches the host directory
// `escape` beside the one that C: maps to.
TEST(DosPathTest, DotsStayOnTheirDrive) {
  test::ScratchDir dir;
  dir.Write("dos/TAV/SUB/X.TAG", "x");
  dir.Write("dos/Tags/T.TAG", "x");
  dir.Write("escape/TAGLINES.MR", "x");
  dir.Write("d/Files/X.TAG", "x");
  dir.Write("work/w.tag", "x");
  // The host gives its working directory with symbolic links resolved, so the drives and the
  // expected paths must be resolved too, or equal directories would compare as different.
  const std::string top = std::filesystem::canonical(dir.path()).string();
  const std::string c = top + "/dos";
  const std::string d = top + "/d";
  enum Where {
    kOutside,   // working directory .../work, outside C:'s directory
    kInTav,     // working directory C:\TAV, taken from the host
    kCdSub,     // CD C:\TAV\SUB, not entered
    kUnmapped,  // no drives mapped, working directory .../dos/TAV
  };
  struct Case {
    Where where;
    std::string dos;
    std::string host;
  };
  // An expected ESCAPE in capitals shows that the name was not matched to the host's `escape`
  // directory, which lies one level above C:'s root. In C:\TAV\SUB\..\..\..\ESCAPE two of the dots
  // undo TAV and SUB, and the third has no effect at the root. A name that climbs out of the
  // entered directory can no longer be relative and comes back as a full path.
  const Case cases[] = {
      // at the root, with a drive or on the current one
      {kOutside, "C:\\..\\ESCAPE", c + "/ESCAPE"},
      {kOutside, "C:\\..\\..\\..\\ESCAPE\\TAGLINES.MR", c + "/ESCAPE/TAGLINES.MR"},
      {kOutside, "\\..\\ESCAPE", c + "/ESCAPE"},
      {kOutside, "C:\\..", c + "/"},
      {kOutside, "C:\\.\\TAGS\\.\\T.TAG", c + "/Tags/T.TAG"},
      {kOutside, "D:\\..\\FILES\\X.TAG", d + "/Files/X.TAG"},
      // below the root
      {kOutside, "C:\\TAV\\..\\TAGS", c + "/Tags"},
      {kOutside, "C:\\TAV\\SUB\\..\\..\\..\\ESCAPE", c + "/ESCAPE"},
      {kOutside, "C:\\TAV\\..\\TAV\\SUB\\X.TAG", c + "/TAV/SUB/X.TAG"},
      {kOutside, "C:\\TAV\\SUB\\..", c + "/TAV"},
      // relative, from a working directory that is no DOS directory: ".."
      // stops there
      {kOutside, "..\\ESCAPE", "ESCAPE"},
      {kOutside, "SUB\\..\\..\\ESCAPE", "ESCAPE"},
      {kOutside, "SUB\\..\\W.TAG", "w.tag"},
      // relative, from C:\TAV
      {kInTav, "SUB\\X.TAG", "SUB/X.TAG"},
      {kInTav, ".\\SUB\\.\\X.TAG", "SUB/X.TAG"},
      {kInTav, "SUB\\..", "."},
      {kInTav, "..\\TAGS", c + "/Tags"},
      {kInTav, "..\\..\\ESCAPE", c + "/ESCAPE"},
      {kInTav, "SUB\\..\\..\\..\\..\\ESCAPE", c + "/ESCAPE"},
      {kInTav, "C:..\\TAGS", c + "/Tags"},
      {kInTav, "D:..\\FILES", d + "/Files"},  // another drive: from its own current directory, the root
      // relative, from a current directory not entered
      {kCdSub, "X.TAG", c + "/TAV/SUB/X.TAG"},
      {kCdSub, "..\\..\\TAGS\\T.TAG", c + "/Tags/T.TAG"},
      {kCdSub, "..\\..\\..\\ESCAPE", c + "/ESCAPE"},
      {kCdSub, "C:.", c + "/TAV/SUB"},
      // without mappings C: is the host root, and ".." climbs the host's directories
      {kUnmapped, "..\\..\\ESCAPE\\TAGLINES.MR", top + "/escape/TAGLINES.MR"},
      {kUnmapped, "\\..\\TMP", "/tmp"},
  };
  MappedDrives cleanup;
  for (const Case& k : cases) {
    ClearDriveMappings();
    // Starts every case from the same place, since the one before may have moved into TAV.
    ASSERT_EQ(::chdir((top + "/work").c_str()), 0);
    if (k.where != kUnmapped) {
      MapDrive('C', c);
      MapDrive('D', d);
    }
    // This has to come before TakeWorkingDirectory below, which works out the DOS directory from
    // where the process stands.
    if (k.where == kInTav || k.where == kUnmapped) {
      ASSERT_EQ(::chdir((c + "/TAV").c_str()), 0);
    }
    // ChangeDirectory moves only the DOS side while the process stays in work, so names in this
    // group must come back as full paths. The other groups take the DOS directory from the host's.
    if (k.where == kCdSub)
      ChangeDirectory("C:\\TAV\\.\\SUB");
    else
      TakeWorkingDirectory();
    EXPECT_EQ(DosToHostPath(k.dos), k.host) << "DOS name " << k.dos << " (case group " << k.where << ")";
  }
  // Goes back to the scratch directory, out of the directories the cases entered.
  ASSERT_EQ(::chdir(top.c_str()), 0);
}

// CD as DOS has it: relative to the drive's current directory, which each
// drive keeps; the host directory of the current one.
TEST(DosPathTest, ChangeDirectoryKeepsACurrentDirectoryPerDrive) {
  test::ScratchDir dir;
  dir.Write("c/Tav/Sub/X", "x");
  dir.Write("d/Files/X.TAG", "x");
  const std::string c = (dir.path() / "c").string();
  const std::string d = (dir.path() / "d").string();
  MappedDrives cleanup;
  ClearDriveMappings();
  MapDrive('C', c);
  MapDrive('D', d);
  EXPECT_EQ(CurrentDirectoryHostPath(), c + "/");
  ChangeDirectory("tav");
  // SUB is entered, left and entered again, which ends in C:\TAV\SUB. The result is spelled as on
  // the host, Tav/Sub, whatever case was typed.
  ChangeDirectory("SUB\\..\\.\\SUB");
  EXPECT_EQ(CurrentDirectoryHostPath(), c + "/Tav/Sub");
  ChangeDirectory("D:FILES");
  EXPECT_EQ(CurrentDirectoryHostPath(), c + "/Tav/Sub") << "CD D:... leaves C: as it is";
  EXPECT_EQ(DosToHostPath("D:X.TAG"), d + "/Files/X.TAG");
  SetCurrentDrive('D');
  EXPECT_EQ(CurrentDirectoryHostPath(), d + "/Files");
  EXPECT_EQ(DosToHostPath("X.TAG"), d + "/Files/X.TAG");
  EXPECT_EQ(DosToHostPath("C:X"), c + "/Tav/Sub/X");
  // D: is in Files, one level below its root, so the first ".." reaches the root and the other two
  // stay there.
  ChangeDirectory("..\\..\\..");
  EXPECT_EQ(CurrentDirectoryHostPath(), d + "/");
  // D: is still the current drive, so this changes only the directory C: remembers, as the next
  // line shows.
  ChangeDirectory("C:\\");
  EXPECT_EQ(DosToHostPath("C:TAV"), c + "/Tav");
  // Entered: relative names are relative host paths again.
  ASSERT_EQ(::chdir(d.c_str()), 0);
  // Says that the process now stands in the current drive's directory, D:'s root, so it must
  // follow the chdir. Until then names on the current drive get full paths.
  EnteredCurrentDirectory();
  EXPECT_EQ(DosToHostPath("FILES\\X.TAG"), "Files/X.TAG");
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
}

// A read-only drive (a CD-ROM) refuses every name on it for writing, with
// DOS's "write protected" number, whichever way the name reaches it; a
// relative name in a working directory outside the drives reaches none.
TEST(DosPathTest, NamesOnAReadOnlyDriveAreNeverWritten) {
  test::ScratchDir dir;
  dir.Write("c/TAV/X", "x");
  dir.Write("cd/TAV/X", "x");
  const std::string top = std::filesystem::canonical(dir.path()).string();
  MappedDrives cleanup;
  struct Case {
    const char* what;
    char current;   // the current drive, entered at its TAV
    // Off the drives a relative name is just a host file, so it may be written even with D:
    // current. A rooted name still means D: and is refused.
    bool offDrive;  // the working directory is outside every drive
    const char* dos;
    bool readOnly;
  };
  const Case cases[] = {
      {"drive letter", 'C', false, "D:\\TAV\\TAV.CFG", true},
      {"relative on the current drive", 'D', false, "TAV.CFG", true},
      {"rooted on the current drive", 'D', false, "\\TAV\\TAV.CFG", true},
      {"lower-case letter", 'C', false, "d:TAV.CFG", true},
      {"another drive", 'D', false, "C:\\TAV\\TAV.CFG", false},
      {"relative on a writable drive", 'C', false, "TAV.CFG", false},
      {"outside every drive", 'D', true, "TAV.CFG", false},
      {"rooted, outside every drive", 'D', true, "\\TAV.CFG", true},
  };
  for (const Case& k : cases) {
    ClearDriveMappings();
    MapDrive('C', top + "/c");
    MapDrive('D', top + "/cd", true);
    // The current drive comes first, because \TAV below has no letter and applies to it. The host
    // directory is entered next, and only then is the entry reported.
    SetCurrentDrive(k.current);
    if (k.offDrive) {
      ASSERT_EQ(::chdir(top.c_str()), 0);
      TakeWorkingDirectory();
    } else {
      ChangeDirectory("\\TAV");
      ASSERT_EQ(::chdir(CurrentDirectoryHostPath().c_str()), 0);
      EnteredCurrentDirectory();
    }
    EXPECT_EQ(IsOnReadOnlyDrive(k.dos), k.readOnly) << k.what;
    // Both outcomes are checked: a writable name must give the same path as for reading, and a
    // read-only one must throw. The EXPECT_FALSE after the call is what catches a read-only name
    // that was let through.
    try {
      EXPECT_EQ(DosToHostPathForWriting(k.dos), DosToHostPath(k.dos)) << k.what;
      EXPECT_FALSE(k.readOnly) << k.what << ": not refused";
    } catch (const DosError& e) {
      EXPECT_TRUE(k.readOnly) << k.what << ": refused";
      EXPECT_EQ(e.number(), doserr::kPermission) << k.what;
    }
  }
  // A disk image's drive, which maps to no directory, is read-only too.
  ClearDriveMappings();
  // Here E: has no directory at all, so the answer must come from the drive's letter and not from
  // a host path.
  SetDriveReadOnly('E');
  EXPECT_TRUE(IsOnReadOnlyDrive("E:\\TAV.CFG"));
  EXPECT_FALSE(IsOnReadOnlyDrive("C:\\TAV.CFG"));
  ASSERT_EQ(::chdir(top.c_str()), 0);
}

// Several host errors share one number: a full disk and an exceeded quota are both 61, and EACCES,
// EPERM and EROFS are all 70. An error with no number of its own, such as EINVAL, becomes kOther.
TEST(DosErrorTest, HostErrorsMapToTheNumbersTheProgramTellsApart) {
  struct Case {
    int err;
    int dos;
  };
  const Case cases[] = {{ENOMEM, 7},  {EIO, 57},       {ENOSPC, 61},  {EDQUOT, 61}, {EMFILE, 67},
                        {ENFILE, 67}, {EACCES, 70},    {EPERM, 70},   {EROFS, 70},  {ENXIO, 71},
                        {ENODEV, 71}, {ENOMEDIUM, 71}, {EBADMSG, 72}, {ENOENT, 2},  {EINVAL, doserr::kOther}};
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
  try {
    // ThrowErrno must not return, so FAIL stands right behind it; the exception carries the mapped
    // number, not the errno.
    ThrowErrno(ENOSPC, "write");
    FAIL();
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), 61);
  }
}

}  // namespace
}  // namespace tav
