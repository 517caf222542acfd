// What a fuzz target does with a check's verdict: a violation is a finding,
// reported and turned into a crash so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tav::fuzz {

inline int AbortOnFailure(const std::string& failure) {
  if (failure.empty()) return 0;
  std::fprintf(stderr, "invariant violated: %s\n", failure.c_str());
  std::abort();
}

}  // namespace tav::fuzz
