// The command line end to end: --help, --version and bad options with their
// exit status; --load showing a TAV.CFG on the form and saving the same
// bytes; -C; -d making a tagline file under a host directory found and
// counted; --dump. The form runs in tmux; what needs no terminal runs from a
// shell with its output captured.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr int kLightGrey = 7;

// The program run from a shell without a terminal: what it printed on
// standard output, and on standard error, and its exit status.
struct Output {
  std::string out, err;
  int status = -1;
};

// `env`: variable assignments (shell syntax) for the program's environment.
Output RunPlain(const std::string& args,
                const std::filesystem::path& dir = std::filesystem::temp_directory_path(),
                const std::string& env = "") {
  const std::filesystem::path err = dir / "stderr.txt";
  Output o;
  o.out = RunCommand("cd " + Quote(dir.string()) + " && LC_ALL=C.UTF-8 " + env + " " + Quote(TAVCFG_BIN) +
                         " " + args + " 2>" + Quote(err.string()) + " </dev/null",
                     &o.status);
  o.err = ReadBytes(err).value_or("");
  std::filesystem::remove(err);
  return o;
}

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
  for (const char* args : {"--help", "-h"}) {
    const Output o = RunPlain(args);
    EXPECT_EQ(o.status, 0) << args;
    EXPECT_EQ(o.err, "") << args;
    EXPECT_EQ(o.out.rfind("Usage: tavcfg [OPTION]...\n", 0), 0u) << o.out;
    for (const char* text : {"--directory=DIR", "--drive=X=DIR", "--load", "--dump[=FILE]", "--version",
                             "--dosbox[=FILE]", "tavcfg -d C=~/dos -C 'C:\\TAV' --load"})
      EXPECT_NE(o.out.find(text), std::string::npos) << args << ": " << text;
    // It ends, as GNU tools' help does, with where the manual is (there is
    // no public place for bug reports to name).
    const std::string end = "Full documentation: the manual page tavcfg(1), 'man tavcfg'.\n";
    EXPECT_TRUE(o.out.size() > end.size() && o.out.compare(o.out.size() - end.size(), end.size(), end) == 0)
        << o.out;
  }
  // The GNU form: name and version, copyright, licence, no warranty.
  const std::string version =
      "tavcfg (TavCfg) 3.0\n"
      "Copyright (C) 2026 The TavCfg project authors\n"
      "License MIT: <https://opensource.org/licenses/MIT>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  for (const char* args : {"--version", "-V", "-V --load"}) {
    const Output o = RunPlain(args);
    EXPECT_EQ(o.status, 0) << args;
    EXPECT_EQ(o.out, version) << args;
    EXPECT_EQ(o.err, "") << args;
  }
}

// What the program prints must all reach standard output: on a full disk
// (/dev/full) or a closed descriptor it says so in one line and fails, as
// GNU tools do, so that a script never takes a cut-off text for the whole.
TEST(CommandLine, OutputThatCannotBeWrittenFails) {
  TempDir s("tavcfg-cli");
  ASSERT_FALSE(s.path.empty());
  WriteBytes(s.path / "TAV.CFG", kOldConfig);
  struct Case {
    const char* args;
    const char* err;
  };
  const Case cases[] = {
      {"--help >/dev/full", "tavcfg: write error: No space left on device\n"},
      {"--version >/dev/full", "tavcfg: write error: No space left on device\n"},
      {"--dump >/dev/full", "tavcfg: write error: No space left on device\n"},
      {"--dump=TAV.CFG >/dev/full", "tavcfg: write error: No space left on device\n"},
      {"--help >&-", "tavcfg: write error: Bad file descriptor\n"},
      {"--dump >&-", "tavcfg: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    const Output o = RunPlain(c.args, s.path);
    EXPECT_EQ(o.status, 1) << c.args;
    EXPECT_EQ(o.err, c.err) << c.args;
  }
  EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), kOldConfig) << "--dump only reads";
}

// One line on standard error naming what is wrong, nothing on standard
// output, and the status: 2 for the options themselves, 1 for what they name.
TEST(CommandLine, BadOptionsAndWhatTheyNameEndWithOneLine) {
  TempDir s("tavcfg-cli");
  ASSERT_FALSE(s.path.empty());
  WriteBytes(s.path / "TAV.CFG", kOldConfig.substr(0, 40));
  WriteBytes(s.path / "FILE", "x");
  // TAV.CFG is named by the host directory it was looked for in.
  const std::string here = std::filesystem::canonical(s.path).string();
  struct Case {
    std::string args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"--frobnicate", 2, "tavcfg: unknown option '--frobnicate'; try 'tavcfg --help'\n"},
      {"-x", 2, "tavcfg: unknown option '-x'; try 'tavcfg --help'\n"},
      {"-C", 2, "tavcfg: option '-C' needs an argument; try 'tavcfg --help'\n"},
      {"--drive", 2, "tavcfg: option '--drive' needs an argument; try 'tavcfg --help'\n"},
      {"--load=yes", 2, "tavcfg: option '--load' takes no argument; try 'tavcfg --help'\n"},
      {"TAV.CFG", 2, "tavcfg: unexpected argument 'TAV.CFG'; try 'tavcfg --help'\n"},
      {"--dump good.cfg", 2,
       "tavcfg: unexpected argument 'good.cfg' (a file for --dump is given as --dump=FILE); try 'tavcfg "
       "--help'\n"},
      {"-C nowhere", 1, "tavcfg: directory 'nowhere': No such file or directory\n"},
      {"-C FILE", 1, "tavcfg: directory 'FILE': not a directory\n"},
      {"-d C", 1, "tavcfg: drive mapping 'C': expected a drive letter, '=' and a directory, as in C=~/dos\n"},
      {"-d =.", 1,
       "tavcfg: drive mapping '=.': expected a drive letter, '=' and a directory, as in C=~/dos\n"},
      {"-d C=nowhere", 1, "tavcfg: drive mapping 'C=nowhere': nowhere: No such file or directory\n"},
      {"-d C=. -d c=.", 1, "tavcfg: drive C: is given twice\n"},
      {"--load", 1, "tavcfg: " + here + "/TAV.CFG: line 3: does not end with CR LF\n"},
      {"--dump", 1, "tavcfg: " + here + "/TAV.CFG: line 3: does not end with CR LF\n"},
      {"--dump=nowhere", 1, "tavcfg: nowhere: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const Output o = RunPlain(c.args, s.path);
    EXPECT_EQ(o.status, c.status) << c.args;
    EXPECT_EQ(o.err, c.err) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
  }
  EXPECT_EQ(ReadBytes(s.path / "TAV.CFG"), kOldConfig.substr(0, 40)) << "the refused file is left as it was";
}

// What --dump prints for kOldConfig.
const std::string kOldConfigDump =
    "screen: colour\n"
    "monitor: VGA/EGA\n"
    "reader: Blue Wave\n"
    "tearline: Yes\n"
    "style: Blue Wave\n"
    "tagline file: C:\\BW\\TAGS\\TAGLINES.BW\n"
    "signature file: C:\\BW\\TAGS\\TAV.TXT\n"
    "work directory: C:\\BW\\WORK\n"
    "taglines: 250\n";

TEST(CommandLine, DumpPrintsTheSettings) {
  TempDir s("tavcfg-cli");
  ASSERT_FALSE(s.path.empty());
  WriteBytes(s.path / "TAV.CFG", kOldConfig);
  const std::string& expected = kOldConfigDump;
  for (const std::string& args :
       {"--dump"s, "--dump=TAV.CFG"s, "--dump=" + Quote((s.path / "TAV.CFG").string())}) {
    const Output o = RunPlain(args, s.path);
    EXPECT_EQ(o.status, 0) << args << ": " << o.err;
    EXPECT_EQ(o.out, expected) << args;
  }
  // Names in code page 437 come out in the locale's encoding (UTF-8 here).
  WriteBytes(s.path / "E.CFG",
             "\xAA\xC2\xC5\xC9\xCA\r\nC:\\\x82T\x82\\\x84.TAG\r\nC:\\\x82T\x82\\TAV.TXT\r\n\r\n 3 \r\n"s);
  const Output o = RunPlain("--dump=E.CFG", s.path);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("tagline file: C:\\éTé\\ä.TAG\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("work directory:\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("reader: Jabber\n"), std::string::npos) << o.out;
}

// Where the drives and the working directory come from, seen through
// --dump, which finds TAV.CFG only where they put the working directory: a
// tree with DOSBox's upper-case names, C:\TAV holding TAV.CFG.
TEST(CommandLine, DrivesFromADosboxConfigAndADosDirectory) {
  TempDir s("tavcfg-cli");
  ASSERT_FALSE(s.path.empty());
  const std::string top = s.path.string();
  for (const char* d : {"DOS/TAV", "nohome", "home/.dosbox", "xdg/dosbox"})
    std::filesystem::create_directories(s.path / d);
  WriteBytes(s.path / "DOS/TAV/TAV.CFG", kOldConfig);
  const std::string own = "[sdl]\nfullscreen=false\n[autoexec]\n@echo off\nmount c \"" + top +
                          "/DOS\" -freesize 100\n"
                          "imgmount e ~/cd.iso -t iso\nc:\ncd \\tav\n";
  WriteBytes(s.path / "own.conf", own);
  WriteBytes(s.path / "home/.dosbox/dosbox-0.74-3.conf", "[autoexec]\nmount C ~/../DOS\nC:\nCD TAV\n");
  WriteBytes(s.path / "home/.dosbox/dosbox-0.74.conf", "[autoexec]\nmount c /nowhere\n");
  WriteBytes(s.path / "xdg/dosbox/dosbox-staging.conf", "[autoexec]\nmount c ~/..\nc:\ncd dos\\tav\n");
  WriteBytes(s.path / "bad.conf", "[autoexec]\nmount c /my dos\n");
  WriteBytes(s.path / "miss.conf", "[autoexec]\nmount c \"" + top + "/nowhere\"\nc:\n");
  // A drive whose directory is missing is a note while it is not used, as
  // DOSBox carries on past it.
  WriteBytes(s.path / "unused.conf",
             "[autoexec]\nmount e \"" + top + "/nowhere\"\nmount c \"" + top + "/DOS\"\nc:\ncd tav\n");
  const std::string unusedNote = "tavcfg: unused.conf:2: drive E: " + top +
                                 "/nowhere: No such file or directory; what is named on it is missing\n";
  const std::string home = "HOME=" + Quote(top + "/home") + " XDG_CONFIG_HOME=" + Quote(top + "/xdg");
  const std::string noConfig =
      "HOME=" + Quote(top + "/nohome") + " XDG_CONFIG_HOME=" + Quote(top + "/xdg-none");
  struct Case {
    std::string env, args;
    int status;
    std::string err;  // with status 0: TAV.CFG was found and dumped
  };
  const Case cases[] = {
      {"", "--dosbox=own.conf --dump", 0, "tavcfg: own.conf:6: drive E: a disk image (imgmount), skipped\n"},
      {"HOME=" + Quote(top), "--dosbox=~/own.conf --dump", 0,
       "tavcfg: " + top + "/own.conf:6: drive E: a disk image (imgmount), skipped\n"},
      {home, "--dosbox --dump", 0, ""},  // the newest DOSBox version's file
      {"HOME=" + Quote(top + "/nohome") + " XDG_CONFIG_HOME=" + Quote(top + "/xdg"), "--dosbox --dump", 0,
       ""},
      {noConfig, "--dosbox --dump", 1,
       "tavcfg: no DOSBox configuration found; looked for " + top + "/nohome/.dosbox/dosbox-VERSION.conf, " +
           top + "/xdg-none/dosbox/dosbox-staging.conf, " + top +
           "/xdg-none/dosbox-x/dosbox-x-VERSION.conf\n"},
      {"", "--dosbox=none.conf --dump", 1, "tavcfg: none.conf: No such file or directory\n"},
      {"", "--dosbox=bad.conf --dump", 1,
       "tavcfg: bad.conf:2: mount: more than one directory for drive C: (a name with blanks goes in double "
       "quotes)\n"},
      {"", "--dosbox=miss.conf --dump", 1,
       "tavcfg: miss.conf:2: drive C: " + top +
           "/nowhere: No such file or directory; what is named on it is missing\n"
           "tavcfg: current directory " +
           top + "/nowhere/: No such file or directory\n"},
      {"", "--dosbox=unused.conf --dump", 0, unusedNote},
      {"", "--dosbox=unused.conf -C 'E:\\' --dump", 1,
       unusedNote + "tavcfg: directory 'E:\\' (" + top + "/nowhere/): No such file or directory\n"},
      {"", "-d C=DOS/TAV --dosbox=miss.conf --dump", 0, ""},  // -d wins for its drive
      {"", "-d C=DOS -C 'C:\\TAV' --dump", 0, ""},
      {"", "-d D=. -d C=DOS --directory='c:\\tav\\' --dump", 0, ""},
      {"", "-d C=DOS/TAV -C 'C:\\..\\..\\..' --dump", 0, ""},  // the root of C: at most
      {"", "-d C=DOS -C 'C:\\TAV\\..\\..\\TAV' --dump", 0, ""},
      {"", "--dosbox=own.conf -C 'C:\\' --dump", 1,
       "tavcfg: own.conf:6: drive E: a disk image (imgmount), skipped\n"
       "tavcfg: " +
           top + "/DOS/TAV.CFG: No such file or directory\n"},
      {"", "-d C=DOS -C 'C:\\NOPE' --dump", 1,
       "tavcfg: directory 'C:\\NOPE' (" + top + "/DOS/NOPE): No such file or directory\n"},
      {"", "-d C=DOS -C 'C:\\TAV\\TAV.CFG' --dump", 1,
       "tavcfg: directory 'C:\\TAV\\TAV.CFG' (" + top + "/DOS/TAV/TAV.CFG): not a directory\n"},
  };
  for (const Case& c : cases) {
    const Output o = RunPlain(c.args, s.path, c.env);
    EXPECT_EQ(o.status, c.status) << c.args << " " << c.env;
    EXPECT_EQ(o.err, c.err) << c.args << " " << c.env;
    EXPECT_EQ(o.out, c.status == 0 ? kOldConfigDump : "") << c.args << " " << c.env;
  }
}

// A CD-ROM drive of a DOSBox configuration is never written: --set ends with
// the reason DOS gives and status 1, and no TAV.CFG appears; a -d for the
// drive, a writable directory, wins.
TEST(CommandLine, SetNeverWritesOnACdromDrive) {
  TempDir s("tavcfg-cdrom");
  ASSERT_FALSE(s.path.empty());
  std::filesystem::create_directories(s.path / "CD/TAV");
  const std::string cd = std::filesystem::canonical(s.path / "CD").string();
  struct Case {
    std::string mount, args;
    int status;
    std::string err;
  };
  const std::string refused =
      "Configuration not saved - disk is write protected (TAV.CFG is on a read-only drive).\n";
  const Case cases[] = {
      {"mount d \"" + cd + "\" -t cdrom\nd:\ncd tav\n", "", 1, refused},
      {"mount -t iso d \"" + cd + "\"\nd:\ncd tav\n", "", 1, refused},
      {"mount d \"" + cd + "\" -t cdrom\n", "-C 'D:\\TAV'", 1, refused},
      {"mount d \"" + cd + "\" -t cdrom\nd:\ncd tav\n", "-d D=CD", 0, ""},
      {"mount d \"" + cd + "\"\nd:\ncd tav\n", "", 0, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(s.path / "CD/TAV/TAV.CFG");
    WriteBytes(s.path / "cd.conf", "[autoexec]\n" + c.mount);
    const Output o = RunPlain(
        "--dosbox=cd.conf " + c.args + " --set style=None --set 'signature-directory=C:\\SIG'", s.path);
    EXPECT_EQ(o.status, c.status) << c.mount << c.args;
    EXPECT_EQ(o.err, c.err) << c.mount << c.args;
    EXPECT_EQ(std::filesystem::exists(s.path / "CD/TAV/TAV.CFG"), c.status == 0) << c.mount << c.args;
  }
}

// --- the form

using CommandLineForm = TmuxTest;

// The form is up: the footer is drawn and the screen has settled.
bool WaitForLoadedForm(ProgramRun& run, Capture& cap, const std::string& row22) {
  const bool shown = WaitForSettled(
      run.tmux(),
      [&](const Capture& c) {
        return c.RowText(25).find("ESC  Quit and lose changes") != std::string::npos &&
               c.RowText(22).find(row22) != std::string::npos;
      },
      &cap, 10s, [&] { return !run.SetUpFailure().empty() || run.Ended(); });
  EXPECT_TRUE(shown) << "the form did not appear:\n" << cap.Text();
  return shown;
}

// The cells from `col` of `row` that spell `text` are highlighted (0 on 7), steady.
bool Highlighted(const Capture& cap, int row, int col, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const TermCell& c = cap.at(row, col + static_cast<int>(i));
    if (c.ch != std::string(1, text[i]) || c.bg != kLightGrey || c.blink) return false;
  }
  return true;
}

const std::string kLoaded =
    "\xA9\xC1\xC4\xC9\xCA\r\n"
    "TAGS\\TAGLINES.BW\r\n"
    "TAGS\\TAV.TXT\r\n"
    "C:\\BW\\WORK\r\n"
    " 3 \r\n";

TEST_F(CommandLineForm, LoadShowsTheFileAndSavesTheSameBytes) {
  ProgramRun run;
  run.Put("TAV.CFG", kLoaded);
  run.Put("TAGS/TAGLINES.BW", "one\r\n;comment\r\ntwo\r\nthree\r\n");
  run.Arguments("--load");
  run.Start();
  Capture cap;
  ASSERT_TRUE(WaitForLoadedForm(run, cap, "TAGLINES.BW"));
  EXPECT_TRUE(Highlighted(cap, 10, 43, " Blue Wave ")) << cap.Text();
  EXPECT_TRUE(Highlighted(cap, 12, 42, " Fidonet ")) << cap.Text();
  EXPECT_TRUE(Highlighted(cap, 14, 28, " No ")) << cap.Text();
  EXPECT_TRUE(Highlighted(cap, 16, 32, " CGA ")) << cap.Text();
  EXPECT_EQ(cap.RowText(18).substr(0, 27), " Signature directory: TAGS ");
  EXPECT_EQ(cap.RowText(20).substr(0, 33), "      Work directory: C:\\BW\\WORK ");
  EXPECT_TRUE(Highlighted(cap, 22, 44, " TAGLINES.BW ")) << "found, steady:\n" << cap.Text();

  ASSERT_TRUE(SaveWithAltX(run));
  EXPECT_EQ(run.Status(), 0);
  ExpectSaved(run.tmux());
  EXPECT_EQ(run.ConfigAfter(), kLoaded);
  ExpectTerminalRestored(run);
}

TEST_F(CommandLineForm, LoadRefusesABadFileBeforeTheScreenIsUsed) {
  ProgramRun run;
  const std::string bad = "\xA9\xC1\xC4\xC9\xCA\r\nTAGS\\TAGLINES.BW\r\nTAG\\TAV.TXT\r\n\r\n 3 \r\n";
  run.Put("TAV.CFG", bad);
  run.Arguments("--load");
  run.Start();
  ASSERT_TRUE(run.WaitForEnd());
  EXPECT_EQ(run.Status(), 1);
  EXPECT_NE(run.tmux().Text().find("/TAV.CFG: line 3: "), std::string::npos) << run.tmux().Text();
  EXPECT_EQ(run.ConfigAfter(), bad);
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore());
  ExpectTerminalRestored(run);
}

TEST_F(CommandLineForm, ABadOptionStartsNothing) {
  ProgramRun run;
  run.Arguments("--frobnicate --load");
  run.Start();
  ASSERT_TRUE(run.WaitForEnd());
  EXPECT_EQ(run.Status(), 2);
  EXPECT_NE(run.tmux().Text().find("tavcfg: unknown option '--frobnicate'; try 'tavcfg --help'"),
            std::string::npos);
  EXPECT_EQ(run.ListingAfter(), run.ListingBefore());
  ExpectTerminalRestored(run);
}

TEST_F(CommandLineForm, LoadWithoutATavCfgNotesItUntilTheFirstKey) {
  ProgramRun run;
  run.Arguments("--load");
  run.Start();
  Capture cap;
  ASSERT_TRUE(WaitForLoadedForm(run, cap, "TAGLINES.MR"));
  EXPECT_NE(cap.RowText(8).find("No TAV.CFG to load here: the form shows the start values."),
            std::string::npos)
      << cap.Text();
  EXPECT_TRUE(Highlighted(cap, 10, 23, " SLMR "));
  run.tmux().Keys("Down");
  ASSERT_TRUE(WaitForSettled(
      run.tmux(), [](const Capture& c) { return c.RowText(8).find_first_not_of(' ') == std::string::npos; },
      &cap))
      << cap.Text();
  run.tmux().Keys("Escape");
  ASSERT_TRUE(run.WaitForEnd());
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.ConfigAfter(), std::nullopt);
}

// -C: TAV.CFG is read and written in the directory given, relative names
// are taken from there.
TEST_F(CommandLineForm, DirectoryOptionWorksThere) {
  ProgramRun run;
  run.Put("work/TAV.CFG", kLoaded);
  run.Put("work/TAGS/TAGLINES.BW", "one\r\n");
  run.Arguments("-C work --load");
  run.Start();
  Capture cap;
  ASSERT_TRUE(WaitForLoadedForm(run, cap, "TAGLINES.BW"));
  EXPECT_TRUE(Highlighted(cap, 22, 44, " TAGLINES.BW ")) << "found under work/:\n" << cap.Text();
  ASSERT_TRUE(SaveWithAltX(run));
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(ReadBytes(run.Files("work/TAV.CFG")), kLoaded.substr(0, kLoaded.size() - 5) + " 1 \r\n");
  EXPECT_EQ(run.ConfigAfter(), std::nullopt) << "nothing saved where the program was started";
}

// The emulator's set-up as the manual gives it, with the home directory in
// the run's directory: C: is ~/dos, the add-on's directory below it, named
// by its host path or by its DOS path (the tree then spelled as DOSBox makes
// it, in upper case). The tagline file named with its DOS path is found
// (whatever the case of its host name) and counted; a DOS -C makes its drive
// the current one (not D:, the first -d) for "\TAGS", and its directory the
// one "..\TAGS" starts from.
TEST_F(CommandLineForm, DriveMappingFindsAndCountsTheTaglineFile) {
  struct Case {
    std::string sigDir;
    std::string tav, tags;  // the host directories, under ~/dos
    std::string args;
  };
  const Case cases[] = {
      {"C:\\TAGS", "tav", "tags", "-d C=~/dos -C ~/dos/tav --load"},
      {"C:\\TAGS", "TAV", "TAGS", "-d C=~/dos -C 'C:\\TAV' --load"},
      {"\\TAGS", "TAV", "TAGS", "-d D=~ -d C=~/dos -C 'C:\\TAV' --load"},
      {"..\\TAGS", "TAV", "tags", "-d D=~ -d C=~/dos -C 'c:\\tav' --load"},
  };
  for (const Case& k : cases) {
    const std::string config = "\xA9\xC0\xC6\xC8\xCB\r\n" + k.sigDir + "\\TAGLINES.MR\r\n" + k.sigDir +
                               "\\TAV.TXT\r\nC:\\TAV\\WORK\r\n 0 \r\n";
    ProgramRun run;
    run.Put("dos/" + k.tav + "/TAV.CFG", config);
    run.Put("dos/" + k.tags + "/taglines.mr", "one\r\ntwo\r\n;c\r\nthree\r\nfour\r\n");
    run.Put("TAGS/TAGLINES.MR", "one\r\n");  // \TAGS on D:
    run.Arguments(k.args);
    run.Start("HOME=\"$DIR\"; export HOME");
    Capture cap;
    ASSERT_TRUE(WaitForLoadedForm(run, cap, "TAGLINES.MR")) << k.args;
    EXPECT_TRUE(Highlighted(cap, 22, 44, " TAGLINES.MR ")) << "found under the mapped C:\n" << cap.Text();
    ASSERT_TRUE(SaveWithAltX(run)) << k.args;
    EXPECT_EQ(run.Status(), 0) << k.args;
    ExpectSaved(run.tmux());
    std::string expected = config;
    expected.replace(expected.size() - 5, 5, " 4 \r\n");
    EXPECT_EQ(ReadBytes(run.Files("dos/" + k.tav + "/TAV.CFG")), expected)
        << k.args << ": the DOS names kept, the count made";
  }
}

// ".." at the root of C: stays there: the tagline file beside C:'s
// directory is missing, for the form and for the count, and TAV.CFG keeps
// the name as typed.
TEST_F(CommandLineForm, DotDotStaysOnItsDrive) {
  const std::string config =
      "\xA9\xC0\xC6\xC8\xCB\r\n"
      "C:\\..\\ESCAPE\\TAGLINES.MR\r\n"
      "C:\\..\\ESCAPE\\TAV.TXT\r\n"
      "\r\n"
      " 9 \r\n";
  ProgramRun run;
  run.Put("dos/tav/TAV.CFG", config);
  run.Put("escape/TAGLINES.MR", "one\r\ntwo\r\n");
  run.Arguments("-d C=~/dos -C ~/dos/tav --load");
  run.Start("HOME=\"$DIR\"; export HOME");
  Capture cap;
  ASSERT_TRUE(WaitForLoadedForm(run, cap, "TAGLINES.MR"));
  EXPECT_TRUE(TaglineFileBlinks(cap)) << "C:\\..\\ESCAPE is C:\\ESCAPE, not ~/escape:\n" << cap.Text();
  Capture warning;
  ASSERT_TRUE(SaveWithAltX(run, &warning));
  EXPECT_TRUE(ShowsWarning(warning)) << warning.Text();
  EXPECT_EQ(run.Status(), 0);
  std::string expected = config;
  expected.replace(expected.size() - 5, 5, " 0 \r\n");
  EXPECT_EQ(ReadBytes(run.Files("dos/tav/TAV.CFG")), expected);
}

TEST_F(CommandLineForm, WithoutAMappingTheSameNameIsMissing) {
  ProgramRun run;
  run.Put("dos/tav/TAV.CFG",
          "\xA9\xC0\xC6\xC8\xCB\r\nC:\\TAGS\\TAGLINES.MR\r\nC:\\TAGS\\TAV.TXT\r\n\r\n 0 \r\n");
  run.Put("dos/tags/taglines.mr", "one\r\n");
  run.Arguments("-C \"$DIR/dos/tav\" --load");
  run.Start();
  Capture cap;
  ASSERT_TRUE(WaitForLoadedForm(run, cap, "TAGLINES.MR"));
  EXPECT_TRUE(TaglineFileBlinks(cap)) << "C:\\TAGS is /TAGS without -d:\n" << cap.Text();
  run.tmux().Keys("Escape");
  ASSERT_TRUE(run.WaitForEnd());
}

}  // namespace
}  // namespace tav::e2e
