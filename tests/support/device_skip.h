// Kernel tests skip on a machine without an OpenCL device, but CI sets
// LX_REQUIRE_OPENCL=1 so that a missing device (say, PoCL not installed) fails
// the run instead of passing it quietly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

inline bool lx_opencl_required() { return std::getenv("LX_REQUIRE_OPENCL") != nullptr; }

// Ends the current test function: a failure when a device is required, else a skip.
#define LX_SKIP_WITHOUT_DEVICE(reason)                                       \
  do {                                                                       \
    if (lx_opencl_required()) FAIL() << "OpenCL device required: " << (reason); \
    GTEST_SKIP() << (reason);                                                \
  } while (0)
