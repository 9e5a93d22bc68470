// The command line of the miner: the environment, the left-to-right option
// parser, the help text, the checks after parsing and the run modes.
// Runs once on the main thread at start-up, before any other thread exists.
#pragma once

#include "host/lx_cli_options.h"

// SIMD mode of an LX_SIMD / --simd word, -1 when unknown.
int lx_cli_simd_from_name(const char* name);
// Reads LX_SIMD (else VERO33_ISA) into opts; kParseContinue or an exit status.
int lx_cli_read_env(LxCliOptions* opts);
// Parses argv left to right into opts and the run settings. Returns kParseContinue,
// or the exit status when an option ends the process (help, self-test, an error).
int lx_cli_parse(int argc, char** argv, LxCliOptions* opts);
void lx_cli_print_help();
// The "[mode]" lines of pearl mining, flushed.
void lx_cli_print_pearl_mode_lines(int batch);
// The checks after parsing and the chosen mode; returns the exit status (pool
// mining does not return).
int lx_cli_run(LxCliOptions* opts);
