// Entry point of the miner. The command line is parsed in lx_cli; this file
// only hands over to it.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "lumivex: command line not built yet\n");
  return 1;
}
