// Prepacked layouts, the sign flip and the compensation vectors, and the reference
// folds and products over them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/opencl/case32_layout.h"
#include "host/opencl/case32_prepack.h"
#include "host/opencl/case32_reference.h"
#include "tests/host/opencl/gemm_test_support.h"

namespace {

using gemm_test::kK;
using gemm_test::random_matrix;

class Case32Pack : public ::testing::Test {
 protected:
  void TearDown() override { case32::configure(8, 16, 0, 0); }
};

// Byte index of A[R][K] in the coalesced layout, written out from its definition.
size_t coalesced_index(int R, int K, int k, int macro) {
  return static_cast<size_t>(R / macro) * macro * k + static_cast<size_t>(K / 4) * 4 * macro +
         static_cast<size_t>(R % macro) * 4 + K % 4;
}

TEST_F(Case32Pack, CoalescedPlacesEveryByteOnce) {
  for (int macro : {128, 64}) {
    ASSERT_TRUE(case32::configure(8, 16, macro, macro));
    const int m = 256, k = kK, kb = k / 128;
    std::vector<int8_t> a = random_matrix(m, k, 3);
    std::vector<uint8_t> packed, flipped;
    case32::prepack_a_coalesced(a.data(), m, k, kb, m / macro, false, packed);
    case32::prepack_a_coalesced(a.data(), m, k, kb, m / macro, true, flipped);
    ASSERT_EQ(packed.size(), static_cast<size_t>(m) * k);
    for (int R = 0; R < m; R += 37)
      for (int K = 0; K < k; K += 13) {
        size_t at = coalesced_index(R, K, k, macro);
        ASSERT_EQ(static_cast<int8_t>(packed[at]), a[static_cast<size_t>(R) * k + K]);
        ASSERT_EQ(flipped[at], static_cast<uint8_t>(packed[at] ^ 0x80));
      }
    std::vector<uint8_t> packed_b;
    case32::prepack_b_coalesced(a.data(), m, k, kb, m / macro, packed_b);
    EXPECT_EQ(packed_b, packed);  // B^T is never flipped and uses the same layout
  }
  ASSERT_TRUE(case32::configure(8, 16, 0, 0));
  std::vector<int8_t> a(static_cast<size_t>(128) * kK, 0);
  a[static_cast<size_t>(1) * kK + 0] = 11;
  a[4] = 22;
  a[static_cast<size_t>(16) * kK] = 33;
  std::vector<uint8_t> packed;
  case32::prepack_a_coalesced(a.data(), 128, kK, 32, 1, false, packed);
  EXPECT_EQ(packed[4], 11);
  EXPECT_EQ(packed[512], 22);
  EXPECT_EQ(packed[64], 33);  // B^T[16][0] under the 8x16 tile sits at byte 64 as well
  std::vector<int8_t> zero(static_cast<size_t>(128) * kK, 0);
  zero[1] = -128;
  case32::prepack_a_coalesced(zero.data(), 128, kK, 32, 1, true, packed);
  EXPECT_EQ(packed[0], 0x80);
  EXPECT_EQ(packed[1], 0x00);
}

TEST_F(Case32Pack, Compensation) {
  std::vector<int8_t> ones(static_cast<size_t>(2) * kK, 1);
  std::vector<int32_t> whole, per;
  case32::compute_b_compensation(ones.data(), kK, 2, whole);
  EXPECT_EQ(whole, (std::vector<int32_t>{-524288, -524288}));
  case32::compute_b_compensation_milestones(ones.data(), kK, 2, 32, 128, per);
  ASSERT_EQ(per.size(), 64u);
  for (int32_t v : per) EXPECT_EQ(v, -16384);
}

// Every register tile shape: the coalesced fold (with and without the flip and its
// compensation) equals the plain fold, and both product routines agree.
TEST_F(Case32Pack, ReferenceRoutinesAgreeForEveryTile) {
  const int shapes[][3] = {{4, 4, 64}, {4, 8, 128}, {8, 8, 64}, {8, 16, 128}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    ASSERT_TRUE(case32::configure(s[0], s[1], s[2], s[2]));
    const int m = 128, n = 128, k = kK, kb = 32, milestones = 32;
    const int mb = m / case32::kMacroM, nb = n / case32::kMacroN;
    std::vector<int8_t> a = random_matrix(m, k, 5), bt = random_matrix(n, k, 6);
    const int hash_cols = n / case32::hash_tile_nr();
    const uint64_t tiles = static_cast<uint64_t>(m / case32::hash_tile_mr()) * hash_cols;
    std::vector<uint32_t> plain(tiles * milestones), coal(tiles * milestones), comp(tiles * milestones);
    case32::reference_milestone_tile_xor(a.data(), bt.data(), plain.data(), m, n, k, milestones, 128,
                                         tiles);
    std::vector<uint8_t> pa, pb, pa_flip;
    case32::prepack_a_coalesced(a.data(), m, k, kb, mb, false, pa);
    case32::prepack_a_coalesced(a.data(), m, k, kb, mb, true, pa_flip);
    case32::prepack_b_coalesced(bt.data(), n, k, kb, nb, pb);
    case32::reference_macro_tile_xor_coalesced(pa.data(), pb.data(), coal.data(), n, kb, 0, 0, mb, nb,
                                                hash_cols, tiles, nullptr, false);
    EXPECT_EQ(coal, plain);
    std::vector<int32_t> mcomp;
    case32::compute_b_compensation_milestones(bt.data(), k, n, milestones, 128, mcomp);
    case32::reference_macro_tile_xor_coalesced(pa_flip.data(), pb.data(), comp.data(), n, kb, 0, 0, mb,
                                                nb, hash_cols, tiles, mcomp.data(), true);
    EXPECT_EQ(comp, plain);

    std::vector<uint8_t> ppa, ppb, ppa_flip;
    case32::prepack_a_all(a.data(), m, k, kb, false, ppa);
    case32::prepack_a_all(a.data(), m, k, kb, true, ppa_flip);
    case32::prepack_b_all(bt.data(), n, k, kb, n / case32::kNR, ppb);
    std::vector<int32_t> c1(static_cast<size_t>(m) * n), c2(c1.size()), c3(c1.size());
    case32::reference_macro_gemm(ppa.data(), ppb.data(), c1.data(), n, kb, mb, nb, false, nullptr);
    case32::reference_macro_gemm_coalesced(pa.data(), pb.data(), c2.data(), n, kb, mb, nb, false, nullptr);
    EXPECT_EQ(c1, c2);
    std::vector<int32_t> wcomp;
    case32::compute_b_compensation(bt.data(), k, n, wcomp);
    case32::reference_macro_gemm(ppa_flip.data(), ppb.data(), c3.data(), n, kb, mb, nb, true, wcomp.data());
    EXPECT_EQ(c3, c1);
    int32_t direct = 0;
    for (int t = 0; t < k; ++t) direct += a[static_cast<size_t>(5) * k + t] * bt[static_cast<size_t>(9) * k + t];
    EXPECT_EQ(c1[static_cast<size_t>(5) * n + 9], direct);
  }
}

TEST(Case32Reference, FoldEdgeCases) {
  EXPECT_EQ(case32::xor_tile_host(nullptr, 0), 0u);
  int32_t v[4] = {7, 7, -1, 0};
  EXPECT_EQ(case32::xor_tile_host(v, 4), 0xFFFFFFFFu);
  EXPECT_EQ(case32::xor_tile_host(v, 2), 0u);
  uint32_t table[4] = {1, 2, 3, 4};
  std::vector<int8_t> a(static_cast<size_t>(8) * kK, 0), bt(static_cast<size_t>(16) * kK, 3);
  case32::reference_milestone_tile_xor(a.data(), bt.data(), table, 8, 16, kK, 0, 128, 1);
  EXPECT_EQ(table[0], 1u);  // no milestone: nothing written
  case32::reference_milestone_tile_xor(a.data(), bt.data(), table, 8, 16, kK, 4, 128, 1);
  EXPECT_EQ(table[0] | table[1] | table[2] | table[3], 0u);  // A all zero
}

TEST(Case32Reference, JackpotWordsCombineTwoFolds) {
  uint32_t folds[32], words[16];
  for (int s = 0; s < 32; ++s) folds[s] = 0x01000193u * (s + 1);
  case32::jackpot_words_from_folds(folds, 32, words);
  for (int q = 0; q < 16; ++q)
    EXPECT_EQ(words[q], folds[q + 16] ^ ((folds[q] << 13) | (folds[q] >> 19)));
  case32::jackpot_words_from_folds(folds, 17, words);
  EXPECT_EQ(words[0], folds[16] ^ ((folds[0] << 13) | (folds[0] >> 19)));
  EXPECT_EQ(words[1], folds[1]);
}

}  // namespace
