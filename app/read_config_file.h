// The TAV.CFG that --dump and --load read from disk.
#pragma once

#include <cstddef>
#include <string>

#include "config/config_read.h"

namespace tav {

struct ConfigFileRead {
  enum Outcome { kRead, kMissing, kUnreadable, kRefused } outcome = kMissing;
  ConfigReadResult read;  // kRead and kRefused
  std::string reason;     // kUnreadable: why the file could not be read
};

// Reads the file at `hostPath` with ReadConfigBytes: a regular file of at
// most kMaxConfigSize bytes (anything else is kUnreadable, see
// ReadOptionFile), kMissing when no file has that name.
ConfigFileRead ReadConfigFile(const std::string& hostPath);

// A TAV.CFG is a few hundred bytes, but the form takes directories of any
// length and what it saves must load again: a megabyte is ample, and a file
// larger than that is none.
inline constexpr std::size_t kMaxConfigSize = std::size_t{1} << 20;

}  // namespace tav
