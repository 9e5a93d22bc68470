// The pearl mock run refuses difficulties whose share could never verify, before
// any device work starts.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/lx_run_binary.h"

namespace {

TEST(MockRun, RefusesMockDifficultiesOutsideTheTileRange) {
  const char* const refused[] = {"10", "19", "256", "inf"};
  for (const char* d : refused) {
    SCOPED_TRACE(d);
    const LxRunResult r = lx_run_binary({"--mock", "--m", "1", "--n", "1", "--mock-diff", d});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("it must lie above 19 and below 256"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("[mock] job_id="), std::string::npos) << r.out;
  }
  // A smaller hash tile scales the target less, so easier difficulties pass the check.
  const LxRunResult r =
      lx_run_binary({"--mock", "--m", "1", "--n", "1", "--ocl-tile", "4x8", "--mock-diff", "17"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("4x8 hash tile: it must lie above 17 and below 256"), std::string::npos)
      << r.err;
}

}  // namespace
