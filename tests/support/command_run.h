// The command line run inside the test process, as main() runs it, with
// what it prints captured; the drives it set up are cleared afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "dos/dos_paths.h"

namespace tav::test {

struct CommandRun {
  int status = -1;
  std::string out, err;
};

// `args` without the program's name.
inline CommandRun RunCommandLineCaptured(std::vector<std::string> args) {
  args.insert(args.begin(), "tavcfg");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  CommandRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = RunCommandLine(static_cast<int>(args.size()), argv.data(), "tavcfg");
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  ClearDriveMappings();
  SetCurrentDrive('C');
  return run;
}

}  // namespace tav::test
