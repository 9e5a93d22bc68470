// The run modes that end the process with a pass/fail status: the quantus
// self-test and SIMD test, the alignment tests, the preparation profile and
// the offline mock runs. Main thread only; each returns the exit status.
#pragma once

#include "host/lx_cli_options.h"

// The canned quantus protocol texts and golden hash; 0 passed, 1 failed.
int lx_cli_qpow_selftest();
int lx_cli_qpow_simd_test();
int lx_cli_align_tests(const LxCliOptions& opts, int cutlass_fused, int step_major);
int lx_cli_prep_profile(const LxCliOptions& opts);
int lx_cli_pearl_mock();
int lx_cli_qpow_mock();

// The pearl settings shared by mining and the alignment tests.
void lx_cli_apply_pearl_settings(const LxCliOptions& opts, int batch, int cutlass_fused,
                                 int step_major);
