// The save sequence and what comes at each step of writing TAV.CFG: a
// signal that ends the program (before the new file is in place the save
// ends without it; after, the closing screen follows), TAV.CFG swapped for
// a link between the save and its date stamp, and a tagline file that was
// found missing because it could not be opened for another reason. The
// steps are reached through the save's step watcher, never by racing it.
#include "files/save_steps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "app/save_and_quit.h"
#include "dos/dos_errors.h"
#include "dos/dos_files.h"
#include "platform/machine.h"
#include "save_test_helpers.h"
#include "support/child_process.h"
#include "support/file_scene.h"
#include "support/harness.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// Written and compared byte for byte, carriage returns included, so a save that changed the
// content shows up as a difference from kOld.
const std::string kOld = "\xA9\xC0\xC6\xC8\xCB\r\nC:\\OLD\\TAGLINES.MR\r\nC:\\OLD\\TAV.TXT\r\n\r\n 7 \r\n";

struct Noted {
  SaveStep step;
  ScriptedBackend* backend = nullptr;
};
// The watcher receives nothing but the step, so the step to act on and the backend to signal reach
// it through this global. It is filled before the save and cleared afterwards, because backend
// points at an object local to the test.
Noted gNote;

void NoteSignalAtStep(SaveStep step) {
  // The null check is what disarms the watcher: a cleared Noted still holds the enum's zero value
  // as its step, which could match a real one.
  if (step == gNote.step && gNote.backend != nullptr) gNote.backend->NoteEndSignal(SIGTERM);
}

struct StepCase {
  const char* name;
  SaveStep step;
  bool inPlace;     // TAV.CFG has a second link: it is rewritten in place
  bool savedAfter;  // the signal comes once the change is made
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class SignalAtStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(SignalAtStep, BeforeTheChangeNothingIsSavedAfterItTheClosingScreenFollows) {
  const StepCase& c = GetParam();
  test::HeadlessPc pc;
  test::ScratchDir dir;
  dir.Write("TAV.CFG", kOld);
  if (c.inPlace) {
    // A hard link raises the link count to 2 and shares the inode, which is the condition for the
    // rewrite in place.
    ASSERT_EQ(::link("TAV.CFG", "TWIN"), 0);
  }
  // Look names entries by directory and file, so the scratch directory is looked at from its
  // parent: for /tmp/tavcfg-test-abc the key is "tavcfg-test-abc/TAV.CFG".
  const test::Entry before = test::Look(dir.path() / "..", {dir.path().filename().c_str()})
                                 .at(dir.path().filename().string() + "/TAV.CFG");
  test::SetUpSaveForm(".");
  Form().styleChoice = 4;  // nothing to count
  gNote = Noted{c.step, &pc.backend};
  WatchSaveSteps(NoteSignalAtStep);
  bool stopped = false;
  test::SaveOutcome out;
  // RunSave does not turn QuitRequest into an outcome, so a save cut short arrives here as that
  // exception, while a finished one fills `out`.
  try {
    out = test::RunSave();
  } catch (const QuitRequest&) {
    stopped = true;
  }
  WatchSaveSteps(nullptr);
  gNote = Noted{};

  const std::vector<std::string> names = test::DirEntries(dir.path());
  const std::vector<std::string> want =
      c.inPlace ? std::vector<std::string>{"TAV.CFG", "TWIN"} : std::vector<std::string>{"TAV.CFG"};
  // The full list of names also proves that no temporary file stays behind, whichever step the
  // signal hit. DirEntries sorts, so TAV.CFG comes before TWIN.
  EXPECT_EQ(names, want);
  if (!c.savedAfter) {
    EXPECT_TRUE(stopped) << "the save went on to its end";
    const test::Entry now = test::Look(dir.path() / "..", {dir.path().filename().c_str()})
                                .at(dir.path().filename().string() + "/TAV.CFG");
    // Entry compares inode, link count and modification time as well as bytes, so even a rewrite
    // with identical content would fail here.
    EXPECT_EQ(now, before) << test::Show(before) << " -> " << test::Show(now);
    EXPECT_TRUE(pc.backend.endSignalsHeld()) << "the not-saved screen may be cut short by the signal";
    return;
  }
  EXPECT_FALSE(stopped);
  EXPECT_EQ(out.kind, test::SaveOutcome::kEnded);
  EXPECT_NE(dir.Read("TAV.CFG"), kOld);
  // The expected sentence is exactly 34 characters long, so the rest of the row is left out of the
  // comparison.
  EXPECT_EQ(pc.console.screen().RowText(5).substr(0, 34), "Your configuration has been saved.");
}

// kWritten and kFlushed appear twice with opposite results. With a new file they come before it
// takes the name, so the old TAV.CFG still stands; in a rewrite the writing itself is already the
// change.
INSTANTIATE_TEST_SUITE_P(Steps, SignalAtStep,
                         ::testing::Values(StepCase{"opened", SaveStep::kOpened, false, false},
                                           StepCase{"written", SaveStep::kWritten, false, false},
                                           StepCase{"flushed", SaveStep::kFlushed, false, false},
                                           StepCase{"named", SaveStep::kNamed, false, false},
                                           StepCase{"exchanged", SaveStep::kExchanged, false, true},
                                           StepCase{"placed", SaveStep::kPlaced, false, true},
                                           StepCase{"opened_for_a_rewrite", SaveStep::kOpened, true, false},
                                           StepCase{"rewritten", SaveStep::kWritten, true, true},
                                           StepCase{"rewrite_flushed", SaveStep::kFlushed, true, true}),
                         [](const ::testing::TestParamInfo<StepCase>& p) {
                           return std::string(p.param.name);
                         });

// --- the date stamp after a swap

fs::path gRoot;

// Once TAV.CFG is in place it is moved away and its name made a link to
// another user's file.
void SwapForALink(SaveStep step) {
  // The other steps pass untouched. At kPlaced the rename has to come first, since symlink fails
  // while the name exists. The link target is resolved from save/, so it leads to sys/victim under
  // the root.
  if (step != SaveStep::kPlaced) return;
  ::rename((gRoot / "save/TAV.CFG").c_str(), (gRoot / "save/SAVED").c_str());
  ::symlink("../sys/victim", (gRoot / "save/TAV.CFG").c_str());
}

TEST(StampAfterASwap, TheStampGoesToTheSavedFileNotToWhatTheNameStandsForNow) {
  // The plain user's pass comes second on purpose of order: GTEST_SKIP leaves the whole test, so a
  // skip there cannot drop the checks of the first pass.
  for (const bool plainUser : {false, true}) {
    SCOPED_TRACE(plainUser ? "as a plain user" : "as root");
    test::ScratchDir scratch;
    const fs::path root = scratch.path();
    // The body changes the current directory and perhaps the user for good, so it runs in a child
    // and hands its findings back as text.
    const std::string report = test::InChild([&]() -> std::string {
      for (const char* d : {"save", "sys"}) fs::create_directory(root / d);
      ::chmod(root.c_str(), 0755);
      ::chmod((root / "save").c_str(), plainUser ? 0777 : 0755);
      scratch.Write("sys/victim", "the victim's own bytes\n");
      ::chmod((root / "sys/victim").c_str(), 0644);
      test::SetLocalMtime(root / "sys/victim", 2001, 2, 3, 4, 5, 6);
      scratch.Write("save/TAV.CFG", kOld);
      // The seconds are set to 52 so that the later check for 0 can tell a stamp made by the save
      // from a time merely carried over.
      test::SetLocalMtime(root / "save/TAV.CFG", 1993, 9, 5, 14, 37, 52);
      if (plainUser) {
        if (::geteuid() != 0) return "SKIP: a plain user's run needs root to set it up";
        // Ownership is given away while the process is still root; after BecomeOrdinaryUser this
        // chown would be refused.
        if (::chown((root / "save/TAV.CFG").c_str(), test::kOrdinaryUser, test::kOrdinaryGroup) != 0)
          return test::Errno("chown");
        if (auto r = test::BecomeOrdinaryUser(); !r.empty()) return r;
      }
      // ScratchDir made its own top the current directory, but the save works on the relative name
      // TAV.CFG, which here lies in save/.
      if (::chdir((root / "save").c_str()) != 0) return test::Errno("chdir");
      // Taken after the change of user, so both looks at the victim are made with the same rights
      // and differ only if the victim did.
      const test::Scene before = test::Look(root, {"sys"});
      test::HeadlessPc pc;
      test::SetUpSaveForm(".");
      Form().styleChoice = 4;
      // SetUpSaveForm sets configMonth to -1, meaning no TAV.CFG at start-up, so the real date has
      // to be filled in after it.
      GetFileDate("TAV.CFG", Form().configMonth, Form().configDay, Form().configYear);
      gRoot = root;
      WatchSaveSteps(SwapForALink);
      const test::SaveOutcome out = test::RunSave();
      WatchSaveSteps(nullptr);
      std::string wrong;
      if (out.kind != test::SaveOutcome::kEnded) wrong += "the save did not end as a save; ";
      const test::Scene after = test::Look(root, {"sys"});
      if (after != before)
        wrong += "the victim changed: " + test::Show(before.at("sys/victim")) + " -> " +
                 test::Show(after.at("sys/victim")) + "; ";
      // SAVED is the name the watcher gave the new file. If the swap never happened, LocalMtime
      // throws and InChild reports the exception.
      const auto date = test::LocalMtime(root / "save/SAVED");
      if (date[0] != 1993 || date[1] != 9 || date[2] != 5 || date[5] != 0)
        wrong += "the saved file is dated " + std::to_string(date[0]) + "-" + std::to_string(date[1]) + "-" +
                 std::to_string(date[2]) + "; ";
      return wrong;
    });
    if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
  }
}

// --- a tagline file found missing: not found only when it is not there

struct MissingCase {
  const char* name;
  std::string (*prepare)();  // in the child, in the save's directory: "" or SKIP
  int dosError;              // 0: the warning is shown and the save goes on
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class TaglineFileFoundMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(TaglineFileFoundMissing, TheWarningOnlyWhenTheFileIsNotThere) {
  const MissingCase& c = GetParam();
  test::ScratchDir dir;
  ::chmod(dir.path().c_str(), 0777);
  // Directory and file are open to everybody because a case may become another user; a permission
  // error can then come only from the tagline file.
  dir.Write("TAV.CFG", kOld);
  ::chmod((dir.path() / "TAV.CFG").c_str(), 0666);
  const std::string report = test::InChild([&]() -> std::string {
    test::HeadlessPc pc;
    test::SetUpSaveForm(".");
    Form().taglineFileMissing = 1;
    // The console and form are ready before this call, so a limit or user change made by the case
    // bears on the save and not on the setup.
    if (auto r = c.prepare(); !r.empty()) return r;
    pc.backend.Char(' ');  // the key the warning waits for
    const test::SaveOutcome out = test::RunSave();
    // Raising the soft limit back to the hard one needs no privilege. Without it ReadAll could not
    // open TAV.CFG, would return an empty string, and the file would be reported as changed.
    rlimit files{};  // descriptors enough again to look at the outcome
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    std::string wrong;
    if (c.dosError == 0) {
      if (out.kind != test::SaveOutcome::kEnded) wrong += "the save did not go on after the warning; ";
      if (pc.backend.beeps() != 1) wrong += "no warning; ";
      return wrong;
    }
    // For a real DOS error the save must stop with that number, without the beep of the warning
    // and with the old TAV.CFG intact.
    if (out.kind != test::SaveOutcome::kDosError || out.dosError != c.dosError)
      wrong +=
          "ended as " + std::to_string(out.kind) + " with DOS error " + std::to_string(out.dosError) + "; ";
    if (pc.backend.beeps() != 0) wrong += "the warning came first; ";
    if (test::ReadAll("TAV.CFG") != kOld) wrong += "TAV.CFG changed; ";
    return wrong;
  });
  if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, TaglineFileFoundMissing,
    ::testing::Values(MissingCase{"not_there", [] { return std::string(); }, 0},
                      MissingCase{"a_path_through_a_file",
                                  [] {
                                    // TAV.CFG is a regular file, so a lookup below it fails with
                                    // ENOTDIR instead of ENOENT, yet nothing can exist there.
                                    Form().signatureDir = "TAV.CFG";
                                    return std::string();
                                  },
                                  0},
                      MissingCase{"a_name_longer_than_the_system_takes",
                                  [] {
                                    // 5000 characters exceed both the 255 bytes Linux file systems
                                    // commonly allow for a name and the 4096 of a path, so the
                                    // open fails with ENAMETOOLONG.
                                    Form().signatureDir = std::string(5000, 'a');
                                    return std::string();
                                  },
                                  0},
                      MissingCase{"a_fifo",
                                  [] {
                                    // Something of that name exists but is no regular file. A
                                    // blocking open for reading would wait here for a writer that
                                    // never comes.
                                    return ::mkfifo("TAGLINES.MR", 0666) == 0 ? std::string()
                                                                              : test::Errno("mkfifo");
                                  },
                                  0},
                      // No descriptor left: the open fails for want of one, not for want
                      // of the file.
                      MissingCase{"no_free_descriptor",
                                  [] {
                                    std::ofstream("TAGLINES.MR") << "one\r\n";
                                    // The iterator's own descriptor is listed too and is free
                                    // again after the loop. With 0, 1, 2 and 5 open it takes 3;
                                    // highest is 5, the limit becomes 6, and 3 and 4 are filled
                                    // below.
                                    int highest = 2;
                                    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
                                      highest = std::max(highest, std::stoi(fd.path().filename().string()));
                                    }
                                    rlimit few{};
                                    ::getrlimit(RLIMIT_NOFILE, &few);
                                    // Only the soft limit is lowered; the hard one stays, which
                                    // lets the test raise it again after the save.
                                    few.rlim_cur = static_cast<rlim_t>(highest + 1);
                                    if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
                                      return test::Errno("setrlimit");
                                    // Every number below the limit in use, so the next open fails.
                                    for (int fd = 0; fd <= highest; ++fd) {
                                      // open returns the lowest free number, so walking upwards
                                      // fills each gap exactly at fd.
                                      if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
                                    }
                                    return std::string();
                                  },
                                  doserr::kTooManyFiles},
                      MissingCase{"a_file_the_user_may_not_read",
                                  [] {
                                    // Mode 0200 gives nobody read permission, but root is not
                                    // bound by it, so the case has to go on as an ordinary user
                                    // who does not own the file.
                                    std::ofstream("TAGLINES.MR") << "one\r\n";
                                    ::chmod("TAGLINES.MR", 0200);
                                    if (::geteuid() != 0)
                                      return std::string("SKIP: needs root to become a plain user");
                                    return test::BecomeOrdinaryUser();
                                  },
                                  doserr::kPermission}),
    [](const ::testing::TestParamInfo<MissingCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tav
