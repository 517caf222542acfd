// Scratch directories for the end-to-end tests: made fresh under the
// system's temporary directory, and removed with all they hold.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tav::e2e {

// A new directory "STEM-XXXXXX"; an empty path where none could be made.
inline std::filesystem::path MakeTempDir(const std::string& stem) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

// A directory of the kind above for the lifetime of the object.
struct TempDir {
  explicit TempDir(const std::string& stem) : path(MakeTempDir(stem)) {}
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path path;
};

}  // namespace tav::e2e
