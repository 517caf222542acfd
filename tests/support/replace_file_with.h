// Saving by a named temporary file where the test's own file system has
// unnamed files: the process is made to see a kernel without O_TMPFILE.
#pragma once

#include <string>
#include <string_view>

#include "files/replace_file.h"

namespace tav::test {

// ReplaceFile; with `unnamedNewFile` false, every later O_TMPFILE open of
// this process fails with EOPNOTSUPP first, as on a file system without
// unnamed files. That lasts for the rest of the process: call it only in
// a child of the test (test::InChild).
OwnedFd ReplaceFileWith(const std::string& path, std::string_view bytes, bool unnamedNewFile);

}  // namespace tav::test
