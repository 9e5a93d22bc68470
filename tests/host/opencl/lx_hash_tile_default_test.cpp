// Before any tile configuration every part of the miner names the same hash tile.
#include <gtest/gtest.h>

#include "host/lx_target.h"
#include "host/lx_worker.h"
#include "host/opencl/lx_opencl_worker.h"

namespace {

TEST(HashTileDefault, WorkerLayoutAndRatesAgreeBeforeConfiguration) {
  EXPECT_EQ(lx_opencl_hash_tile_mr(), kDefaultHashTileH);
  EXPECT_EQ(lx_opencl_hash_tile_w(), kDefaultHashTileW);
  EXPECT_EQ(lx_pp_hash_tile_h(), kDefaultHashTileH);
  EXPECT_EQ(lx_pp_hash_tile_w(), kDefaultHashTileW);
  EXPECT_EQ(lx_worker_default_tile_layout(), kTileLayoutContiguous8x16);
  EXPECT_EQ(lx_jackpot_scale_factor(), int64_t{kDefaultHashTileH} * kDefaultHashTileW * kDotLength);
}

}  // namespace
