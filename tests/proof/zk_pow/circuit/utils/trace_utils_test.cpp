// The trace conversions on the values their users depend on: limbs, balanced digits
// (checked against a re-packing over the whole representable range), the signed
// reading of cells, triangular pairs and the bounds of every write.
#include "proof/zk_pow/circuit/utils/trace_utils.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/fatal.h"

namespace tu = zk_pow::circuit::utils::trace_utils;
using snark_field::GoldilocksField;

namespace {

// The Goldilocks prime, 2^64 - 2^32 + 1. A cell that stands for -x holds the word kP - x, which is
// how the negative cells below are written.
constexpr uint64_t kP = GoldilocksField::ORDER;

TEST(TraceUtils, LimbsSplitAndPackBack) {
  EXPECT_EQ(tu::u64_unpack_le(0b1011, 1, 4), (std::vector<uint64_t>{1, 1, 0, 1}));
  EXPECT_TRUE(tu::u64_unpack_le(12345, 7, 0).empty());
  const uint64_t x = 0xfedcba9876543210ull;
  // Four limbs of 13 bits cover 52 bits, so the top 12 bits of x are dropped without an error.
  EXPECT_EQ(tu::u64_unpack_le(x, 13, 4),
            (std::vector<uint64_t>{x & 0x1fff, (x >> 13) & 0x1fff, (x >> 26) & 0x1fff, (x >> 39) & 0x1fff}));
  const std::vector<uint8_t> limbs = {0x3, 0x0, 0x7, 0x5};
  // Limb i lands at bit 3 * i, lowest first: 3 + 0 + (7 << 6) + (5 << 9) = 3011.
  EXPECT_EQ(tu::u64_pack_le(limbs, 3), 0x3u | 0x7u << 6 | 0x5u << 9);
  EXPECT_EQ(tu::u64_pack_le({}, 8), 0u);
  std::vector<uint8_t> bytes;
  for (uint64_t limb : tu::u64_unpack_le(x, 8, 8)) bytes.push_back(static_cast<uint8_t>(limb));
  EXPECT_EQ(tu::u64_pack_le(bytes, 8), x);
}

TEST(TraceUtils, BalancedDigits) {
  struct Case {
    int64_t value, base;
    size_t count;
    std::vector<int64_t> digits;
  };
  // A digit above half the base gives up one base and carries 1 upwards: 65 in base 129 becomes 65
  // - 129 = -64 with carry 1. In an even base the half itself stays positive, so 128 in base 256
  // is 128, while 129 becomes -127 with carry 1.
  const std::vector<Case> cases = {
      {64, 129, 2, {64, 0}},      {65, 129, 2, {-64, 1}},     {-1, 129, 3, {-1, 0, 0}},
      {-64, 129, 1, {-64}},       {128, 256, 1, {128}},       {129, 256, 2, {-127, 1}},
      {-65, 129, 2, {64, -1}},    {0, 129, 2, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(tu::i64_unpack_base(c.value, c.base, c.count), c.digits) << c.value;
  EXPECT_EQ(tu::i64_unpack_base_fixed<3>(-1, 129), (std::array<int64_t, 3>{-1, 0, 0}));
}

// Eight base-129 digits represent every value in [−(129^8 − 1)/2, (129^8 − 1)/2] exactly:
// re-packing the digits gives the value back, each digit in [−64, 64].
TEST(TraceUtils, BalancedDigitsRepackOverTheWholeRange) {
  int64_t full = 1;
  for (int i = 0; i < 8; ++i) full *= 129;
  // Eight digits of 64 add up to 64 * (129^8 - 1) / 128, which is this bound. 129^8 is about
  // 7.7e16, so neither it nor the re-packing below overflows int64_t.
  const int64_t bound = (full - 1) / 2;
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int64_t> dist(-bound, bound);
  std::vector<int64_t> values = {bound, -bound, 0, 1, -1};
  for (int i = 0; i < 2000; ++i) values.push_back(dist(rng));
  for (int64_t v : values) {
    const auto digits = tu::i64_unpack_base_fixed<8>(v, 129);
    int64_t back = 0;
    // Horner's rule from the top digit down. The test comes before the decrement, so the unsigned
    // index runs from 7 to 0 without wrapping.
    for (size_t i = 8; i-- > 0;) {
      ASSERT_GE(digits[i], -64);
      ASSERT_LE(digits[i], 64);
      back = back * 129 + digits[i];
    }
    ASSERT_EQ(back, v);
  }
  EXPECT_EQ(tu::i64_unpack_base_fixed<8>(-bound, 129), (std::array<int64_t, 8>{-64, -64, -64, -64, -64, -64, -64, -64}));
}

TEST(TraceUtils, BalancedDigitsStopOnImpossibleBases) {
  EXPECT_FATAL(tu::i64_unpack_base(5, 0, 1), "attempt to calculate the remainder with a divisor of zero");
  // INT64_MIN / -1 would be 2^63, one past the largest int64_t. C++ leaves its remainder
  // undefined, so the stop has to come before the operation.
  EXPECT_FATAL(tu::i64_unpack_base(INT64_MIN, -1, 1), "attempt to calculate the remainder with overflow");
}

TEST(TraceUtils, SignedReadingOfCells) {
  EXPECT_EQ(tu::field_to_i64(GoldilocksField{kP - 1}), -1);
  EXPECT_EQ(tu::field_to_i64(GoldilocksField{(kP - 1) / 2}), static_cast<int64_t>((kP - 1) / 2));
  // The sign changes between (p - 1) / 2 and (p + 1) / 2: the latter minus p is -(p - 1) / 2, so
  // the signed range is symmetric around zero.
  EXPECT_EQ(tu::field_to_i64(GoldilocksField{(kP + 1) / 2}), -static_cast<int64_t>((kP - 1) / 2));
  // A non-canonical word is read by its residue.
  EXPECT_EQ(tu::field_to_i64(GoldilocksField{kP + 5}), 5);
  for (int64_t x : {int64_t{0}, int64_t{-128}, int64_t{32639}, INT64_C(-2155905152)})
    EXPECT_EQ(tu::field_to_i64(tu::i64_to_field(x)), x);
}

TEST(TraceUtils, TriangularPairs) {
  EXPECT_EQ(tu::index_to_pair(0), std::make_pair(uint64_t{0}, uint64_t{0}));
  EXPECT_EQ(tu::index_to_pair(1), std::make_pair(uint64_t{0}, uint64_t{1}));
  EXPECT_EQ(tu::index_to_pair(2), std::make_pair(uint64_t{1}, uint64_t{1}));
  EXPECT_EQ(tu::index_to_pair(5), std::make_pair(uint64_t{2}, uint64_t{2}));
  EXPECT_EQ(tu::index_to_pair(6), std::make_pair(uint64_t{0}, uint64_t{3}));
  for (uint64_t k = 0; k < 200; ++k) {
    const auto [j, i] = tu::index_to_pair(k);
    ASSERT_LE(j, i);
    // Pairs are numbered row by row, k = i(i + 1)/2 + j with j <= i. For k = 5 that is 3 + 2, the
    // pair (2, 2), and k = 6 opens the next row with (0, 3).
    ASSERT_EQ(i * (i + 1) / 2 + j, k);
  }
}

TEST(TraceUtils, RowWritesAndReads) {
  std::vector<GoldilocksField> row(40);
  // Bit b goes to cell 3 + b, so the two set bits land in cells 3 and 34 and the 30 cells between
  // must be zero.
  tu::write_u32_as_bits(row, 3, 0x80000001u);
  EXPECT_EQ(row[3], GoldilocksField::ONE);
  EXPECT_EQ(row[34], GoldilocksField::ONE);
  for (size_t i = 4; i < 34; ++i) EXPECT_EQ(row[i], GoldilocksField::ZERO) << i;

  const std::vector<int32_t> signed_values = {-1, 2, INT32_MIN};
  tu::write_to_trace(row, 20, signed_values);
  EXPECT_EQ(row[20].to_canonical_u64(), kP - 1);
  EXPECT_EQ(row[22].to_canonical_u64(), kP - (uint64_t{1} << 31));
  const std::vector<uint32_t> unsigned_values = {0xffffffffu, 7};
  // The element type decides the sign: 0xffffffff stays 4294967295 here, while the int32_t -1
  // above became p - 1.
  tu::write_to_trace(row, 0, unsigned_values);
  EXPECT_EQ(row[0].to_canonical_u64(), 0xffffffffu);

  std::vector<GoldilocksField> words(20);
  // The high half differs from cell to cell, so the read below passes only if it keeps just the
  // low 32 bits of each word.
  for (size_t i = 0; i < 20; ++i) words[i] = GoldilocksField{(uint64_t{i} << 32) + 0x100 + i};
  const auto read = tu::read_u32s(words, 2);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(read[i], 0x100 + i + 2);

  // The builder starts at cell 0 and moves on one cell with each dump. Narrow types widen by their
  // own sign: int8-like -128 as int32_t becomes p - 128, but uint8_t 0xff stays 255.
  tu::RowBuilder b(row);
  b.dump_i64(int32_t{-128});
  b.dump_i64(uint8_t{0xff});
  b.dump_i64(int64_t{-2});
  b.dump_u64(kP + 3);
  EXPECT_EQ(row[0].to_canonical_u64(), kP - 128);
  EXPECT_EQ(row[1].to_canonical_u64(), 255u);
  EXPECT_EQ(row[2].to_canonical_u64(), kP - 2);
  EXPECT_EQ(row[3].to_canonical_u64(), 3u);
  EXPECT_EQ(b.pos, 4u);
}

// GCC follows the constant out-of-row position into the write that the stop skips.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
TEST(TraceUtils, WritesPastTheRowStopAfterTheCellsBefore) {
  std::vector<GoldilocksField> row(10);
  tu::RowBuilder full(row, 10);
  EXPECT_FATAL(full.dump_u64(1), "index out of bounds: the len is 10 but the index is 10");
  // Bits 0 to 9 fit and bit 10 stops the write. The loop below sees ten ones because the cells
  // before the stop keep what was written.
  EXPECT_FATAL(tu::write_u32_as_bits(row, 0, 0xffffffffu), "index out of bounds: the len is 10 but the index is 10");
  for (const auto& cell : row) EXPECT_EQ(cell, GoldilocksField::ONE);
  const std::vector<uint32_t> values = {9, 9, 9};
  // Cells 8 and 9 take their values before index 10 stops the write, hence the 9 read back below.
  EXPECT_FATAL(tu::write_to_trace(row, 8, values), "index out of bounds: the len is 10 but the index is 10");
  EXPECT_EQ(row[9].to_canonical_u64(), 9u);
  EXPECT_FATAL(tu::read_u32s(row, 0), "index out of bounds: the len is 10 but the index is 10");
}
#pragma GCC diagnostic pop

}  // namespace
