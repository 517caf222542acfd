// The program as tavcfg runs it, with one difference: the growing title box
// is shown step by step without waiting between the steps. The start-up
// benchmark times it beside tavcfg to measure the start-up itself, apart
// from the effect's pacing.
#include "app/terminal_main.h"

int main() { return tav::RunInTerminal("tav_tavcfg_unpaced", std::chrono::milliseconds(0)); }
