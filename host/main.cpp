// Entry point of the miner: the environment, the command line (lx_cli) and the
// chosen run mode.
#include <csignal>

#include "host/lx_cli.h"

int main(int argc, char** argv) {
  // A pool that closes its end must never end the process through SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  LxCliOptions opts;
  if (int rc = lx_cli_read_env(&opts); rc != kParseContinue) return rc;
  if (int rc = lx_cli_parse(argc, argv, &opts); rc != kParseContinue) return rc;
  return lx_cli_run(&opts);
}
