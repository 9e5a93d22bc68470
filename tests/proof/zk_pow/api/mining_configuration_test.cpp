/*
 * Exercises the 52-byte form of MiningConfiguration from one good buffer that each test copies and
 * edits. Reading goes through from_bytes, which either yields a record or names the first rule
 * broken, and to_bytes must then give the same bytes back. The tests also pin the order of the
 * checks and how dot_product_length depends on k and rank.
 */
#include "proof/zk_pow/api/mining_configuration.h"

#include <gtest/gtest.h>

#include <vector>

using zk_pow::api::proof::MiningConfiguration;

namespace {

// k 4096, rank 128, the CUTLASS row and column patterns.
std::vector<uint8_t> good_config() {
  // Layout, with integers low byte first: k in bytes 0 to 3, rank from 4, the MMA type in 6 and 7,
  // the row pattern in 8 to 13, the column pattern in 14 to 19, e from 20, top_k from 22, and
  // reserved zeros from 24 to 51.
  std::vector<uint8_t> b(52, 0);
  const uint8_t head[20] = {0x00, 0x10, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x03,
                            0x03, 0x01, 0x00, 0x00, 0x00, 0x03, 0x07, 0x01, 0x00, 0x00};
  std::copy(head, head + 20, b.begin());
  return b;
}

// One edit of a good buffer and the exact message it must produce. The lambdas in the table
// capture nothing, so they convert to a plain function pointer.
struct Corruption {
  const char* what;
  void (*apply)(std::vector<uint8_t>&);
  const char* error;
};

TEST(MiningConfiguration, ReadsTheFieldsAndWritesThemBack) {
  auto c = MiningConfiguration::from_bytes(good_config());
  ASSERT_TRUE(c.ok()) << c.error().message();
  EXPECT_EQ(c->k, 4096u);
  EXPECT_EQ(c->rank, 128u);
  EXPECT_FALSE(c->moe.has_value());
  EXPECT_EQ(c->rows_pattern.to_list(), (std::vector<uint32_t>{0, 1, 2, 3, 16, 17, 18, 19}));
  // Column bytes 00 03 07 01 give four offsets at stride 1, then two copies at stride 4 * (7 + 1)
  // = 32.
  EXPECT_EQ(c->cols_pattern.to_list(), (std::vector<uint32_t>{0, 1, 2, 3, 32, 33, 34, 35}));
  const auto out = c->to_bytes();
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), good_config());
  EXPECT_EQ(c->dot_product_length(), 4096u);
}

TEST(MiningConfiguration, ChecksRunInOrderAndTheFirstFailureWins) {
  const Corruption cases[] = {
      {"51 bytes", [](std::vector<uint8_t>& b) { b.pop_back(); }, "Expected 52 bytes, got 51"},
      {"53 bytes", [](std::vector<uint8_t>& b) { b.push_back(0); }, "Expected 52 bytes, got 53"},
      // An MMA type of 1 is reported even when pattern and trailer are also wrong.
      {"mma type 1 before the rest",
       [](std::vector<uint8_t>& b) {
         // Three rules are broken at once here, so the expected message depends on the MMA type
         // being checked first. The later row pattern case does the same for pattern against
         // trailer.
         b[6] = 1;
         b[8] = 1;
         b[9] = 0;
         b[51] = 9;
       },
       "Invalid MMAType: 1"},
      {"mma type 0x0102", [](std::vector<uint8_t>& b) { b[6] = 2; b[7] = 1; }, "Invalid MMAType: 258"},
      {"bad row pattern before trailer",
       [](std::vector<uint8_t>& b) {
         b[8] = 1;
         b[9] = 0;
         b[51] = 1;
       },
       "Using non-canonical representation"},
      {"bad col pattern", [](std::vector<uint8_t>& b) { b[16] = 0; }, "A single stride must not be broken"},
      {"trailer byte 51", [](std::vector<uint8_t>& b) { b[51] = 1; }, "Reserved trailer bytes must be zero"},
      {"trailer byte 24", [](std::vector<uint8_t>& b) { b[24] = 0x80; }, "Reserved trailer bytes must be zero"},
      {"top_k without experts", [](std::vector<uint8_t>& b) { b[22] = 1; },
       "top_k must be 0 when e == 0 (non-MoE)"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one edit from leaking into the next.
    auto bytes = good_config();
    c.apply(bytes);
    auto r = MiningConfiguration::from_bytes(bytes);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message(), c.error) << c.what;
  }
}

TEST(MiningConfiguration, ExpertsAreKeptAndOddKRoundsDown) {
  auto bytes = good_config();
  // With e non-zero the moe part is present even though top_k is 0. The reverse, top_k = 1 with e
  // = 0, is refused in the table above.
  bytes[20] = 8;  // e = 8, top_k = 0: accepted here, judged by the sanity checks later
  auto moe = MiningConfiguration::from_bytes(bytes);
  ASSERT_TRUE(moe.ok()) << moe.error().message();
  ASSERT_TRUE(moe->moe.has_value());
  EXPECT_EQ(moe->moe->e, 8u);
  EXPECT_EQ(moe->moe->top_k, 0u);
  const auto out = moe->to_bytes();
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), bytes);

  bytes = good_config();
  bytes[0] = 0x04;  // k = 4100
  auto odd = MiningConfiguration::from_bytes(bytes);
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd->k, 4100u);
  // The length is k rounded down to a multiple of rank: 4100 / 128 is 32 whole times, and 32 * 128
  // = 4096.
  EXPECT_EQ(odd->dot_product_length(), 4096u);
  MiningConfiguration zero_rank = odd.value();
  // A rank of 0 must give length 0 and not reach a division by zero.
  zero_rank.rank = 0;
  EXPECT_EQ(zero_rank.dot_product_length(), 0u);
}

}  // namespace
