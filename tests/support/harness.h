// Shared test scaffolding: a headless console installed as the current one,
// a scratch directory that is the current directory while a test runs, and
// readers for cells and attributes.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "support/scripted_backend.h"

namespace tav::test {

// A headless console, installed as Con() for the lifetime of the object.
struct HeadlessPc {
  explicit HeadlessPc(bool color = true, int mouseButtons = 0)
      : backend(color, mouseButtons), console(backend), scope(console) {
    backend.Attach(console);
  }
  ScriptedBackend backend;
  Console console;
  ConsoleScope scope;

  Screen& screen() { return console.screen(); }
  // The CP437 text of row `row` from `col` for `len` cells.
  std::string Text(int row, int col = 1, int len = 80) const;
  std::uint8_t Attr(int row, int col) const { return console.screen().at(row, col).attr; }
  // The row as text with trailing blanks removed.
  std::string Row(int row) const;
};

// A fresh directory made the current directory; removed with everything in
// it, and the old current directory restored, at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to `name` (relative to the scratch directory).
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Sets the modification time of `path` to a local date and time.
void SetLocalMtime(const std::filesystem::path& path, int year, int month, int day, int hour, int minute,
                   int second);
// The local date and time of `path`: {year, month, day, hour, minute, second}.
std::array<int, 6> LocalMtime(const std::filesystem::path& path);

// The processes this process started that are not yet reaped, running or
// ended: their process ids (from /proc/self/task/*/children).
std::vector<int> ChildProcesses();

}  // namespace tav::test
