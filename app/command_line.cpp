// The options, their checks, and what they start: --help and --version
// print and end; -d, --dosbox and -C set up the DOS drives and the working
// directory; --dump prints a TAV.CFG without a terminal; --load reads
// TAV.CFG before the terminal is touched; --set saves without it; else the
// form runs in the terminal.
#include "app/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "app/dos_drives.h"
#include "app/dump.h"
#include "app/loaded_form.h"
#include "app/quit.h"
#include "app/quoted.h"
#include "app/read_config_file.h"
#include "app/save_settings.h"
#include "app/set_values.h"
#include "app/terminal_main.h"
#include "dos/dos_paths.h"
#include "form/form_state.h"

namespace tav {
namespace {

constexpr int kDumpOption = 256;  // --dump, --set and --dosbox have no short form
constexpr int kSetOption = 257;
constexpr int kDosboxOption = 258;
constexpr int kColorsOption = 259;

const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"drive", required_argument, nullptr, 'd'},
    {"load", no_argument, nullptr, 'l'},
    {"dump", optional_argument, nullptr, kDumpOption},
    {"set", required_argument, nullptr, kSetOption},
    {"dosbox", optional_argument, nullptr, kDosboxOption},
    {"colors", required_argument, nullptr, kColorsOption},
    {nullptr, 0, nullptr, 0},
};

// The long option whose short form or value is `val`.
const option* LongOptionOf(int val) {
  for (const option& o : kLongOptions)
    if (o.name != nullptr && o.val == val) return &o;
  return nullptr;
}

// The option that getopt_long just refused, as written: "--name" (of
// "--name=value") or "-x". A refused long option has always been stepped
// over; a refused short one may still be inside its word ("-xl"), but its
// letter is then no long option's.
std::string FailedOption(char* const* argv) {
  const char* word = optind > 1 ? argv[optind - 1] : nullptr;
  if (word != nullptr && std::strncmp(word, "--", 2) == 0 &&
      (optopt == 0 || LongOptionOf(optopt) != nullptr)) {
    const char* eq = std::strchr(word, '=');
    return eq != nullptr ? std::string(word, static_cast<std::size_t>(eq - word)) : std::string(word);
  }
  return std::string("-") + static_cast<char>(optopt);
}

// Whether "--text" abbreviates more than one long option.
bool Ambiguous(const std::string& text) {
  if (text.size() <= 2 || text.compare(0, 2, "--") != 0) return false;
  const std::string name = text.substr(2);
  int matches = 0;
  for (const option& o : kLongOptions)
    if (o.name != nullptr && std::strncmp(o.name, name.c_str(), name.size()) == 0) ++matches;
  return matches > 1;
}

// The message for a TAV.CFG that cannot be used, after "NAME: ".
std::string ReadProblem(const ConfigFileRead& r) {
  if (r.outcome == ConfigFileRead::kRefused)
    return "line " + std::to_string(r.read.line) + ": " + r.read.problem;
  return r.reason;
}

int Fail(const char* name, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n", name, problem.c_str());
  return kFailedStatus;
}

// Prints `text` on standard output: 0, or 1 with one line on standard
// error when it could not all be written (a full disk, a closed pipe), so
// that a script never takes a cut-off text for the whole.
int PrintOut(const char* name, const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  const int error = errno;
  std::clearerr(stdout);
  return Fail(name, error != 0 ? std::string("write error: ") + std::strerror(error) : "write error");
}

int Dump(const char* name, const std::string& path) {
  const ConfigFileRead r = ReadConfigFile(path);
  if (r.outcome != ConfigFileRead::kRead) return Fail(name, path + ": " + ReadProblem(r));
  return PrintOut(name, DumpText(r.read.settings));
}

}  // namespace

CommandLine ParseCommandLine(int argc, char* const* argv) {
  CommandLine cl;
  optind = 0;  // a fresh scan on every call
  opterr = 0;  // the messages are the program's own
  for (;;) {
    const int c = getopt_long(argc, argv, "+:hVC:d:l", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        cl.help = true;
        break;
      case 'V':
        cl.version = true;
        break;
      case 'C':
        cl.directory = optarg;
        break;
      case 'd':
        cl.drives.emplace_back(optarg);
        break;
      case 'l':
        cl.load = true;
        break;
      case kDumpOption:
        cl.dump = true;
        cl.dumpFile = optarg != nullptr ? optarg : "";
        break;
      case kSetOption:
        cl.settings.emplace_back(optarg);
        break;
      case kDosboxOption:
        cl.dosbox = true;
        cl.dosboxFile = optarg != nullptr ? optarg : "";
        break;
      case kColorsOption:
        if (std::strcmp(optarg, "pc") != 0 && std::strcmp(optarg, "terminal") != 0) {
          cl.error = "option '--colors' takes pc or terminal, not " + Quoted(optarg);
          return cl;
        }
        cl.terminalColors = std::strcmp(optarg, "terminal") == 0;
        break;
      case ':':
        cl.error = "option " + Quoted(FailedOption(argv)) + " needs an argument";
        return cl;
      default: {
        const std::string text = FailedOption(argv);
        if (optopt != 0 && text.compare(0, 2, "--") == 0)
          cl.error = "option " + Quoted(text) + " takes no argument";
        else if (Ambiguous(text))
          cl.error = "ambiguous option " + Quoted(text);
        else
          cl.error = "unknown option " + Quoted(text);
        return cl;
      }
    }
  }
  if (optind < argc) {
    cl.error = "unexpected argument " + Quoted(argv[optind]);
    // "--dump FILE": the file of --dump is joined to it with "=".
    if (cl.dump && cl.dumpFile.empty())
      cl.error += " (a file for --dump is given as --dump=FILE)";
    else if (cl.dosbox && cl.dosboxFile.empty())
      cl.error += " (a file for --dosbox is given as --dosbox=FILE)";
    return cl;
  }
  if (cl.load && cl.dump) cl.error = "--load and --dump cannot be used together";
  if (!cl.settings.empty() && cl.dump) cl.error = "--set and --dump cannot be used together";
  return cl;
}

std::string UsageText(const char* name) {
  const std::string n = name;
  return "Usage: " + n +
         " [OPTION]...\n"
         "Edit TAV.CFG, the configuration of the tagline add-on, in a full-screen form.\n"
         "Alt-X saves TAV.CFG in the working directory; ESC leaves without saving.\n"
         "Without options the form starts from its built-in values.\n"
         "\n"
         "  -C, --directory=DIR  work in DIR as if started there (TAV.CFG, its date,\n"
         "                       relative DOS paths); DIR is a host directory, or a DOS\n"
         "                       one (C:\\TAV) found through the drives, which is then\n"
         "                       the current DOS drive and directory\n"
         "  -d, --drive=X=DIR    the DOS drive X: is the host directory DIR (repeatable):\n"
         "                       X:\\NAME is DIR/NAME, and so is \\NAME on the current\n"
         "                       drive; the current DOS drive is the drive of the first\n"
         "                       -d, C: without any; drives not given are the host root /\n"
         "      --dosbox[=FILE]  the drives of a DOSBox config FILE (default: the one\n"
         "                       DOSBox reads for this user): each mount line of its\n"
         "                       [autoexec], and the drive and directory it ends up on\n"
         "                       (-d wins for its drive)\n"
         "  -l, --load           start the form from the TAV.CFG in the working\n"
         "                       directory; without one, from the built-in values\n"
         "      --dump[=FILE]    print the settings of FILE (default: TAV.CFG in the\n"
         "                       working directory) as text, and exit\n"
         "      --set NAME=VALUE set the field NAME to VALUE and save TAV.CFG without the\n"
         "                       form or a terminal (repeatable, applied in order to the\n"
         "                       built-in values, or with --load to TAV.CFG's):\n" +
         SettingNamesHelp() +
         "      --colors=WHICH   the form's colours: pc (the default) shows the PC's\n"
         "                       own where the terminal can show chosen colours;\n"
         "                       terminal keeps the terminal's palette and theme\n"
         "  -h, --help           print this help, and exit\n"
         "  -V, --version        print the version, and exit\n"
         "\n"
         "A relative DIR of -d is taken from where " +
         n +
         " is started; \"~/\" is the\n"
         "home directory. TAV.CFG keeps the DOS names as typed.\n"
         "\n"
         "Example, for a DOS emulator whose C: is ~/dos, with the add-on in C:\\TAV:\n"
         "  " +
         n +
         " -d C=~/dos -C 'C:\\TAV' --load\n"
         "or, with the drives that DOSBox's own config mounts:\n"
         "  " +
         n +
         " --dosbox -C 'C:\\TAV' --load\n"
         "\n"
         "Exit status: 0 saved (also by --set), left with ESC, or --help, --version\n"
         "or --dump done; 1 a failure (a save that ends on \"Configuration not\n"
         "saved\", a file, directory, drive mapping (-d) or DOSBox config that cannot\n"
         "be used, output that cannot be written, no terminal); 2 a usage error (an\n"
         "unknown option, a missing or an unexpected argument, a --set with a bad\n"
         "name or value or without a signature directory); 128+N ended by signal N.\n"
         "\n"
         "Full documentation: the manual page " +
         n + "(1), 'man " + n + "'.\n";
}

std::string VersionText(const char* name) {
  return std::string(name) + " (TavCfg) " + kVersion +
         "\n"
         "Copyright (C) 2026 The TavCfg project authors\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

int RunCommandLine(int argc, char* const* argv, const char* name) {
  const CommandLine cl = ParseCommandLine(argc, argv);
  if (!cl.error.empty()) {
    std::fprintf(stderr, "%s: %s; try '%s --help'\n", name, cl.error.c_str(), name);
    return kUsageStatus;
  }
  if (cl.help) return PrintOut(name, UsageText(name));
  if (cl.version) return PrintOut(name, VersionText(name));
  std::setlocale(LC_CTYPE, "");
  std::string problem;
  std::vector<Setting> settings;
  for (const std::string& text : cl.settings) {
    Setting s;
    if (!ParseSetting(text, s, problem)) {
      std::fprintf(stderr, "%s: %s\n", name, problem.c_str());
      return kUsageStatus;
    }
    settings.push_back(s);
  }
  if (!SetUpPlaces({cl.drives, cl.directory, cl.dosbox, cl.dosboxFile}, name, problem))
    return Fail(name, problem);
  // TAV.CFG is named in messages by where it was looked for on the host.
  if (cl.dump)
    return Dump(name, cl.dumpFile.empty() ? AbsoluteHostPath(DosToHostPath(kConfigFileName)) : cl.dumpFile);
  // Without a terminal to follow, --set writes the colour screen code, or
  // keeps the loaded file's.
  bool colorScreen = true;
  FormStart start;
  if (cl.load) {
    const std::string path = AbsoluteHostPath(DosToHostPath(kConfigFileName));
    const ConfigFileRead r = ReadConfigFile(path);
    if (r.outcome == ConfigFileRead::kRead) {
      start = FormStart{true, r.read.settings};
      colorScreen = r.read.settings.colorScreen == 1;
    } else if (r.outcome == ConfigFileRead::kMissing) {
      start = FormStart{true, std::nullopt};
    } else {
      return Fail(name, path + ": " + ReadProblem(r));
    }
  }
  if (!cl.settings.empty()) return SaveSettings(name, settings, colorScreen, start);
  return RunInTerminal(name, std::nullopt, cl.terminalColors ? Palette::kTerminal : Palette::kPc, start);
}

}  // namespace tav
