// ctest-labels: slow binary bigmem
// The alignment test at the default mining size (131072 rows each, about 4 GiB
// of host and device memory on a CPU device).
#include <gtest/gtest.h>

#include <string>

#include "tests/host/lx_run_binary.h"

namespace {

TEST(AlignProdDefaultSize, EveryCheckPasses) {
  const LxRunResult r = lx_run_binary({"--align-test-prod"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[align-test-prod] OpenCL vs CPU m=131072 n=131072 k=4096"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[align-test-prod] fused prepack A samples OK"), std::string::npos);
  EXPECT_NE(r.out.find("[align-test] all tests passed"), std::string::npos);
}

}  // namespace
