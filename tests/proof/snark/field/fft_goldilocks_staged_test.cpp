// The vector passes of the base-field FFT, on every instruction-set path the processor
// runs, chosen by name (the plain loop, four-lane AVX2 and eight-lane AVX-512, so an
// AVX-512 machine tests the AVX2 passes too), against the plain loop (bit reversal,
// zero-factor copy, layer by layer) on raw words: every size up to 2^15 and some past
// it, which crosses the widths of the first pass (2^2 .. 2^6 points, eight lanes from
// 2^3), the twisted column pass, the strip pass (2^13 .. 2^15), the twisted last pass
// (2^16 .. 2^18) and the twisted strips (2^19), every zero factor the passes take, and
// tables of other entries, which the passes must follow or leave to the loop; and which
// transforms compare their table with the standard roots. Each test prints the paths it
// ran.
#include "proof/snark/field/fft_goldilocks_staged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "proof/snark/field/fft.h"
#include "proof/snark/field/fft_paths.h"
#include "proof/snark/util/reverse_bits.h"
#include "tests/proof/snark/field/field_oracle.h"

namespace {

using namespace snark_field::fft;
using snark_field::GoldilocksField;
using snark_field::types::primitive_root_of_unity;
using detail::FftPath;
using F = GoldilocksField;

// The paths this processor runs; prints them and the ones it lacks.
std::vector<FftPath> runnable_paths() {
  std::vector<FftPath> paths;
  std::string ran, skipped;
  for (const FftPath path : detail::kFftPaths) {
    std::string& list = detail::processor_runs(path) ? ran : skipped;
    list += std::string(list.empty() ? "" : ", ") + detail::fft_path_name(path);
    if (detail::processor_runs(path)) paths.push_back(path);
  }
  std::printf("[ paths    ] ran: %s; not run on this processor: %s\n", ran.c_str(),
              skipped.empty() ? "none" : skipped.c_str());
  return paths;
}

bool staged(FftPath path) { return path != FftPath::kPlainLoop; }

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

// Every size, zero factor and path: the staged passes where they apply, and the whole
// transform on the path either way.
TEST(GoldilocksStagedFft, MatchesThePlainLoop) {
  field_oracle::WordSource words(83);
  for (const FftPath path : runnable_paths()) {
    // Past 2^15 the twisted last pass runs, one size for each of its row counts; past
    // 2^18 the twisted strips.
    for (const uint32_t k :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u}) {
      const FftRootTable<F> table = fft_root_table<F>(size_t{1} << k);
      for (size_t r = 0; r <= first_pass_bits(k) + 1; r += (k > 15 ? 3 + (k > 18) : 1)) {
        const std::vector<F> input = padded_words(words, k, r);
        const std::vector<F> want = plain_transform(input, k, r, table);
        std::vector<F> got = input;
        const char* name = detail::fft_path_name(path);
        const bool taken =
            detail::goldilocks_fft_staged(reinterpret_cast<uint64_t*>(got.data()), k, r, table, path);
        ASSERT_EQ(taken, staged(path) && k >= 4 && r <= first_pass_bits(k)) << name << " k=" << k << " r=" << r;
        if (taken) {
          ASSERT_EQ(got, want) << name << " k=" << k << " r=" << r;
        } else {
          ASSERT_EQ(got, input) << "declined, yet touched: " << name << " k=" << k << " r=" << r;
        }
        got = input;
        detail::goldilocks_fft_on_path(got, r, table, path);
        ASSERT_EQ(got, want) << name << " k=" << k << " r=" << r;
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
  for (const FftPath path : runnable_paths()) {
    for (const uint32_t k : {4u, 9u, 13u}) {
      const FftRootTable<F> table = table_with_other_roots(k, 0);
      const std::vector<F> input = padded_words(words, k, 0);
      std::vector<F> got = input;
      EXPECT_FALSE(detail::goldilocks_fft_staged(reinterpret_cast<uint64_t*>(got.data()), k, 0, table, path)) << k;
      detail::goldilocks_fft_on_path(got, 0, table, path);
      EXPECT_EQ(got, plain_transform(input, k, 0, table)) << detail::fft_path_name(path) << " " << k;
    }
  }
}

TEST(GoldilocksStagedFft, OtherRootsPastTheTwelfthLayerFollowTheTable) {
  field_oracle::WordSource words(97);
  for (const FftPath path : runnable_paths()) {
    const char* name = detail::fft_path_name(path);
    for (const uint32_t k : {13u, 14u, 15u}) {
      const FftRootTable<F> table = table_with_other_roots(k, 12);
      const std::vector<F> input = padded_words(words, k, 0);
      const std::vector<F> want = plain_transform(input, k, 0, table);
      std::vector<F> got = input;
      if (detail::goldilocks_fft_staged(reinterpret_cast<uint64_t*>(got.data()), k, 0, table, path)) {
        EXPECT_EQ(got, want) << name << " " << k;
      } else {
        EXPECT_EQ(got, input) << "declined, yet touched: " << name << " " << k;
      }
      got = input;
      detail::goldilocks_fft_on_path(got, 0, table, path);
      EXPECT_EQ(got, want) << name << " " << k;
      got = input;
      fft_classic<F>(got, 0, table);
      EXPECT_EQ(got, want) << k;
    }
  }
}

// "" when equal, else the first position that differs (whole lists of 2^18 words would
// drown the report).
std::string first_difference(const std::vector<F>& got, const std::vector<F>& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "position " + std::to_string(i) + ": " + std::to_string(got[i].to_canonical_u64()) + " instead of " +
             std::to_string(want[i].to_canonical_u64());
    }
  }
  return "";
}

// A table that differs from the standard one in a single entry (never entry 0 or 1 alone
// of a row), or in every entry: each path follows it, in the layers its passes replace
// (below the twelfth, and past it on eight lanes up to 2^18) and in those it reads.
TEST(GoldilocksStagedFft, EveryPathFollowsTheTableEntries) {
  struct Change {
    uint32_t k, row;
    size_t entry;
  };
  const Change changes[] = {{3, 0, 0},  {3, 1, 0},     {4, 2, 2},    {4, 3, 7},     {9, 4, 15},
                            {12, 11, 2047}, {13, 12, 100}, {14, 12, 3}, {14, 13, 4096}, {16, 14, 9000},
                            {18, 17, 131071}, {18, 13, 2}, {19, 15, 5000}, {19, 18, 200000}};
  field_oracle::WordSource words(101);
  const std::vector<FftPath> paths = runnable_paths();
  for (const Change& change : changes) {
    FftRootTable<F> table = fft_root_table<F>(size_t{1} << change.k);
    table[change.row][change.entry] = words.element();
    for (const size_t r : {size_t{0}, size_t{2}}) {
      const std::vector<F> input = padded_words(words, change.k, r);
      const std::vector<F> want = plain_transform(input, change.k, r, table);
      for (const FftPath path : paths) {
        std::vector<F> got = input;
        detail::goldilocks_fft_on_path(got, r, table, path);
        EXPECT_EQ(first_difference(got, want), "") << detail::fft_path_name(path) << " k=" << change.k << " T[" << change.row << "]["
                             << change.entry << "] r=" << r;
      }
    }
  }
  for (const uint32_t k : {4u, 8u, 12u, 14u, 15u}) {
    FftRootTable<F> table(k);
    for (uint32_t t = 0; t < k; ++t) {
      table[t].resize(std::max<size_t>(size_t{1} << t, 2));
      for (F& x : table[t]) x = words.element();
    }
    const std::vector<F> input = padded_words(words, k, 0);
    const std::vector<F> want = plain_transform(input, k, 0, table);
    for (const FftPath path : paths) {
      std::vector<F> got = input;
      detail::goldilocks_fft_on_path(got, 0, table, path);
      EXPECT_EQ(first_difference(got, want), "") << detail::fft_path_name(path) << " random table, k=" << k;
    }
  }
}

}  // namespace

namespace {

// A transform that builds its own table takes the fast passes without comparing it, and
// builds it only where a pass reads it (the loop always; the strips, past the twelfth
// layer from 2^13 to 2^15 and past the eighteenth from 2^19). A caller's table, even the
// standard one, is compared every time. Both give the plain loop's values.
TEST(GoldilocksStagedFft, StandardRootsTakeTheFastPassesUncompared) {
  struct Case {
    uint32_t k;
    size_t r;
    bool strips;  // whether the vector passes read rows past the twelfth
  };
  const Case cases[] = {{2, 0, false}, {4, 0, false}, {8, 2, false}, {12, 0, false}, {13, 0, true},
                        {15, 1, true}, {16, 0, false}, {17, 3, false}, {18, 0, false}, {19, 2, true}};
  field_oracle::WordSource words(103);
  for (const FftPath path : runnable_paths()) {
    for (const Case& c : cases) {
      const std::string where = std::string(detail::fft_path_name(path)) + " k=" + std::to_string(c.k);
      const FftRootTable<F> table = fft_root_table<F>(size_t{1} << c.k);
      const std::vector<F> input = padded_words(words, c.k, c.r);
      const std::vector<F> want = plain_transform(input, c.k, c.r, table);
      const bool fast = staged(path) && c.k >= 4;

      const detail::RootTableCounts before = detail::root_table_counts_on_this_thread();
      std::vector<F> got = input;
      detail::goldilocks_fft_on_path_with_standard_roots(got, c.r, path);
      const detail::RootTableCounts after = detail::root_table_counts_on_this_thread();
      EXPECT_EQ(first_difference(got, want), "") << where;
      EXPECT_EQ(after.compared, before.compared) << where;
      EXPECT_EQ(after.built - before.built, !fast || c.strips ? 1u : 0u) << where;

      got = input;
      detail::goldilocks_fft_on_path(got, c.r, table, path);
      const detail::RootTableCounts callers = detail::root_table_counts_on_this_thread();
      EXPECT_EQ(first_difference(got, want), "") << where;
      EXPECT_EQ(callers.compared > after.compared, fast) << where;
      EXPECT_EQ(callers.built, after.built) << where;
    }
  }
}

// The library's own calls without a table take that road: the transform, the inverse
// and the low-degree extension compare nothing.
TEST(GoldilocksStagedFft, CallsWithoutATableCompareNothing) {
  if (detail::fastest_fft_path() == FftPath::kPlainLoop) GTEST_SKIP() << "no vector path on this processor";
  field_oracle::WordSource words(107);
  const uint32_t k = 16;
  const std::vector<F> input = padded_words(words, k, 0);
  const detail::RootTableCounts before = detail::root_table_counts_on_this_thread();
  std::vector<F> values = input;
  fft_dispatch<F>(values, std::nullopt, nullptr);
  using snark_field::PolynomialValues;
  const std::vector<F> coeffs = ifft_with_options<F>(PolynomialValues<F>(values), std::nullopt, nullptr).coeffs;
  const std::vector<F> quarter(input.begin(), input.begin() + (input.size() >> 2));
  const std::vector<F> extended = PolynomialValues<F>(quarter).lde_onto_coset(2).values;
  const detail::RootTableCounts after = detail::root_table_counts_on_this_thread();
  EXPECT_EQ(after.compared, before.compared);
  EXPECT_EQ(coeffs, input);
  EXPECT_EQ(extended.size(), size_t{1} << k);
}

}  // namespace
