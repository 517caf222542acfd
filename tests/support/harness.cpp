/*
 * Gives tests a place to work and ways to look at the result: text from the headless screen, a
 * temporary directory, file dates in local time and the process's children. ScratchDir changes the
 * current directory of the whole process and restores it at its end, so relative names in a test
 * fall inside it and nested ones must end in reverse order. SetLocalMtime and LocalMtime use the
 * same local calendar, so a date set by one can be checked with the other.
 */
#include "support/harness.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tav::test {

std::string HeadlessPc::Text(int row, int col, int len) const {
  // Columns count from 1: column 1 with length 4 gives the first four characters of the row.
  return console.screen().RowText(row).substr(static_cast<std::size_t>(col - 1),
                                              static_cast<std::size_t>(len));
}

std::string HeadlessPc::Row(int row) const {
  std::string s = console.screen().RowText(row);
  // On a blank row the search returns npos, and adding 1 wraps it to 0, so the whole row is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tavcfg-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // Errors go into ec because a destructor must not throw. The directory is left before it is
  // removed.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  // Give back write permission first, so a test's read-only files go too.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path p = path_ / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  return p;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void SetLocalMtime(const std::filesystem::path& path, int year, int month, int day, int hour, int minute,
                   int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // With -1 mktime works out for itself whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  struct timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat");
}

std::array<int, 6> LocalMtime(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat");
  std::tm tm{};
  time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::vector<int> ChildProcesses() {
  std::vector<int> pids;
  // The kernel lists children under the thread that created them, so every thread's list is read.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (int pid = 0; children >> pid;) pids.push_back(pid);
  }
  return pids;
}

}  // namespace tav::test
