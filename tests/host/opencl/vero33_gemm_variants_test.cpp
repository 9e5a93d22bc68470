// ctest-labels: slow device
// Every register tile, both macro blocks and every plain-arithmetic variant (float and
// int lanes, broadcast and packed issue, local-memory staging on and off): the scan
// finds exactly the tile with the smallest jackpot hash and nothing one below it.
#include <gtest/gtest.h>

#include <vector>

#include "host/opencl/vero33_gemm_ocl.h"
#include "tests/host/opencl/gemm_scan_fixture.h"

namespace {

using gemm_test::Variant;

std::vector<Variant> all_variants() {
  std::vector<Variant> out;
  const int tiles[][2] = {{4, 4}, {4, 8}, {8, 8}, {8, 16}};
  for (const auto& t : tiles)
    for (int macro : {64, 128})
      for (int issue : {kIssueBroadcast, kIssuePacked})
        for (bool cpm_int : {false, true})
          for (bool lds : {false, true})
            out.push_back(Variant{t[0], t[1], macro, issue, cpm_int, lds});
  return out;
}

class AllVariants : public gemm_test::ScanFixture, public ::testing::WithParamInterface<Variant> {};

TEST_P(AllVariants, FindsExactlyTheSmallestHashTile) {
  const Variant& v = GetParam();
  // Sizes between 256 and 1024, not always square, spread over the variants.
  int m = v.macro == 64 ? 256 : 512;
  int n = v.lds ? 256 : 384;
  if (v.macro == 128 && n % 128 != 0) n = 512;
  check_smallest_tile(v, m, n);
}

INSTANTIATE_TEST_SUITE_P(Scan, AllVariants, ::testing::ValuesIn(all_variants()),
                         gemm_test::variant_name);

class LargeScan : public gemm_test::ScanFixture {};

TEST_F(LargeScan, DefaultLayoutAt1024) {
  check_smallest_tile(Variant{8, 16, 128, kIssueAuto, false, false}, 1024, 1024);
}

}  // namespace
