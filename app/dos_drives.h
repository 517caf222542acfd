// Where the program stands among the DOS drives, from the command line: the
// drives of -d and of a DOSBox configuration (--dosbox), the current drive
// and directory, and the working directory that -C names (a host directory,
// or a DOS one such as C:\TAV).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tav {

struct DosPlaces {
  std::vector<std::string> drives;       // each "X=DIR" of -d, in order
  std::optional<std::string> directory;  // -C
  bool dosbox = false;                   // --dosbox
  std::string dosboxFile;                // its FILE; empty: the user's DOSBox configuration
};

// Maps the drives, sets the current drive and directory and changes the
// working directory. Notes (what a DOSBox configuration mounts that is no
// host directory) go to standard error after "NAME: ". False with `problem`
// set when something named cannot be used; nothing is changed then.
bool SetUpPlaces(const DosPlaces& places, const char* name, std::string& problem);

// "~", "~/..." and "~USER/..." as a shell expands them.
std::string ExpandHome(const std::string& dir);

}  // namespace tav
