#include "app/terminal_main.h"

int main() { return tav::RunInTerminal("tavcfg"); }
