// Timing profile of the device preparation phases (full pipeline and the
// zero-B mining path). Main thread only; it opens its own OpenCL context.
#pragma once

// 0 after both reports, -1 on any failure. warmup counts as 0 when negative.
int lx_opencl_run_prep_profile(int device_index, int m, int n, int warmup, int timed);
