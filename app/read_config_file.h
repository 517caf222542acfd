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

// A TAV.CFG is a few hundred bytes (its directories are DOS paths); a file
// larger than this is none.
inline constexpr std::size_t kMaxConfigSize = 4096;

}  // namespace tav
