// ctest-labels: device
// The fused kernel on the real device against the host reference fold: the scan must
// find exactly the tile with the smallest jackpot hash, and nothing one below it.
// The quick subset; every tile, macro and plain-arithmetic variant runs in the slow
// suite (vero33_gemm_variants_test).
#include <gtest/gtest.h>

#include "host/opencl/vero33_gemm_ocl.h"
#include "tests/host/opencl/gemm_scan_fixture.h"

namespace {

using gemm_test::Variant;

class QuickScan : public gemm_test::ScanFixture, public ::testing::WithParamInterface<Variant> {};

TEST_P(QuickScan, FindsExactlyTheSmallestHashTile) { check_smallest_tile(GetParam(), 256, 256); }

INSTANTIATE_TEST_SUITE_P(Subset, QuickScan,
                         ::testing::Values(Variant{8, 16, 128, kIssueAuto, false, false},
                                           Variant{4, 4, 64, kIssuePacked, false, true},
                                           Variant{4, 8, 128, kIssueBroadcast, true, false}),
                         gemm_test::variant_name);

class ScanHost : public gemm_test::ScanFixture {};

TEST_F(ScanHost, BatchesCancelChecksAndProgress) {
  ASSERT_TRUE(setup(Variant{8, 16, 128, kIssueAuto, false, false}));
  ASSERT_TRUE(prepare(1024, 1024, 7));
  EXPECT_EQ(gemm.macro_blocks, 64);
  uint32_t never[8] = {};  // only an all-zero hash would win
  gemm.set_macro_batch(10);
  int checks = 0;
  std::vector<uint64_t> reports;
  int found = -1, row = 0, col = 0;
  uint64_t tiles = 0;
  ASSERT_TRUE(gemm.scan_for_share(seed_words, never, &found, &row, &col, &tiles,
                                  [&] { ++checks; return false; },
                                  [&](uint64_t t) { reports.push_back(t); }));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(checks, 7);
  EXPECT_EQ(reports, (std::vector<uint64_t>{1280, 2560, 3840, 5120, 6400, 7680, 8192}));
  EXPECT_EQ(tiles, 8192u);

  gemm.set_macro_batch(1024);
  checks = 0;
  ASSERT_TRUE(gemm.scan_for_share(seed_words, never, &found, nullptr, nullptr, &tiles,
                                  [&] { ++checks; return false; }, nullptr));
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(tiles, 8192u);

  reports.clear();
  found = 5;
  EXPECT_FALSE(gemm.scan_for_share(seed_words, never, &found, &row, &col, &tiles,
                                   [] { return true; }, [&](uint64_t t) { reports.push_back(t); }));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(tiles, 0u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScanHost, HitInTheLastBatchStopsThereAndEarlierHitsStopEarly) {
  ASSERT_TRUE(setup(Variant{8, 8, 64, kIssueAuto, false, false}));
  const int m = 256, n = 256;
  ASSERT_TRUE(prepare(m, n, 11));
  gemm_test::TileHashes t = gemm_test::all_tile_hashes(a, bt, m, n, seed_bytes);
  // Move the winning tile's macro blocks of A and B^T to the last macro block.
  int hr = t.best / t.cols, hc = t.best % t.cols;
  int h = case32::hash_tile_mr(), w = case32::hash_tile_nr();
  int mrow = hr * h / case32::kMacroM, mcol = hc * w / case32::kMacroN;
  swap_row_blocks(a, mrow, m / case32::kMacroM - 1, case32::kMacroM);
  swap_row_blocks(bt, mcol, n / case32::kMacroN - 1, case32::kMacroN);
  ASSERT_TRUE(gemm.prepare_job(m, n, gemm_test::kK, bt.data()));
  ASSERT_TRUE(gemm.prepare_attempt_a(a.data()));
  uint32_t target[8];
  gemm_test::hash_to_words(t.hashes[static_cast<size_t>(t.best)], target);
  int expect_row = (m / case32::kMacroM - 1) * case32::kMacroM + (hr * h) % case32::kMacroM;
  int expect_col = (n / case32::kMacroN - 1) * case32::kMacroN + (hc * w) % case32::kMacroN;

  gemm.set_macro_batch(3);  // 16 macro blocks: batches of 3, the last one holds block 15
  int found = 0, row = -1, col = -1, checks = 0;
  uint64_t tiles = 0;
  ASSERT_TRUE(gemm.scan_for_share(seed_words, target, &found, &row, &col, &tiles,
                                  [&] { ++checks; return false; }, nullptr));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(row, expect_row);
  EXPECT_EQ(col, expect_col);
  EXPECT_EQ(checks, 6);
  EXPECT_EQ(tiles, 16u * case32::hash_tiles_per_macro());

  // The same tile back in its own place with batches of one: the scan stops at its block.
  swap_row_blocks(a, mrow, m / case32::kMacroM - 1, case32::kMacroM);
  swap_row_blocks(bt, mcol, n / case32::kMacroN - 1, case32::kMacroN);
  ASSERT_TRUE(gemm.prepare_job(m, n, gemm_test::kK, bt.data()));
  ASSERT_TRUE(gemm.prepare_attempt_a(a.data()));
  gemm.set_macro_batch(1);
  ASSERT_TRUE(gemm.scan_for_share(seed_words, target, &found, &row, &col, &tiles, nullptr, nullptr));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(row, hr * h);
  EXPECT_EQ(col, hc * w);
  int block = mcol * (m / case32::kMacroM) + mrow;  // macro rows vary fastest
  EXPECT_EQ(tiles, static_cast<uint64_t>(block + 1) * case32::hash_tiles_per_macro());
}

// A work-group limit below the macro block's work-items splits each launch into
// slices of hash-tile rows; every tile is still scanned exactly once.
TEST_F(ScanHost, SlicedLaunchesCoverEveryTile) {
  work_group_limit = 256;  // 4x8 / 128: 512 work-items, two slices of 16 rows
  check_smallest_tile(Variant{4, 8, 128, kIssueAuto, false, false}, 256, 256);
  work_group_limit = 96;   // six rows would fit; four divide the 32 rows: eight slices
  check_smallest_tile(Variant{4, 8, 128, kIssueAuto, false, true}, 256, 256);
}

TEST_F(ScanHost, DimensionsAndReadiness) {
  ASSERT_TRUE(setup(Variant{8, 16, 128, kIssueAuto, false, false}));
  std::vector<int8_t> small(static_cast<size_t>(256) * 4096, 1);
  uint32_t target[8] = {};
  EXPECT_FALSE(gemm.scan_for_share(seed_words, target, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr));  // no job yet
  EXPECT_FALSE(gemm.prepare_job(256, 256, 2048, small.data()));
  EXPECT_FALSE(gemm.prepare_job(192, 256, 4096, small.data()));
  EXPECT_FALSE(gemm.prepare_job(256, 200, 4096, small.data()));
  EXPECT_FALSE(gemm.job_ready);
  EXPECT_FALSE(gemm.prepare_attempt_a(small.data()));
  ASSERT_TRUE(gemm.prepare_job(256, 256, 4096, small.data()));
  EXPECT_TRUE(gemm.job_ready);
  EXPECT_STREQ(gemm.desc,
               "OpenCL 128x128 macro batch=1024 fused GEMM+XOR+jackpot, hash tile 8x16 KR=128 "
               "clblast cpm float s8s8");
  // A failed preparation leaves the object unable to scan.
  EXPECT_FALSE(gemm.prepare_job(256, 256, 4096, nullptr));
  EXPECT_FALSE(gemm.job_ready);
}

}  // namespace
