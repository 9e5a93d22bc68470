/*
 * Pins down the configuration bytes the tile layouts encode to, the error texts of the pattern
 * parser, and samples of the tile origins each layout accepts or refuses. Layout ids go through
 * tile_layout to lists of row and column offsets, and those lists feed both mining_config_bytes
 * and validate_tile_anchor. The encoded bytes are also decoded with the zk_pow
 * MiningConfiguration, so encoder and decoder have to agree on the format. Messages are compared
 * as whole strings, so rewording one in the library breaks these tests.
 */
#include "proof/ffi/mining_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mc = lx_proof_ffi::mining_config;

namespace {

// A missing layout is recorded as a failure with its id, and the empty fallback lets the caller
// run on instead of reading an empty optional.
mc::TileLayout layout(int id) {
  auto l = mc::tile_layout(id);
  EXPECT_TRUE(l.has_value()) << id;
  return l.value_or(mc::TileLayout{});
}

TEST(MiningConfig, EachLayoutGivesItsPatternBytes) {
  // Indexed by layout id: six pattern bytes for each of the two offset lists, found at bytes 8 to
  // 19 of the configuration. The loop below runs to kTileLayoutCount, so a new layout needs a row
  // here too.
  const uint8_t expect[6][12] = {
      {0x07, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x07, 0x00, 0x00},
      {0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00},
      {0x00, 0x03, 0x03, 0x01, 0x00, 0x00, 0x00, 0x03, 0x07, 0x01, 0x00, 0x00},
      {0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00},
      {0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00},
      {0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00},
  };
  // Little-endian fields: k = 4096 = 0x1000 gives 00 10 00 00, and rank 128 = 0x80 gives 80 00.
  const uint8_t head[8] = {0x00, 0x10, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00};
  for (int id = 0; id < mc::kTileLayoutCount; ++id) {
    const auto l = layout(id);
    auto bytes = mc::mining_config_bytes(4096, 128, l.row_offsets, l.col_offsets);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes.value()[i], head[i]) << id << ":" << i;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes.value()[8 + i], expect[id][i]) << id << ":" << i;
    for (int i = 20; i < 52; ++i) EXPECT_EQ(bytes.value()[i], 0) << id << ":" << i;
    // The patterns of the configuration expand back to the layout's offsets.
    auto config = zk_pow::api::proof::MiningConfiguration::from_bytes(bytes->data(), bytes->size());
    ASSERT_TRUE(config.ok()) << config.error().message();
    EXPECT_EQ(config->rows_pattern.to_list(), l.row_offsets);
    EXPECT_EQ(config->cols_pattern.to_list(), l.col_offsets);
    // Parsing the offsets directly must give the same pattern as decoding the bytes.
    EXPECT_EQ(zk_pow::api::proof::PeriodicPattern::from_list(l.row_offsets).value(),
              config->rows_pattern);
  }
  EXPECT_FALSE(mc::tile_layout(-1).has_value());
  EXPECT_FALSE(mc::tile_layout(6).has_value());
}

TEST(MiningConfig, RankIsCutToSixteenBits) {
  const auto l = layout(1);
  // 0x10080 is 65536 + 128: the encoder reports no error, keeps the low half 0x0080 and so writes
  // the same two bytes as for rank 128.
  auto bytes = mc::mining_config_bytes(4096, 0x10080, l.row_offsets, l.col_offsets);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value()[4], 0x80);
  EXPECT_EQ(bytes.value()[5], 0x00);
}

struct ListCase {
  std::vector<uint32_t> list;
  const char* error;
};

TEST(MiningConfig, FromListUsesItsOwnTexts) {
  // The cases also fix the order of the checks: {2, 1} does not start at 0 either, yet the
  // ordering error wins. Equal neighbours, as in {5, 5, 1}, count as not increasing. The last list
  // combines the steps 2, 8, 32 and 128, each used twice, which takes four levels where a pattern
  // holds three.
  const ListCase cases[] = {
      {{}, "pattern parsing error: empty"},
      {{2, 1}, "pattern parsing error: not strictly increasing"},
      {{5, 5, 1}, "pattern parsing error: not strictly increasing"},
      {{1, 2}, "pattern parsing error: must start at 0"},
      {{0, 5, 7}, "pattern parsing error: not periodic"},
      {{0, 1, 2, 3, 5, 6, 7, 8}, "pattern parsing error: invalid constructed pattern"},
      {{0, 2147483648u}, "pattern parsing error: invalid constructed pattern"},
      // Level 0 of 512 elements: its count does not fit one byte.
      {[] {
         std::vector<uint32_t> v(512);
         for (uint32_t i = 0; i < 512; ++i) v[i] = i;
         return v;
       }(),
       "pattern parsing error: invalid constructed pattern"},
      {{0, 2, 8, 10, 32, 34, 40, 42, 128, 130, 136, 138, 160, 162, 168, 170},
       "pattern parsing error: more than three levels"},
  };
  for (const auto& c : cases) {
    auto r = mc::PeriodicPattern::from_list(c.list);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error().message(), c.error);
    // The encoder must hand on the parser's text unchanged. The column list is a valid one, so the
    // error can only come from the rows.
    auto bytes = mc::mining_config_bytes(4096, 128, c.list, layout(1).col_offsets);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().message(), c.error);
  }
  auto single = mc::PeriodicPattern::from_list({0});
  ASSERT_TRUE(single.ok());
  const auto b = single->to_bytes();
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), std::vector<uint8_t>(6, 0));
  // All six bytes are zero although this level has step 1, so a step of 1 is stored as a zero
  // byte.
  EXPECT_EQ(single->levels[2].step, 1u);
}

struct AnchorCase {
  int layout;
  uint32_t t_rows;
  uint32_t t_cols;
  const char* error;  // nullptr: accepted
};

TEST(MiningConfig, TileAnchorsFollowTheLayout) {
  // Neighbours of a limit are listed in pairs: for layout 0, column 30 passes and 31 does not.
  const AnchorCase cases[] = {
      {4, 6, 0, "t_rows 6 invalid for row pattern (cutlass tile anchor)"},
      {4, 8, 12, "t_cols 12 invalid for col pattern (cutlass tile anchor)"},
      {4, 8, 16, nullptr},
      {0, 16, 0, nullptr},
      {0, 23, 0, nullptr},
      {0, 128 + 7, 256 + 30, nullptr},
      {0, 48, 0, "t_rows 48 invalid for row pattern (cutlass tile anchor)"},
      {0, 8, 0, "t_rows 8 invalid for row pattern (cutlass tile anchor)"},
      {0, 0, 30, nullptr},
      {0, 0, 31, "t_cols 31 invalid for col pattern (cutlass tile anchor)"},
      {0, 0, 32, "t_cols 32 invalid for col pattern (cutlass tile anchor)"},
      {1, 8, 16, nullptr},
      {1, 4, 16, "t_rows 4 invalid for row pattern (cutlass tile anchor)"},
      {2, 44, 64 + 28, nullptr},
      {2, 16, 0, "t_rows 16 invalid for row pattern (cutlass tile anchor)"},
      {2, 0, 32, "t_cols 32 invalid for col pattern (cutlass tile anchor)"},
      {3, 8, 8, nullptr},
      {5, 16, 8, "t_cols 8 invalid for col pattern (cutlass tile anchor)"},
  };
  for (const auto& c : cases) {
    const auto l = layout(c.layout);
    auto r = mc::validate_tile_anchor(l.row_offsets, l.col_offsets, c.t_rows, c.t_cols);
    if (c.error == nullptr) {
      // The streamed text is evaluated only when the expectation fails, so error() is not read on
      // a successful result.
      EXPECT_TRUE(r.ok()) << c.layout << " " << c.t_rows << " " << c.t_cols << ": "
                          << r.error().message();
    } else {
      ASSERT_FALSE(r.ok()) << c.error;
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
  // An origin of -1 arrives as 4294967295 and fits no layout.
  for (int id = 0; id < mc::kTileLayoutCount; ++id) {
    const auto l = layout(id);
    auto r = mc::validate_tile_anchor(l.row_offsets, l.col_offsets, static_cast<uint32_t>(-1), 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "t_rows 4294967295 invalid for row pattern (cutlass tile anchor)");
  }
  // A broken offset list is reported before any origin test.
  auto r = mc::validate_tile_anchor({1, 2}, layout(1).col_offsets, 7, 7);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "pattern parsing error: must start at 0");
}

}  // namespace
