// The vector passes of the base-field FFT (four-lane AVX2 and, where the processor has
// it, eight-lane AVX-512) against the plain loop (bit reversal, zero-factor copy, layer
// by layer) on raw words: every size up to 2^15, which crosses the widths of the first
// pass (2^2 .. 2^6 points, eight lanes from 2^3), the twisted column pass, the strip pass
// (2^13, and from 2^14 on four lanes) and the eight-lane twisted last pass (from 2^14),
// every zero factor the passes take, and the tables they must leave to the loop.
#include "proof/snark/field/fft_goldilocks_staged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "proof/snark/field/fft.h"
#include "proof/snark/field/simd_support.h"
#include "proof/snark/util/reverse_bits.h"
#include "tests/proof/snark/field/field_oracle.h"

namespace {

using namespace snark_field::fft;
using snark_field::GoldilocksField;
using snark_field::types::primitive_root_of_unity;
using F = GoldilocksField;

// fft_classic written out: permutation, the zero-factor copy, then every layer.
std::vector<F> plain_transform(const std::vector<F>& input, uint32_t k, size_t zero_factor,
                               const FftRootTable<F>& table) {
  const size_t n = input.size();
  std::vector<F> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = input[k == 0 ? 0 : snark::util::reverse_bits(i, k)];
  const size_t r = std::min<size_t>(zero_factor, k);
  for (size_t i = 0; i < n; ++i) v[i] = v[i & ~((size_t{1} << r) - 1)];
  for (uint32_t t = static_cast<uint32_t>(r); t < k; ++t) {
    const size_t h = size_t{1} << t;
    for (size_t b = 0; b < n; b += 2 * h) {
      for (size_t j = 0; j < h; ++j) {
        const F u = v[b + j], x = table[t][j] * v[b + h + j];
        v[b + j] = u + x;
        v[b + h + j] = u - x;
      }
    }
  }
  return v;
}

// Raw words in the first n / 2^zero_factor places, zeros after them.
std::vector<F> padded_words(field_oracle::WordSource& words, uint32_t k, size_t zero_factor) {
  std::vector<F> v(size_t{1} << k, F::ZERO);
  for (size_t i = 0; i < (v.size() >> std::min<size_t>(zero_factor, k)); ++i) v[i] = words.element();
  return v;
}

// The width of the first pass: half the bits, at most 6.
size_t first_pass_bits(uint32_t k) { return std::min<size_t>(6, k / 2); }

// Every size, zero factor and lane width.
TEST(GoldilocksStagedFft, MatchesThePlainLoop) {
  if (!snark_field::simd::has_avx2()) GTEST_SKIP() << "no AVX2";
  field_oracle::WordSource words(83);
  for (const detail::StagedLanes lanes : {detail::StagedLanes::kWidest, detail::StagedLanes::kFourLanes}) {
    for (uint32_t k = 0; k <= 15; ++k) {
      const FftRootTable<F> table = fft_root_table<F>(size_t{1} << k);
      for (size_t r = 0; r <= first_pass_bits(k) + 1; ++r) {
        const std::vector<F> input = padded_words(words, k, r);
        const std::vector<F> want = plain_transform(input, k, r, table);
        std::vector<F> got = input;
        const bool taken =
            detail::goldilocks_fft_staged(reinterpret_cast<uint64_t*>(got.data()), k, r, table, lanes);
        ASSERT_EQ(taken, k >= 4 && r <= first_pass_bits(k)) << "k=" << k << " r=" << r;
        if (taken) {
          ASSERT_EQ(got, want) << "k=" << k << " r=" << r;
        } else {
          ASSERT_EQ(got, input) << "declined, yet touched: k=" << k << " r=" << r;
        }
        std::vector<F> classic = input;
        fft_classic<F>(classic, r, table);
        ASSERT_EQ(classic, want) << "k=" << k << " r=" << r;
      }
    }
  }
}

// A table whose rows from `from` on hold powers of ω^3 instead of ω. With from = 0 it
// is a consistent table for another valid transform, and the constants of the fast
// passes would be wrong for all of it. With from = 12 only the layers past the twelfth
// differ: passes that read those rows may run, a pass with built-in twists may not.
FftRootTable<F> table_with_other_roots(uint32_t k, uint32_t from) {
  FftRootTable<F> table = fft_root_table<F>(size_t{1} << k);
  for (uint32_t t = from; t < k; ++t) {
    table[t] = snark_field::types::powers(snark_field::types::exp_u64(primitive_root_of_unity<F>(t + 1), 3),
                                          std::max<size_t>(size_t{1} << t, 2));
  }
  return table;
}

TEST(GoldilocksStagedFft, TableFromOtherRootsTakesThePlainLoop) {
  field_oracle::WordSource words(89);
  for (const uint32_t k : {4u, 9u, 13u}) {
    const FftRootTable<F> table = table_with_other_roots(k, 0);
    const std::vector<F> input = padded_words(words, k, 0);
    std::vector<F> got = input;
    EXPECT_FALSE(detail::goldilocks_fft_staged(reinterpret_cast<uint64_t*>(got.data()), k, 0, table)) << k;
    fft_classic<F>(got, 0, table);
    EXPECT_EQ(got, plain_transform(input, k, 0, table)) << k;
  }
}

TEST(GoldilocksStagedFft, OtherRootsPastTheTwelfthLayerFollowTheTable) {
  field_oracle::WordSource words(97);
  for (const detail::StagedLanes lanes : {detail::StagedLanes::kWidest, detail::StagedLanes::kFourLanes}) {
    for (const uint32_t k : {13u, 14u, 15u}) {
      const FftRootTable<F> table = table_with_other_roots(k, 12);
      const std::vector<F> input = padded_words(words, k, 0);
      const std::vector<F> want = plain_transform(input, k, 0, table);
      std::vector<F> got = input;
      if (detail::goldilocks_fft_staged(reinterpret_cast<uint64_t*>(got.data()), k, 0, table, lanes)) {
        EXPECT_EQ(got, want) << k;
      } else {
        EXPECT_EQ(got, input) << "declined, yet touched: " << k;
      }
      got = input;
      fft_classic<F>(got, 0, table);
      EXPECT_EQ(got, want) << k;
    }
  }
}

}  // namespace
