/*
 * Feeds DOSBox configuration text to ParseDosboxConfig, or a scratch file to ReadDosboxConfig, and
 * compares the resulting DosboxConfig with a listing written out in each case. Findings turns that
 * structure into the listing, so one string comparison covers the mounts, notes, current drive, cd
 * lines and the problem together, and an unexpected extra finding fails a case as surely as one
 * left out. The last test leaves the parser aside and checks which of several candidate files
 * FindDosboxConfig picks under a made-up home.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos/dosbox_config.h"
#include "support/harness.h"

namespace tav {
namespace {

// What the reader made of a configuration, one line a finding.
std::string Findings(const DosboxConfig& c) {
  std::string s;
  for (const DosboxMount& m : c.mounts)
    s += std::string("mount ") + m.drive + " " + m.dir + " (line " + std::to_string(m.line) + ")" +
         (m.readOnly ? " read-only" : "") + "\n";
  // A read-only image is a drive letter without a directory. An imgmount of type iso or cdrom on a
  // letter yields this entry and also a note that the image was skipped, so such a case expects
  // two lines.
  for (char d : c.readOnlyImages) s += std::string("read-only image ") + d + "\n";
  for (const DosboxNote& n : c.notes) s += "note " + std::to_string(n.line) + ": " + n.text + "\n";
  // No drive line is printed while the current drive is unset, so a case shows that DOSBox is
  // still on Z:, or went back to it, by leaving the line out.
  if (c.currentDrive) s += std::string("drive ") + *c.currentDrive + ":\n";
  for (const std::string& d : c.directories) s += "cd " + d + "\n";
  // Printed after whatever was gathered before the bad line, since those findings are kept. An
  // empty problem means the whole text was understood.
  if (!c.problem.empty()) s += "bad " + std::to_string(c.badLine) + ": " + c.problem + "\n";
  return s;
}

// One configuration and its full expected listing; `what` is only the label printed when the
// comparison fails. Line numbers in the listing count from 1 over the whole text, with the section
// header, blank lines and comments included.
struct Case {
  const char* what;
  std::string text;
  std::string findings;
};

// A CD-ROM is read-only, as DOSBox has it, whether a directory or an image.
TEST(DosboxConfigTest, CdromDrivesAreReadOnly) {
  // The type decides, before or after the path and in any letter case. The pairs matter: cdrom and
  // iso give read-only, floppy and dir do not.
  const Case cases[] = {
      {"cdrom directory", "[autoexec]\nmount d /cd -t cdrom\n", "mount D /cd (line 2) read-only\n"},
      {"iso type, before", "[autoexec]\nmount -t ISO d /cd\n", "mount D /cd (line 2) read-only\n"},
      {"dir and floppy stay writable", "[autoexec]\nmount a /fd -t floppy\nmount c /c -t dir\n",
       "mount A /fd (line 2)\nmount C /c (line 3)\n"},
      {"iso image", "[autoexec]\nimgmount e ~/cd.iso -t iso\n",
       "read-only image E\nnote 2: drive E: a disk image (imgmount), skipped\n"},
      {"cdrom image, type first", "[autoexec]\nimgmount -t cdrom e cd.cue\n",
       "read-only image E\nnote 2: drive E: a disk image (imgmount), skipped\n"},
      {"hard disk image", "[autoexec]\nimgmount 2 hd.img -t hdd -size 512,63,16,142\n",
       "note 2: a disk image (imgmount), skipped\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Findings(ParseDosboxConfig(c.text)), c.findings) << c.what;
}

TEST(DosboxConfigTest, MountLinesInEveryFormDosboxTakes) {
  const Case cases[] = {
      {"plain, quoted, options before and after the path, lower-case drive, ~",
       "[autoexec]\n"
       "mount c ~/dos\n"
       "MOUNT D \"/home/me/my dos\"\n"
       "mount e: /media/cd -t cdrom -label GAMES\n"
       "mount f -t dir -freesize 1024 ~/f\n"
       "Mount  g   \"~/g dir\"   -usecd 0 -ioctl\n"
       "@mount h /h -t floppy\n"
       "\tmount i \"\"\r\n",
       "mount C ~/dos (line 2)\n"
       "mount D /home/me/my dos (line 3)\n"
       "mount E /media/cd (line 4) read-only\n"
       "mount F ~/f (line 5)\n"
       "mount G ~/g dir (line 6)\n"
       "mount H /h (line 7)\n"
       "mount I  (line 8)\n"},
      {"listing forms map nothing; -u takes a drive back",
       "[autoexec]\nmount\nmount -cd\nmount c /c\nmount d /d\nmount -u c\nmount c /other\n",
       "mount D /d (line 5)\nmount C /other (line 7)\n"},
      {"a drive mounted twice keeps its first directory, as DOSBox does",
       "[autoexec]\nmount c /first\nmount C /second\n",
       "mount C /first (line 2)\nnote 3: drive C: is mounted already (line 2), which DOSBox keeps\n"},
      {"images and overlays are no host directories",
       "[autoexec]\n"
       "imgmount d ~/cd.iso -t iso\n"
       "IMGMOUNT 2 \"~/hard disk.img\" -size 512,63,16,142\n"
       "mount c /c\n"
       "mount c /o -t overlay\n",
       "mount C /c (line 4)\n"
       "read-only image D\n"
       "note 2: drive D: a disk image (imgmount), skipped\n"
       "note 3: a disk image (imgmount), skipped\n"
       "note 5: drive C: an overlay, skipped\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Findings(ParseDosboxConfig(c.text)), c.findings) << c.what;
}

TEST(DosboxConfigTest, DriveAndCdLinesUpToTheFirstOtherCommand) {
  const Case cases[] = {
      {"the last drive line and the cd lines on it; echo, rem and the like change nothing",
       "[autoexec]\n"
       "@echo off\n"
       "mount c ~/dos\n"
       "mount d ~/d\n"
       "d:\n"
       "c:\n"
       "cd tav\n"
       "CD..\\TAV\\SUB\n"
       "chdir \\TAV\n"
       "cd d:\\files\n"
       "rem ready\n"
       "echo.\n"
       "set PATH=Z:\\\n"
       "cd\n"
       "cd d:\n"
       "tav.exe\n"
       "d:\n"
       "cd \\\n"
       "mount e ~/e\n",
       "mount C ~/dos (line 3)\n"
       "mount D ~/d (line 4)\n"
       "mount E ~/e (line 19)\n"
       "drive C:\n"
       "cd C:tav\n"
       "cd C:..\\TAV\\SUB\n"
       "cd C:\\TAV\n"
       "cd D:\\files\n"},
      {"without a drive line DOSBox stays on its own Z:, and a cd there changes no drive of ours",
       "[autoexec]\nmount c ~/dos\ncd tav\n", "mount C ~/dos (line 2)\n"},
      {"a drive line for a drive not mounted does nothing; Z: and images have no host directory",
       "[autoexec]\nmount c /c\nimgmount d /d.iso\nc:\ne:\ncd x\nd:\ncd y\n",
       "mount C /c (line 2)\nnote 3: drive D: a disk image (imgmount), skipped\ncd C:x\n"},
      {"Z: again", "[autoexec]\nmount c /c\nc:\nz:\n", "mount C /c (line 2)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Findings(ParseDosboxConfig(c.text)), c.findings) << c.what;
}

TEST(DosboxConfigTest, OnlyTheAutoexecSectionCountsAndCommentsAreSkipped) {
  const Case cases[] = {
      {"no [autoexec]", "[sdl]\nfullscreen=false\n[dos]\nmount=c /c\n", ""},
      {"an empty file", "", ""},
      {"other sections around it, comments in it, its name in any case",
       "# mount a /a\n"
       "[sdl]\n"
       "mount b /b\n"
       "[AutoExec]\n"
       "# Lines in this section will be run at startup.\n"
       "% mount y /y\n"
       "   # mount x /x\n"
       "mount c /c\n"
       "[render]\n"
       "mount d /d\n"
       "[autoexec]\n"
       "mount e /e\n",
       "mount C /c (line 8)\nmount E /e (line 12)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Findings(ParseDosboxConfig(c.text)), c.findings) << c.what;
}

// The first line that cannot be understood ends the reading.
TEST(DosboxConfigTest, ALineThatCannotBeUnderstoodIsNamed) {
  const Case cases[] = {
      {"quote", "[autoexec]\nmount c /c\nmount d \"/my dos\nmount e /e\n",
       "mount C /c (line 2)\nbad 3: mount: a quote is not closed\n"},
      {"no directory", "[autoexec]\nmount c\n", "bad 2: mount: no directory for drive C:\n"},
      {"no drive", "[autoexec]\n\nmount cc /x\n", "bad 3: mount: 'cc' is no drive letter\n"},
      {"blanks without quotes", "[autoexec]\nmount c /my dos\n",
       "bad 2: mount: more than one directory for drive C: (a name with blanks goes in double quotes)\n"},
      {"option without value", "[autoexec]\nmount c /x -t\n", "bad 2: mount: option -t needs a value\n"},
      {"unknown type", "[autoexec]\nmount c /x -t tape\n", "bad 2: mount: unknown type 'tape'\n"},
      {"unmount two", "[autoexec]\nmount -u c d\n", "bad 2: mount -u: more than one drive\n"},
      {"imgmount quote", "[autoexec]\nimgmount d \"x.iso\n", "bad 2: imgmount: a quote is not closed\n"},
      {"cd with two names", "[autoexec]\nmount c /c\nc:\ncd a b\n",
       "mount C /c (line 2)\ndrive C:\nbad 4: cd: more than one directory\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Findings(ParseDosboxConfig(c.text)), c.findings) << c.what;
}

// A control byte inside a line, wherever it stands, makes the line a bad one:
// a NUL would otherwise cut the directory short. A tab and the CR of a CR LF
// are text.
TEST(DosboxConfigTest, AControlByteMakesABadLine) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL; a plain literal would end there when
  // turned into a std::string, and the case would test a shorter text. The check also covers lines
  // that are otherwise skipped, such as a comment in [sdl].
  const Case cases[] = {
      {"a NUL in a mount line", "[autoexec]\nmount c /dos\0junk\nc:\n"s, "bad 2: a NUL byte in the line\n"},
      {"a NUL ending a mount line", "[autoexec]\nmount c /dos\0\n"s, "bad 2: a NUL byte in the line\n"},
      {"an escape in a cd line", "[autoexec]\nmount c /c\nc:\ncd \x1b[1m\n",
       "mount C /c (line 2)\ndrive C:\nbad 4: a control byte (0x1B) in the line\n"},
      {"a DEL in a comment of another section", "[sdl]\n# \x7f\n[autoexec]\nmount c /c\n",
       "bad 2: a control byte (0x7F) in the line\n"},
      {"a Ctrl-Z at the end", "[autoexec]\nmount c /c\n\x1a",
       "mount C /c (line 2)\nbad 3: a control byte (0x1A) in the line\n"},
      {"tabs and CR LF line ends", "[autoexec]\r\nmount\tc\t/c\r\nc:\r\n", "mount C /c (line 2)\ndrive C:\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Findings(ParseDosboxConfig(c.text)), c.findings) << c.what;

  // From a file, as --dosbox reads it: the drive is not mounted at all.
  test::ScratchDir dir;
  // Cut at the NUL, the directory would read /tmp, a plausible name, so the line has to be refused
  // as a whole rather than shortened.
  dir.Write("dosbox.conf", "[autoexec]\nmount c /tmp\0junk\nc:\n"s);
  const DosboxConfig cfg = ReadDosboxConfig((dir.path() / "dosbox.conf").string());
  EXPECT_EQ(cfg.badLine, 2);
  EXPECT_EQ(cfg.problem, "a NUL byte in the line");
}

TEST(DosboxConfigTest, AFileThatCannotBeReadSaysWhy) {
  test::ScratchDir dir;
  const DosboxConfig missing = ReadDosboxConfig((dir.path() / "none.conf").string());
  EXPECT_EQ(missing.badLine, 0);
  EXPECT_EQ(missing.problem, "No such file or directory");
  EXPECT_EQ(ReadDosboxConfig(dir.path().string()).problem, "a directory, not a file");
  dir.Write("dosbox.conf", "[autoexec]\r\nmount c \"~/dos\"\r\nc:\r\n");
  // The same reading through a file: the CR of each line end is dropped, the quotes are removed,
  // and the ~ inside them remains for the caller to deal with.
  EXPECT_EQ(Findings(ReadDosboxConfig((dir.path() / "dosbox.conf").string())),
            "mount C ~/dos (line 2)\ndrive C:\n");
}

// The places DOSBox, DOSBox Staging and DOSBox-X read, under a home and a
// configuration directory of the test's own.
TEST(DosboxConfigTest, DefaultLocationsInTheirOrder) {
  struct Place {
    std::vector<std::string> files;  // under the scratch directory
    bool xdgGiven;                   // XDG_CONFIG_HOME is .../xdg; otherwise it is relative and not used
    std::string found;               // under the scratch directory; empty: none
  };
  // Version order differs from plain name order: '-' sorts before '.', so by name dosbox-0.74.conf
  // would come after dosbox-0.74-3.conf, while the expected choice is 0.74-3. Any versioned file
  // in .dosbox wins over the other two places, and names without a version, such as
  // dosbox-notes.conf, are passed over. With XDG_CONFIG_HOME given, home/.config is not searched.
  const Place places[] = {
      {{}, true, ""},
      {{"home/.dosbox/dosbox-0.74.conf"}, true, "home/.dosbox/dosbox-0.74.conf"},
      {{"home/.dosbox/dosbox-0.74.conf", "home/.dosbox/dosbox-0.74-3.conf", "home/.dosbox/dosbox-0.73.conf"},
       true,
       "home/.dosbox/dosbox-0.74-3.conf"},
      {{"home/.dosbox/dosbox-0.74-3.conf", "xdg/dosbox/dosbox-staging.conf"},
       true,
       "home/.dosbox/dosbox-0.74-3.conf"},
      {{"home/.dosbox/dosbox-notes.conf", "home/.dosbox/other.conf", "xdg/dosbox/dosbox-staging.conf"},
       true,
       "xdg/dosbox/dosbox-staging.conf"},
      {{"home/.config/dosbox/dosbox-staging.conf", "xdg/dosbox-x/dosbox-x-2024.03.01.conf"},
       true,
       "xdg/dosbox-x/dosbox-x-2024.03.01.conf"},
      {{"home/.config/dosbox/dosbox-staging.conf", "xdg/dosbox-x/dosbox-x-2024.03.01.conf"},
       false,
       "home/.config/dosbox/dosbox-staging.conf"},
      {{"xdg/dosbox-x/dosbox-x-2023.10.06.conf", "xdg/dosbox-x/dosbox-x-2024.3.1.conf"},
       true,
       "xdg/dosbox-x/dosbox-x-2024.3.1.conf"},
      {{"home/.dosbox/dosbox-0.74-3.conf/x"}, false, ""},  // a directory is no configuration
  };
  for (const Place& p : places) {
    // Each place gets a new directory, since a file left by the previous one could win the search.
    // In the last place, writing the file x makes a directory whose name looks like a
    // configuration.
    test::ScratchDir dir;
    for (const std::string& f : p.files) dir.Write(f, "[autoexec]\n");
    const std::string top = dir.path().string();
    std::vector<std::string> looked;
    // The unused setting is passed as the relative path "xdg", not as an empty string, so this
    // checks that a relative value is turned down and home/.config is taken instead.
    const std::optional<std::string> found =
        FindDosboxConfig(top + "/home", p.xdgGiven ? top + "/xdg" : "xdg", looked);
    EXPECT_EQ(found.value_or(""), p.found.empty() ? "" : top + "/" + p.found) << p.files.size() << " files";
    const std::string config = p.xdgGiven ? top + "/xdg" : top + "/home/.config";
    // The list of places is the same three patterns in search order whether the search succeeds
    // early, late or not at all; VERSION is literal text in it.
    EXPECT_EQ(looked, (std::vector<std::string>{top + "/home/.dosbox/dosbox-VERSION.conf",
                                                config + "/dosbox/dosbox-staging.conf",
                                                config + "/dosbox-x/dosbox-x-VERSION.conf"}));
  }
}

}  // namespace
}  // namespace tav
