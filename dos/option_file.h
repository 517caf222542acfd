// Reading a file that a command-line option names (a DOSBox configuration,
// the TAV.CFG of --dump or --load): a regular file only, opened without
// waiting, read up to a bound that fits what it should hold.
#pragma once

#include <cstddef>
#include <string>

namespace tav {

struct OptionFileRead {
  enum Outcome { kRead, kMissing, kRefused } outcome = kMissing;
  std::string bytes;   // kRead: the whole file
  std::string reason;  // kMissing and kRefused: why it was not read, after "FILE: "
};

// Reads the file at `path` (symbolic links followed) when it is a regular
// file of at most `maxBytes` bytes. A directory, FIFO, device or socket is
// refused without being opened for reading (a FIFO never waits for a
// writer), and so is a file larger than the bound, without reading more than
// one byte beyond it. kMissing when nothing has that name.
OptionFileRead ReadOptionFile(const std::string& path, std::size_t maxBytes);

}  // namespace tav
