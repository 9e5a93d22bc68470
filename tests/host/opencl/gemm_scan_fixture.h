// Fixture of the GEMM scan tests: one Vero33GemmOcl built for a tile, macro block
// and plain-arithmetic variant on device 0, with seeded host matrices.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/opencl/case32_layout.h"
#include "host/opencl/opencl_context.h"
#include "host/opencl/vero33_gemm_ocl.h"
#include "tests/host/opencl/gemm_test_support.h"
#include "tests/support/device_skip.h"

namespace gemm_test {

struct Variant {
  int mr, nr, macro;
  int issue;     // kIssueAuto, kIssueBroadcast or kIssuePacked
  bool cpm_int;  // int lanes instead of float lanes
  bool lds;      // stage A and B in local memory
};

inline std::string variant_name(const ::testing::TestParamInfo<Variant>& info) {
  const Variant& v = info.param;
  static const char* issue[] = {"auto", "broadcast", "packed"};
  return std::to_string(v.mr) + "x" + std::to_string(v.nr) + "_m" + std::to_string(v.macro) + "_" +
         issue[v.issue] + (v.cpm_int ? "_int" : "_float") + (v.lds ? "_lds" : "");
}

inline std::string kernel_path() { return std::string(LX_BUILD_DIR) + "/kernels/vero33_gemm_xor.cl"; }

class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (OpenClContext::enumerate_devices(-1).empty()) LX_SKIP_WITHOUT_DEVICE("no OpenCL device");
    for (int i = 0; i < 32; ++i) seed_bytes[i] = static_cast<uint8_t>(0xA5 ^ (i * 29));
    std::memcpy(seed_words, seed_bytes, sizeof(seed_words));
  }
  void TearDown() override { case32::configure(8, 16, 0, 0); }

  bool setup(const Variant& v) {
    if (!case32::configure(v.mr, v.nr, v.macro, v.macro)) return false;
    gemm.set_issue_mode(v.issue);
    gemm.set_cpm_int(v.cpm_int);
    gemm.set_use_lds(v.lds);
    return gemm.init_context(kernel_path().c_str(), 0, -1, false);
  }

  bool prepare(int m, int n, uint32_t seed) {
    a = random_matrix(m, kK, seed);
    bt = random_matrix(n, kK, seed * 7919u + 1u);
    return gemm.prepare_job(m, n, kK, bt.data()) && gemm.prepare_attempt_a(a.data());
  }

  static void swap_row_blocks(std::vector<int8_t>& mat, int b1, int b2, int rows) {
    if (b1 == b2) return;
    size_t bytes = static_cast<size_t>(rows) * kK;
    std::swap_ranges(mat.begin() + b1 * bytes, mat.begin() + (b1 + 1) * bytes, mat.begin() + b2 * bytes);
  }

  void check_smallest_tile(const Variant& v, int m, int n) {
    ASSERT_TRUE(setup(v)) << gemm.build_text;
    ASSERT_EQ(gemm.dot_backend, kDotNone);
    if (work_group_limit != 0) gemm.ctx.max_work_group_size = work_group_limit;
    ASSERT_TRUE(prepare(m, n, static_cast<uint32_t>(m * 31 + n + v.mr * 7 + v.nr)));
    TileHashes t = all_tile_hashes(a, bt, m, n, seed_bytes);
    uint32_t target[8];
    hash_to_words(t.hashes[static_cast<size_t>(t.best)], target);
    int found = 0, row = -1, col = -1;
    uint64_t tiles = 0;
    ASSERT_TRUE(gemm.scan_for_share(seed_words, target, &found, &row, &col, &tiles, nullptr, nullptr));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(row, (t.best / t.cols) * case32::hash_tile_mr());
    EXPECT_EQ(col, (t.best % t.cols) * case32::hash_tile_nr());

    minus_one(target);
    ASSERT_TRUE(gemm.scan_for_share(seed_words, target, &found, &row, &col, &tiles, nullptr, nullptr));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(tiles, static_cast<uint64_t>(t.rows) * t.cols);
  }

  Vero33GemmOcl gemm;
  size_t work_group_limit = 0;  // non-zero: pretend the device allows only this many
  std::vector<int8_t> a, bt;
  uint8_t seed_bytes[32];
  uint32_t seed_words[8];
};

}  // namespace gemm_test
