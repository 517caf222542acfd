/*
 * Drives a program inside a detached tmux session and turns tmux's coloured screen dump into cells
 * that tests can compare. Keys, resizes and queries become tmux command lines, put together by Do
 * and run through the shell by RunCommand; Start has to come first, because it creates the session
 * they address. Captures come back through ParseCapture, which keeps one running set of
 * attributes, updated by ApplySgr, and stamps it on the characters that follow. Waiting is done by
 * polling, and the destructor ends the server and removes its socket.
 */
#include "tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tav::e2e {
namespace {

// VT100 line drawing as tmux reports it between SO and SI.
std::string AcsGlyph(char c) {
  switch (c) {
    case 'l':
      return "┌";
    case 'k':
      return "┐";
    case 'm':
      return "└";
    case 'j':
      return "┘";
    case 'q':
      return "─";
    case 'x':
      return "│";
    case 't':
      return "├";
    case 'u':
      return "┤";
    case 'v':
      return "┴";
    case 'w':
      return "┬";
    case 'n':
      return "┼";
    case 'a':
      return "▒";
    default:
      return std::string(1, c);
  }
}

// Changes only what the parameters name, so attributes add up over several sequences until a 0
// resets them. Codes not listed here are ignored.
void ApplySgr(const std::string& params, TermCell& pen) {
  std::vector<int> v;
  std::stringstream ss(params);
  std::string item;
  while (std::getline(ss, item, ';')) v.push_back(item.empty() ? 0 : std::stoi(item));
  // A bare ESC [ m has no parameters and means the same as 0, a reset.
  if (v.empty()) v.push_back(0);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const int p = v[i];
    if (p == 0) {
      pen = TermCell{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 4) {
      pen.underline = true;
    } else if (p == 5) {
      pen.blink = true;
    } else if (p == 7) {
      pen.reverse = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 24) {
      pen.underline = false;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p == 27) {
      pen.reverse = false;
    } else if (p >= 30 && p <= 37) {
      pen.fg = p - 30;
    } else if (p >= 90 && p <= 97) {
      pen.fg = p - 90 + 8;
    } else if (p == 39) {
      pen.fg = -1;
    } else if (p >= 40 && p <= 47) {
      pen.bg = p - 40;
    } else if (p >= 100 && p <= 107) {
      pen.bg = p - 100 + 8;
    } else if (p == 49) {
      pen.bg = -1;
    } else if ((p == 38 || p == 48) && i + 2 < v.size() && v[i + 1] == 5) {
      (p == 38 ? pen.fg : pen.bg) = v[i + 2];
      // Step over the operands so they aren't read as codes of their own: in 1;38;5;124 the 5
      // would otherwise turn on blink. Here i goes from 1 to 3, and the loop's increment ends it.
      i += 2;
    } else if ((p == 38 || p == 48) && i + 4 < v.size() && v[i + 1] == 2) {
      (p == 38 ? pen.fg : pen.bg) = TermCell::Direct(v[i + 2], v[i + 3], v[i + 4]);
      i += 4;
    }
  }
}

}  // namespace

// Positions off the screen give a blank default cell, so a test may probe them without a bounds
// check. The blank is static because a reference to it is returned.
const TermCell& Capture::at(int row, int col) const {
  static const TermCell kBlank;
  if (row < 1 || row > static_cast<int>(rows.size())) return kBlank;
  const auto& r = rows[row - 1];
  if (col < 1 || col > static_cast<int>(r.size())) return kBlank;
  return r[col - 1];
}

std::string Capture::RowText(int row) const {
  std::string s;
  if (row < 1 || row > static_cast<int>(rows.size())) return s;
  for (const TermCell& c : rows[row - 1]) s += c.ch;
  return s;
}

std::string Capture::Text() const {
  std::string s;
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) s += RowText(r) + "\n";
  return s;
}

namespace {

// PC colour number to the terminal's sixteen (red 1, blue 4).
constexpr int kPcToAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
// The VGA palette, by PC colour number: the nearest of the 256 colours, and its values.
constexpr int kVga256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
constexpr int kVgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace

// Finds the PC number whose palette entry or direct value matches, then maps it to the terminal's
// order: 124 is entry 4, PC red, which gives 1. Colours already in 0-15 and the default -1 match
// no entry and come back unchanged.
int AsSixteen(int colour) {
  for (int pc = 0; pc < 16; ++pc) {
    // Bit 24 marks a direct colour, as in TermCell::Direct, so direct black differs from palette
    // index 0.
    if (colour == kVga256[pc] || colour == (1 << 24 | kVgaRgb[pc])) return kPcToAnsi[pc];
  }
  return colour;
}

Capture ParseCapture(const std::string& text, int cols, bool raw) {
  Capture cap;
  TermCell pen;
  bool acs = false;
  std::vector<TermCell> row;
  // Pads short rows with default cells up to cols; longer rows are not cut.
  auto endRow = [&] {
    while (static_cast<int>(row.size()) < cols) row.push_back(TermCell{});
    cap.rows.push_back(row);
    row.clear();
  };
  // The pen and the character set are not reset at a newline, so both carry over from one row to
  // the next.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      endRow();
      ++i;
    } else if (b == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
      // Other sequences are skipped up to their final byte (0x40 to 0x7E). An unfinished one
      // leaves j at the end of the text, which ends the loop.
      if (j < text.size() && text[j] == 'm') ApplySgr(text.substr(i + 2, j - i - 2), pen);
      i = j + 1;
    } else if (b == 0x1b) {
      i += 2;  // other escapes: not part of the cells
    } else if (b == 0x0e || b == 0x0f) {
      acs = b == 0x0e;
      ++i;
    } else {
      // Length of the UTF-8 character from its lead byte: 0xE2 >> 4 is 14, so three bytes. A stray
      // byte counts as one cell.
      std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
      // Colours are mapped on the copy, so the pen keeps them as sent.
      TermCell cell = pen;
      if (!raw) {
        cell.fg = AsSixteen(cell.fg);
        cell.bg = AsSixteen(cell.bg);
      }
      cell.ch = acs && len == 1 ? AcsGlyph(static_cast<char>(b)) : text.substr(i, len);
      row.push_back(cell);
      i += len;
    }
  }
  // A last line without a newline still becomes a row.
  if (!row.empty()) endRow();
  return cap;
}

std::string Quote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so close them, add an escaped quote and
      // reopen: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output was read to its end first, so the command can't block on a full pipe while pclose
  // waits for it. The status is -1 if the shell could not be started or did not exit normally.
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HaveCommand(const std::string& name) {
  int status = 0;
  RunCommand("command -v " + Quote(name) + " >/dev/null 2>&1", &status);
  return status == 0;
}

bool HaveTmux() { return HaveCommand("tmux"); }

int ChildOf(int parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last one: after it come the state and the parent's id.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return std::atoi(entry.path().filename().c_str());
  }
  return 0;
}

// The process id keeps test programs running at the same time on separate servers.
Tmux::Tmux(const std::string& name) : socket_("tavcfg-e2e-" + std::to_string(getpid()) + "-" + name) {}

Tmux::~Tmux() {
  if (!started_) return;
  // tmux leaves the socket of a killed server behind; one a test.
  std::string socket = Do("display-message -p '#{socket_path}' 2>/dev/null");
  while (!socket.empty() && socket.back() == '\n') socket.pop_back();
  Do("kill-server 2>/dev/null");
  if (!socket.empty()) ::unlink(socket.c_str());
}

std::string Tmux::Do(const std::string& args, int* status) const {
  // Dropping TMUX and reading /dev/null as the configuration keeps the result independent of a
  // tmux the tests run in and of the user's settings.
  return RunCommand("env -u TMUX tmux -u -L " + Quote(socket_) + " -f /dev/null " + args, status);
}

void Tmux::Start(const std::string& command, int cols, int rows) {
  cols_ = cols;
  // Set before tmux runs, so the destructor cleans up even if creating the session fails.
  started_ = true;
  Do("new-session -d -s e2e -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
     Quote(command));
  // Keeps the pane after the program ends, so its last screen can still be read.
  Do("set-option -t e2e remain-on-exit on");
}

void Tmux::Keys(const std::string& keyNames) const { Do("send-keys -t e2e " + keyNames); }

void Tmux::Hex(const std::string& bytes) const {
  std::string args;
  // Room for a space, two hex digits and the terminating null.
  char hex[4];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    args += hex;
  }
  Do("send-keys -t e2e -H" + args);
}

void Tmux::Literal(const std::string& text) const { Do("send-keys -t e2e -l " + Quote(text)); }

void Tmux::Resize(int cols, int rows) const {
  Do("resize-window -t e2e -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

// -N keeps trailing spaces, whose background or reverse video would otherwise be lost.
Capture Tmux::Screen() const { return ParseCapture(Do("capture-pane -p -e -N -t e2e"), cols_); }

Capture Tmux::RawScreen() const { return ParseCapture(Do("capture-pane -p -e -N -t e2e"), cols_, true); }

std::string Tmux::Text() const { return Do("capture-pane -p -t e2e"); }

std::string Tmux::Format(const std::string& format) const {
  std::string s = Do("display-message -p -t e2e " + Quote(format));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

int Tmux::PanePid() const { return std::atoi(Format("#{pane_pid}").c_str()); }

bool Tmux::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Checked before the deadline, so the condition is tried at least once, even with a zero
    // timeout.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Tmux::WaitForText(const std::string& text, std::chrono::milliseconds timeout) const {
  // Searches the capture taken without attributes, so no escape sequence can split the text; a
  // match can't span two rows unless it includes the newline.
  return WaitUntil([&] { return Text().find(text) != std::string::npos; }, timeout);
}

}  // namespace tav::e2e
