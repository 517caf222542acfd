// --set end to end: the built program run by a shell with no terminal at all
// (a new session by setsid, standard input from /dev/null, the output
// captured) saves TAV.CFG; with --load it changes one field of the file that
// is there and keeps the rest; a bad value and a failed save end with their
// statuses and the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "form_steps.h"
#include "program_run.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

struct Output {
  std::string out, err;
  int status = -1;
};

// Runs tavcfg with `args` in `dir`, in a session of its own without a
// controlling terminal, after the shell commands `before`. Unless `args`
// name a DOSBox configuration, C: is `dir`.
Output RunWithoutTerminal(const std::filesystem::path& dir, const std::string& args,
                          const std::string& before = "") {
  const std::filesystem::path out = dir / "stdout.txt";
  const std::filesystem::path err = dir / "stderr.txt";
  Output o;
  RunCommand("cd " + Quote(dir.string()) + " && " + before + "LC_ALL=C.UTF-8 setsid -w " + Quote(TAVCFG_BIN) +
                 (args.find("--dosbox") == std::string::npos ? " -d C=. " : " ") + args + " </dev/null >" +
                 Quote(out.string()) + " 2>" + Quote(err.string()),
             &o.status);
  o.out = ReadBytes(out).value_or("");
  o.err = ReadBytes(err).value_or("");
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return o;
}

// 250 taglines where the example's signature directory names them.
void PutExampleTaglines(const std::filesystem::path& dir) {
  std::string lines;
  for (int i = 0; i < 250; ++i) lines += "tagline\r\n";
  std::filesystem::create_directories(dir / "BW" / "TAGS");
  WriteBytes(dir / "BW" / "TAGS" / "TAGLINES.BW", lines);
}

TEST(SetValues, SavesWithoutAnyTerminal) {
  TempDir s("tavcfg-set");
  ASSERT_FALSE(s.path.empty());
  PutExampleTaglines(s.path);
  const Output o = RunWithoutTerminal(
      s.path,
      "--set 'reader=blue wave' --set 'style=Blue Wave' --set 'signature-directory=c:\\bw\\tags\\' "
      "--set 'work-directory=c:\\bw\\work'");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Your configuration has been saved.\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), kOldConfig) << "the 70 bytes of the example";
}

TEST(SetValues, LoadChangesOneFieldAndKeepsTheRest) {
  TempDir s("tavcfg-set");
  ASSERT_FALSE(s.path.empty());
  PutExampleTaglines(s.path);
  // A monochrome screen code, which no terminal here decides.
  std::string old = kOldConfig;
  old[0] = '\xAA';
  WriteBytes(s.path / "TAV.CFG", old);
  const Output o = RunWithoutTerminal(s.path, "--load --set 'work-directory=d:\\mail'");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Your configuration has been saved.\n");
  std::string want = old;
  want.replace(want.find("C:\\BW\\WORK"), 10, "D:\\MAIL");
  EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), want);
}

// What is wrong is said in one line; TAV.CFG stays as it was.
TEST(SetValues, RefusalAndFailureKeepTheOldFile) {
  TempDir s("tavcfg-set");
  ASSERT_FALSE(s.path.empty());
  PutExampleTaglines(s.path);
  WriteBytes(s.path / "TAV.CFG", kOldConfig);
  const Output bad = RunWithoutTerminal(s.path, "--set signature-directory=sig --set monitor=EGA");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "tavcfg: --set 'monitor=EGA': 'EGA' is not one of its options; monitor takes VGA/EGA, CGA or "
            "Monochrome\n");
  EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), kOldConfig);

  const Output none = RunWithoutTerminal(s.path, "--set reader=OLX");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no signature directory"), std::string::npos) << none.err;
  EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), kOldConfig);

  // A TAV.CFG that is a directory is never replaced.
  std::filesystem::remove(s.path / "TAV.CFG");
  std::filesystem::create_directory(s.path / "TAV.CFG");
  const Output failed =
      RunWithoutTerminal(s.path, "--set 'reader=Blue Wave' --set 'signature-directory=c:\\bw\\tags'");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err.rfind("Configuration not saved - ", 0), 0u) << failed.err;
  EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << "one line: " << failed.err;
  EXPECT_TRUE(std::filesystem::is_directory(s.path / "TAV.CFG"));
}

// A file size limit below the new file's length: the write fails (the
// limit's signal does not end the program), the reason is given, status 1,
// and no file is left behind.
TEST(SetValues, AFileSizeLimitIsADiskFull) {
  TempDir s("tavcfg-set");
  ASSERT_FALSE(s.path.empty());
  const std::string dir = "c:\\" + std::string(300, 'd');  // lines 2 and 3 make the file over 512 bytes
  const Output o = RunWithoutTerminal(s.path, "--set 'style=None' --set 'signature-directory=" + dir + "'",
                                      "ulimit -f 1 && ");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Configuration not saved - disk full (write new file in .).\n");
  EXPECT_TRUE(std::filesystem::is_empty(s.path)) << "no TAV.CFG, no temporary file";
}

// A signal that ends the program while the new file is being named (strace
// delivers it as the link that names the file returns): the name goes first,
// the old TAV.CFG stays, and the status is the signal's. Signals beyond the
// usual few (I/O possible, a real-time one) are caught too.
TEST(SetValues, ASignalWhileTheNewFileIsNamedLeavesTheOldFile) {
  if (RunCommand("command -v strace").empty()) GTEST_SKIP() << "strace is not installed";
  for (const auto& [signal, status] : {std::pair{"TERM", 143}, std::pair{"IO", 157}, std::pair{"34", 162}}) {
    TempDir s("tavcfg-set");
    ASSERT_FALSE(s.path.empty());
    WriteBytes(s.path / "TAV.CFG", "old");
    const Output o = RunWithoutTerminal(
        s.path, "--set 'style=None' --set 'signature-directory=c:\\x'",
        std::string("strace -f -qq -o /dev/null -e trace=linkat -e inject=linkat:signal=") + signal +
            " env ");
    EXPECT_EQ(o.status, status) << signal << ": " << o.err;
    EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), "old") << signal;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(s.path))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"TAV.CFG"}) << signal << ": nothing else is left";
  }
}

// The local date of `path`'s modification time, as "YYYY-MM-DD".
std::string LocalDate(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  std::tm local{};
  ::localtime_r(&st.st_mtime, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

struct SignalCase {
  const char* name;
  const char* strace;  // the strace words that send the signal at the step
  int signo;
  bool saved;  // the signal comes once TAV.CFG is in place
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SetSignal : public ::testing::TestWithParam<SignalCase> {};

// The form's rule for a signal that would end the program: before TAV.CFG is
// changed the save stops without the change and says so; from the exchange on
// the file keeps its old date and the run says it is saved. Either way the
// status is the signal's and no other file is left.
TEST_P(SetSignal, EndsTheRunAsItEndsTheForm) {
  const SignalCase& c = GetParam();
  if (RunCommand("command -v strace").empty()) GTEST_SKIP() << "strace is not installed";
  TempDir s("tavcfg-set");
  ASSERT_FALSE(s.path.empty());
  WriteBytes(s.path / "TAV.CFG", kOldConfig);
  std::filesystem::create_directories(s.path / "sig");
  WriteBytes(s.path / "sig" / "TAGLINES.MR", "one\r\ntwo\r\n");
  RunCommand("touch -d '1993-09-05 10:00' " + Quote((s.path / "TAV.CFG").string()));
  std::string strace = c.strace;
  if (const std::size_t at = strace.find("{dir}"); at != std::string::npos)
    strace.replace(at, 5, s.path.string());
  const Output o = RunWithoutTerminal(s.path, "--set signature-directory=sig",
                                      "strace -f -qq -o /dev/null " + strace + " env ");
  EXPECT_EQ(o.status, 128 + c.signo) << o.err;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(s.path))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TAV.CFG", "sig"})) << "nothing else is left";
  EXPECT_EQ(LocalDate(s.path / "TAV.CFG"), "1993-09-05");
  // What the program wrote comes first; after it, the line of strace that
  // passes the signal on.
  const std::string programErr = o.err.substr(0, o.err.find('\n') + 1);
  if (c.saved) {
    EXPECT_EQ(o.out, "Your configuration has been saved.\n");
    EXPECT_EQ(o.err.find("not saved"), std::string::npos) << o.err;
    EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), SavedConfig("SIG", 2));
    return;
  }
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(programErr, std::string("Configuration not saved - stopped by SIG") + sigabbrev_np(c.signo) +
                            " (" + strsignal(c.signo) + ").\n");
  EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), kOldConfig);
}

INSTANTIATE_TEST_SUITE_P(Steps, SetSignal,
                         ::testing::Values(
                             // The count alone advises the kernel of its reading.
                             SignalCase{"while_the_taglines_are_counted",
                                        "-e trace=fadvise64 -e inject=fadvise64:signal=USR1", SIGUSR1, false},
                             SignalCase{"while_the_new_file_is_named",
                                        "-e trace=linkat -e inject=linkat:signal=TERM", SIGTERM, false},
                             SignalCase{"as_the_exchange_is_made",
                                        "-e trace=renameat2 -e inject=renameat2:signal=TERM:when=1", SIGTERM,
                                        true},
                             SignalCase{"as_the_date_is_stamped",
                                        "-e trace=utimensat -e inject=utimensat:signal=HUP", SIGHUP, true}),
                         [](const auto& p) { return std::string(p.param.name); });

struct CauseCase {
  const char* name;
  const char* strace;  // the strace words that make a step fail
  const char* cause;   // the host's word, on the one line
};
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

class SetCause : public ::testing::TestWithParam<CauseCase> {};

// A failure whose DOS error number has no reason text still names its cause:
// the step and the host's word for what went wrong, on one line, status 1,
// and the old TAV.CFG kept.
TEST_P(SetCause, NamesWhatWentWrong) {
  const CauseCase& c = GetParam();
  if (RunCommand("command -v strace").empty()) GTEST_SKIP() << "strace is not installed";
  TempDir s("tavcfg-set");
  ASSERT_FALSE(s.path.empty());
  WriteBytes(s.path / "TAV.CFG", "old");
  const Output o = RunWithoutTerminal(s.path, "--set 'style=None' --set 'signature-directory=c:\\x'",
                                      std::string("strace -f -qq -o /dev/null ") + c.strace + " env ");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("Configuration not saved - ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(std::string("(") + c.cause + ")."), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("DOS error"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
  EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SetCause,
    ::testing::Values(CauseCase{"the_exchange_again_and_again",
                                "-e trace=renameat2 -e inject=renameat2:error=EAGAIN:when=1",
                                "Resource temporarily unavailable"},
                      CauseCase{"a_stale_handle_at_the_flush",
                                "-e trace=fsync -e inject=fsync:error=ESTALE:when=1", "Stale file handle"},
                      CauseCase{"a_link_severed_at_the_write",
                                "-e trace=pwrite64 -e inject=pwrite64:error=ENOLINK:when=1",
                                "Link has been severed"}),
    [](const auto& p) { return std::string(p.param.name); });

// The drives, drive and directory of a DOSBox configuration: TAV.CFG is
// saved where DOSBox's C:\TAV is, and the tagline file found and counted.
TEST(SetValues, WithTheDrivesOfADosboxConfig) {
  TempDir s("tavcfg-set");
  ASSERT_FALSE(s.path.empty());
  std::filesystem::create_directories(s.path / "dos" / "TAV" / "TAGS");
  WriteBytes(s.path / "dos" / "TAV" / "TAGS" / "TAGLINES.MR", "one\r\n;note\r\ntwo\r\n");
  WriteBytes(s.path / "dosbox.conf", "[autoexec]\nmount c " + (s.path / "dos").string() + "\nc:\ncd \\TAV\n");
  const Output o =
      RunWithoutTerminal(s.path, "--dosbox=dosbox.conf --set 'signature-directory=c:\\tav\\tags'");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(s.path / "dos" / "TAV" / "TAV.CFG"), SavedConfig("C:\\TAV\\TAGS", 2));
}

}  // namespace
}  // namespace tav::e2e
