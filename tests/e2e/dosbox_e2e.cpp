// The DOS drives end to end with the real DOSBox, run headless (SDL's dummy
// video and audio drivers) from configurations of the test's own and killed
// after a deadline: DOSBox makes the tree (its MKDIR and ECHO, which spell
// the host names in upper case), tavcfg takes the drives from the same
// configuration, finds and counts the tagline file DOSBox wrote and saves
// TAV.CFG, and DOSBox then copies TAV.CFG: the bytes it reads are the bytes
// tavcfg wrote. A CD-ROM drive and a missing directory are taken as DOSBox
// takes them. Skipped where dosbox is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

namespace fs = std::filesystem;

class Dosbox : public TmuxTest {
 protected:
  void SetUp() override {
    TmuxTest::SetUp();
    if (IsSkipped()) return;
    if (!HaveCommand("dosbox")) {
      NoteSkipped();
      GTEST_SKIP() << "dosbox is not installed (Debian: apt-get install dosbox); the DOSBox tests need it";
    }
  }
};

// Runs DOSBox in `dir` on the configurations `confs` (whose [autoexec]
// sections run one after the other), with `dir` as its home, headless, and
// kills it after 60 s. Its exit status; `log` gets what it printed.
int RunDosbox(const fs::path& dir, std::initializer_list<const char*> confs, std::string* log) {
  std::string command = "cd " + Quote(dir.string()) + " && HOME=" + Quote(dir.string()) +
                        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 dosbox";
  for (const char* c : confs) command += std::string(" -conf ") + c;
  command += " -noconsole >dosbox.log 2>&1";
  int status = -1;
  RunCommand(command, &status);
  *log = ReadBytes(dir / "dosbox.log").value_or("");
  fs::remove(dir / "dosbox.log");
  return status;
}

TEST_F(Dosbox, TavcfgSavesOnTheTreeDosboxMadeAndDosboxReadsTheSameBytes) {
  ProgramRun run;
  const fs::path dir = run.Files();
  fs::create_directories(dir / "dos");
  // The drives as a user's configuration has them; "cd \tav" finds nothing
  // the first time, before the tree is made.
  WriteBytes(dir / "dosbox.conf",
             "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
             "[autoexec]\n@echo off\nmount c \"" +
                 (dir / "dos").string() + "\" -freesize 64\nc:\ncd \\tav\n");
  WriteBytes(
      dir / "make.conf",
      "[autoexec]\nmkdir \\tav\nmkdir \\tags\n"
      "echo ;taglines made by DOSBox> \\tags\\taglines.mr\n"
      "echo one>> \\tags\\taglines.mr\necho two>> \\tags\\taglines.mr\necho three>> \\tags\\taglines.mr\n"
      "exit\n");
  std::string log;
  ASSERT_EQ(RunDosbox(dir, {"dosbox.conf", "make.conf"}, &log), 0) << log;
  ASSERT_TRUE(fs::is_regular_file(dir / "dos/TAGS/TAGLINES.MR")) << "DOSBox's names are upper case:\n" << log;
  ASSERT_TRUE(fs::is_directory(dir / "dos/TAV")) << log;

  run.Arguments("--dosbox=\"$DIR/dosbox.conf\" -C 'C:\\TAV'");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  // Relative to C:\TAV, as at DOSBox's prompt there.
  const Capture cap = EnterSignatureDir(run.tmux(), "..\\TAGS");
  EXPECT_FALSE(TaglineFileBlinks(cap)) << "the file DOSBox wrote is found:\n" << cap.Text();
  Capture warning;
  ASSERT_TRUE(SaveWithAltX(run, &warning));
  EXPECT_FALSE(ShowsWarning(warning)) << warning.Text();
  EXPECT_EQ(run.Status(), 0);
  ExpectSaved(run.tmux());
  const std::optional<std::string> saved = ReadBytes(dir / "dos/TAV/TAV.CFG");
  ASSERT_EQ(saved, SavedConfig("..\\TAGS", 3)) << "saved in C:\\TAV, the DOSBox-made taglines counted";

  // DOSBox reads it back, and the tagline file by the name TAV.CFG gives.
  WriteBytes(dir / "read.conf",
             "[autoexec]\ncopy TAV.CFG OUT.CFG\ncopy ..\\TAGS\\TAGLINES.MR SEEN.TXT\nexit\n");
  ASSERT_EQ(RunDosbox(dir, {"dosbox.conf", "read.conf"}, &log), 0) << log;
  EXPECT_EQ(ReadBytes(dir / "dos/TAV/OUT.CFG"), saved) << log;
  EXPECT_EQ(ReadBytes(dir / "dos/TAV/SEEN.TXT"), ReadBytes(dir / "dos/TAGS/TAGLINES.MR")) << log;
}

// What DOSBox does with a CD-ROM drive and a mount of a missing directory,
// and tavcfg the same: DOSBox writes nothing on the CD-ROM and carries on
// past the missing directory; tavcfg, on the same configuration, notes the
// missing drive, shows the form on the CD-ROM's directory, and its save
// there ends on the not-saved screen, writing nothing.
TEST_F(Dosbox, NothingIsWrittenOnACdromAndAMissingMountIsPassedOver) {
  ProgramRun run;
  const fs::path dir = run.Files();
  fs::create_directories(dir / "dos");
  fs::create_directories(dir / "cd/TAV");
  WriteBytes(dir / "dosbox.conf",
             "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
             "[autoexec]\n@echo off\nmount e \"" +
                 (dir / "nowhere").string() + "\"\nmount c \"" + (dir / "dos").string() + "\"\nmount d \"" +
                 (dir / "cd").string() + "\" -t cdrom\nd:\ncd \\tav\n");
  WriteBytes(dir / "try.conf", "[autoexec]\necho tried> TRY.TXT\nc:\necho done> DONE.TXT\nexit\n");
  std::string log;
  ASSERT_EQ(RunDosbox(dir, {"dosbox.conf", "try.conf"}, &log), 0) << log;
  EXPECT_FALSE(fs::exists(dir / "cd/TAV/TRY.TXT")) << "DOSBox wrote on its CD-ROM:\n" << log;
  EXPECT_TRUE(fs::exists(dir / "dos/DONE.TXT")) << "DOSBox stopped at the missing directory:\n" << log;

  run.Arguments("--dosbox=\"$DIR/dosbox.conf\"");
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  EnterSignatureDir(run.tmux(), "C:\\SIG");
  ASSERT_TRUE(SaveWithAltX(run));
  EXPECT_EQ(run.Status(), 1);
  ExpectNotSaved(run.tmux(), "Configuration not saved - disk is write protected.");
  // The note on the missing E: came before the form (the pane wraps it).
  const std::string pane = run.tmux().Text();
  EXPECT_NE(pane.find("/dosbox.conf:9: "), std::string::npos) << pane;
  EXPECT_FALSE(fs::exists(dir / "cd/TAV/TAV.CFG"));
  EXPECT_TRUE(fs::is_empty(dir / "cd/TAV")) << "nothing is left on the CD-ROM";
}

}  // namespace
}  // namespace tav::e2e
