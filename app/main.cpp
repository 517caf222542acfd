// tavcfg: the command line, then the form in the terminal.
#include "app/command_line.h"

int main(int argc, char** argv) { return tav::RunCommandLine(argc, argv, "tavcfg"); }
