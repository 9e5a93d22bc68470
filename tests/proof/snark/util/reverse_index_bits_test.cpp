// The in-place bit reversal against a naive permutation, on both paths (direct and
// blocked, even and odd exponents) and for the four element kinds it serves.
#include "proof/snark/util/reverse_index_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/util/reverse_bits.h"
#include "tests/support/fatal.h"

namespace {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using snark_util::reverse_index_bits_in_place;

// Element i must end up at the index with its k low bits reversed, where n = 2^k. The values from
// make have to differ between indices, or a misplaced element would go unnoticed. For n = 1, k is
// 0 and index 0 stays at 0.
template <class T, class Make>
void expect_naive_permutation(size_t n, Make make) {
  std::vector<T> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = make(i);
  std::vector<T> got = v;
  reverse_index_bits_in_place(std::span<T>(got));
  const uint32_t k = snark_util::log2_strict(n);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(got[snark::util::reverse_bits(i, k)], v[i]) << "n=" << n << " i=" << i;
  }
}

// The multiplier is odd, so different indices give different 64-bit words. The extension element
// below offsets its second coordinate by 7, so exchanged coordinates would be seen as well.
GoldilocksField base(size_t i) { return GoldilocksField{0x9E3779B97F4A7C15ull * (i + 1)}; }
QuadraticExtension ext(size_t i) { return {base(i), base(i + 7)}; }

TEST(ReverseIndexBits, BaseElementsOnBothPaths) {
  // At 8 bytes each, 2^13 elements fill 64 KiB exactly, so 14 and 15 lie beyond it, one even and
  // one odd exponent.
  for (uint32_t k = 0; k <= 15; ++k) expect_naive_permutation<GoldilocksField>(size_t{1} << k, base);
}

TEST(ReverseIndexBits, ExtensionElementsOnBothPaths) {
  // These elements take 16 bytes, so 64 KiB is reached at 2^12 already and 2^13 exceeds it.
  for (const uint32_t k : {0u, 3u, 7u, 12u, 13u}) expect_naive_permutation<QuadraticExtension>(size_t{1} << k, ext);
}

TEST(ReverseIndexBits, RowsAndTargetPairsMoveWhole) {
  using Row = std::vector<GoldilocksField>;
  auto row = [](size_t i) { return Row{base(i), GoldilocksField{i}}; };
  // 2^11 row handles fit in 64 KiB, 2^12 and 2^13 do not.
  for (const uint32_t k : {2u, 11u, 12u, 13u}) expect_naive_permutation<Row>(size_t{1} << k, row);
  using TargetPair = std::array<uint64_t, 2>;
  // The two halves differ for every i except 0, so a pair split or mixed during a move would not
  // compare equal.
  auto pair = [](size_t i) { return TargetPair{i, 3 * i}; };
  for (const uint32_t k : {5u, 12u, 13u}) expect_naive_permutation<TargetPair>(size_t{1} << k, pair);
}

TEST(ReverseIndexBits, SmallCasesAndBadLengths) {
  std::vector<int> four{0, 1, 2, 3};
  reverse_index_bits_in_place(std::span<int>(four));
  // Indices 01 and 10 change places; 00 and 11 read the same in both directions and stay.
  EXPECT_EQ(four, (std::vector<int>{0, 2, 1, 3}));
  // An empty span is refused like the other lengths, since 0 is not a power of two.
  for (const size_t n : {0u, 3u, 6u}) {
    std::vector<int> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int>(i);
    const std::vector<int> before = v;
    EXPECT_FATAL(reverse_index_bits_in_place(std::span<int>(v)), "Not a power of two: " + std::to_string(n));
    // A refused length must leave the elements in their original order.
    EXPECT_EQ(v, before);
  }
}

}  // namespace
