// A test-only program for the end-to-end tests: the terminal backend with a
// console that shows every key it decodes (code and scan code) and every
// mouse press (button and cell), so a test can type into tmux and read what
// arrived. Row 1 tells the adapter answer and the mouse buttons. Ctrl-Q quits.
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "terminal/terminal.h"

namespace {

void Show(tav::Console& con, std::deque<std::string>& log, long& count, const std::string& what) {
  char line[80];
  std::snprintf(line, sizeof line, "#%03ld %s", ++count, what.c_str());
  log.emplace_back(line);
  if (log.size() > 22) log.pop_front();
  con.SetColor(7, 0);
  int row = 3;
  for (const std::string& l : log) {
    con.Locate(row++, 1);
    con.Print(l + std::string(40 - std::min<std::size_t>(40, l.size()), ' '), false);
  }
}

int Run(tav::Console& con) {
  using tav::Int16;
  Int16 color = 0, buttons = 0;
  tav::IsColorAdapter(color);
  tav::MouseReset(buttons);
  con.SetColor(7, 0);
  con.ClearScreen();
  con.Print("keyecho color=" + std::to_string(color) + " mouse=" + std::to_string(buttons), true);
  std::deque<std::string> log;
  long count = 0;
  for (;;) {
    con.Locate(std::nullopt, std::nullopt, 0);
    const std::string key = con.PollKey();
    if (key == "\x11") return 0;
    if (!key.empty()) {
      const int code = static_cast<unsigned char>(key[0]);
      const int sc = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
      Show(con, log, count, "key " + std::to_string(code) + " " + std::to_string(sc));
      continue;
    }
    if (buttons != 0) {
      Int16 left = 0, right = 0, x = 0, y = 0;
      tav::MousePressCounts(left, right);
      if (left != 0 || right != 0) {
        tav::MouseGetPos(x, y);
        Show(con, log, count,
             std::string(left != 0 ? "press left" : "press right") + " row " + std::to_string(y / 8 + 1) +
                 " col " + std::to_string(x / 8 + 1));
        continue;
      }
    }
    con.IdleWait();
  }
}

}  // namespace

int main() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fputs("keyecho: needs a terminal\n", stderr);
    return 1;
  }
  std::setlocale(LC_CTYPE, "");
  try {
    tav::TerminalBackend terminal;
    tav::Console con(terminal);
    tav::ConsoleScope scope(con);
    int status = 0;
    try {
      terminal.Enter(con);
      status = Run(con);
    } catch (const tav::ProgramEnd& end) {
      status = end.status;
    } catch (const tav::QuitRequest&) {
      status = 0;
    }
    terminal.Leave();
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keyecho: %s\n", e.what());
    return 1;
  }
}
