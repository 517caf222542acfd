// The command line: GNU-style options that start the form somewhere else
// (-C), map DOS drives to host directories (-d, or from a DOSBox
// configuration: --dosbox), start from the TAV.CFG that
// is there (--load) or print one (--dump). Without arguments the program is
// the plain form.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tav {

struct CommandLine {
  bool help = false;
  bool version = false;
  bool load = false;
  bool dump = false;
  std::string dumpFile;  // empty: TAV.CFG in the working directory
  std::optional<std::string> directory;
  std::vector<std::string> drives;    // each "X=DIR" as given, in order
  std::vector<std::string> settings;  // each --set "NAME=VALUE" as given, in order
  bool dosbox = false;                // the drives of a DOSBox configuration
  std::string dosboxFile;             // empty: the one DOSBox reads for this user
  bool terminalColors = false;        // --colors=terminal: the terminal's own palette
  std::string error;                  // a usage error: the one line to print, without the program name
};

// Parses the arguments (argv[0] is the program). Nothing is checked beyond
// the options' form; `error` tells what is wrong.
CommandLine ParseCommandLine(int argc, char* const* argv);

// The text of --help for the program called `name`.
std::string UsageText(const char* name);

// The text of --version: name and version, copyright, licence, warranty.
std::string VersionText(const char* name);

// The whole program: the options, then --dump or the form in the terminal.
// The exit status.
int RunCommandLine(int argc, char* const* argv, const char* name);

}  // namespace tav
