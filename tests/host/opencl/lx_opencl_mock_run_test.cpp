// The offline mock run through the built binary with each OpenCL tile, both
// preparation roads and the plain-arithmetic variants: a first share is built and
// verified by the proof library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/opencl/opencl_context.h"
#include "tests/host/lx_run_binary.h"

namespace {

TEST(OpenClMockRun, EveryTileAndRoadFindsAVerifiedShare) {
  if (OpenClContext::enumerate_devices(-1).empty()) GTEST_SKIP() << "no OpenCL device";
  const std::vector<std::vector<std::string>> extras = {
      {},
      {"--ocl-tile", "4x8"},
      {"--ocl-tile", "4x4"},
      {"--ocl-tile", "8x8/64x64"},
      {"--cpu-gen"},
      {"--cert-version", "2"},
      {"--ocl-issue", "packed", "--ocl-lds", "on"},
      {"--ocl-issue", "broadcast", "--ocl-cpm-type", "int"},
  };
  for (const auto& extra : extras) {
    std::vector<std::string> args = {"--mock", "--m", "1", "--n", "1", "--mock-diff", "28"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string what;
    for (const std::string& a : extra) what += a + " ";
    LxRunResult r = lx_run_binary(args);
    EXPECT_EQ(r.status, 0) << what << r.err;
    EXPECT_NE(r.out.find("[mock] PASS: first share built and verified"), std::string::npos)
        << what << r.out;
  }
}

}  // namespace
