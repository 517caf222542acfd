#include <cstdio>

#include "app/program.h"

int main() {
  std::fputs("tavcfg: the terminal backend is not built yet.\n", stderr);
  return 1;
}
