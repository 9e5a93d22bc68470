/*
 * Compares the host's fixed configuration constants with the bytes the proof library builds for
 * the same tile layouts, and pins one of them to literal values.
 */
#include "host/lx_pearl_config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "proof/ffi/mining_config.h"

namespace {

TEST(PearlConfig, HostConstantsEqualWhatTheProofLibraryBuilds) {
  // The position in this array is the layout id on both sides, so the order must follow the
  // library's numbering.
  const uint8_t* constants[6] = {PEARL_SCATTERED_CONFIG,      PEARL_CONTIGUOUS_CONFIG,
                                 PEARL_CUTLASS_CONFIG,        PEARL_CONTIGUOUS_8x8_CONFIG,
                                 PEARL_CONTIGUOUS_4x8_CONFIG, PEARL_CONTIGUOUS_16x16_CONFIG};
  for (int id = 0; id < 6; ++id) {
    const auto layout = lx_proof_ffi::mining_config::tile_layout(id);
    ASSERT_TRUE(layout.has_value());
    auto built = lx_proof_ffi::mining_config::mining_config_bytes(4096, 128, layout->row_offsets,
                                                                 layout->col_offsets);
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(std::memcmp(built->data(), constants[id], kPearlConfigBytes), 0) << id;
    EXPECT_EQ(pearl_mining_config_for_layout(id), constants[id]);
  }
  // Ids on either side of 0 to 5 fall back to the scattered configuration.
  EXPECT_EQ(pearl_mining_config_for_layout(-1), PEARL_SCATTERED_CONFIG);
  EXPECT_EQ(pearl_mining_config_for_layout(6), PEARL_SCATTERED_CONFIG);
}

TEST(PearlConfig, ScatteredConstantByteForByte) {
  // Literal bytes catch a change made to the host and the library together, which the comparison
  // above would let through.
  const uint8_t expect[20] = {0x00, 0x10, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x07, 0x01,
                              0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x07, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(PEARL_SCATTERED_CONFIG, expect, 20), 0);
  for (size_t i = 20; i < kPearlConfigBytes; ++i) EXPECT_EQ(PEARL_SCATTERED_CONFIG[i], 0) << i;
}

}  // namespace
