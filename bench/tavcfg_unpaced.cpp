// The program as tavcfg runs it, with one difference: the growing title box
// is shown step by step without waiting between the steps. The start-up
// benchmark times it beside tavcfg to measure the start-up itself, apart
// from the effect's pacing.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/terminal.h"

int main() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fputs("tav_tavcfg_unpaced: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  std::setlocale(LC_CTYPE, "");

  std::unique_ptr<tav::TerminalBackend> terminal;
  try {
    terminal = std::make_unique<tav::TerminalBackend>(STDIN_FILENO, STDOUT_FILENO);
  } catch (const tav::TerminalError& e) {
    std::fprintf(stderr, "tav_tavcfg_unpaced: %s\n", e.what());
    return 1;
  }
  terminal->SetBoxStepPace(std::chrono::milliseconds(0));

  tav::Console console(*terminal);
  tav::ConsoleScope scope(console);
  int status = 0;
  bool showScreen = true;
  std::string failure;
  try {
    terminal->Enter(console);
    tav::RunProgram();
  } catch (const tav::ProgramEnd& end) {
    status = end.status;
    showScreen = end.showScreen;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unexpected failure";
  }
  terminal->Leave();
  if (!failure.empty()) {
    std::fprintf(stderr, "tav_tavcfg_unpaced: %s\n", failure.c_str());
    return 1;
  }
  if (showScreen) terminal->PrintOnShell(console.screen());
  return status;
}
