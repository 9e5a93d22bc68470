// Tile shapes accepted by case32::configure and the parameters they give.
#include <gtest/gtest.h>

#include <string>

#include "host/opencl/case32_layout.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

class Case32Layout : public ::testing::Test {
 protected:
  void TearDown() override { case32::configure(8, 16, 0, 0); }
};

TEST_F(Case32Layout, StartUpValues) {
  EXPECT_EQ(case32::kPanelA, 1024);
  EXPECT_EQ(case32::kPanelB, 2048);
  EXPECT_EQ(case32::kMacroWorkItems, 128);
  EXPECT_EQ(case32::kMacroKbBlockA, 16384);
  EXPECT_EQ(case32::hash_tiles_per_macro(), 128);
}

TEST_F(Case32Layout, AcceptedShapes) {
  struct Shape {
    int mr, nr, macro;
    int hash_w, micro_down, micro_across, hash_across, work_items, kg_a, kg_b, panel_a, panel_b;
  } shapes[] = {
      {4, 4, 128, 8, 32, 32, 16, 512, 16, 16, 512, 512},
      {4, 4, 64, 8, 16, 16, 8, 128, 16, 16, 512, 512},
      {4, 8, 128, 8, 32, 16, 16, 512, 16, 32, 512, 1024},
      {4, 8, 64, 8, 16, 8, 8, 128, 16, 32, 512, 1024},
      {8, 8, 128, 8, 16, 16, 16, 256, 32, 32, 1024, 1024},
      {8, 8, 64, 8, 8, 8, 8, 64, 32, 32, 1024, 1024},
      {8, 16, 128, 16, 16, 8, 8, 128, 32, 64, 1024, 2048},
      {8, 16, 64, 16, 8, 4, 4, 32, 32, 64, 1024, 2048},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.mr) + "x" + std::to_string(s.nr) + "/" + std::to_string(s.macro));
    ASSERT_TRUE(case32::configure(s.mr, s.nr, s.macro, s.macro));
    EXPECT_EQ(case32::hash_tile_mr(), s.mr);
    EXPECT_EQ(case32::hash_tile_nr(), s.hash_w);
    EXPECT_EQ(case32::kMicroPerMacroM, s.micro_down);
    EXPECT_EQ(case32::kMicroPerMacroN, s.micro_across);
    EXPECT_EQ(case32::kHashPerMacroM, s.micro_down);
    EXPECT_EQ(case32::kHashPerMacroN, s.hash_across);
    EXPECT_EQ(case32::kMacroWorkItems, s.work_items);
    EXPECT_EQ(case32::hash_tiles_per_macro(), s.work_items);
    EXPECT_EQ(case32::kKgBytesA, s.kg_a);
    EXPECT_EQ(case32::kKgSliceB, s.kg_b);
    EXPECT_EQ(case32::kPanelA, s.panel_a);
    EXPECT_EQ(case32::kPanelB, s.panel_b);
    EXPECT_EQ(case32::kMacroKgStripA, 4 * s.macro);
    EXPECT_EQ(case32::kMacroKgStripB, 4 * s.macro);
    EXPECT_EQ(case32::kMacroKbBlockA, 128 * s.macro);
    EXPECT_EQ(case32::kMacroKbBlockB, 128 * s.macro);
    EXPECT_EQ(case32::kKGroups, 32);
    EXPECT_EQ(case32::kNumMilestones, 32);
    EXPECT_EQ(case32::wi_row_major(), 0);
  }
}

TEST_F(Case32Layout, MissingMacroSideMeansDefault) {
  ASSERT_TRUE(case32::configure(4, 8, 128, 0));
  EXPECT_EQ(case32::kMacroM, 128);
  ASSERT_TRUE(case32::configure(4, 8, 64, -1));
  EXPECT_EQ(case32::kMacroM, 128);
}

TEST_F(Case32Layout, RefusalsChangeNothing) {
  ASSERT_TRUE(case32::configure(8, 8, 64, 64));
  struct Refusal {
    int mr, nr, mm, mn;
    const char* message;
  } cases[] = {
      {16, 16, 0, 0, "[ocl] register tile must be 4x4, 4x8, 8x8, or 8x16 (got 16x16)\n"},
      {8, 4, 0, 0, "[ocl] register tile must be 4x4, 4x8, 8x8, or 8x16 (got 8x4)\n"},
      {4, 8, 96, 96, "[ocl] macro must be 64x64 or 128x128 (got 96x96)\n"},
      {4, 8, 64, 128, "[ocl] macro must be 64x64 or 128x128 (got 64x128)\n"},
  };
  for (const Refusal& r : cases) {
    CaptureStderr();
    EXPECT_FALSE(case32::configure(r.mr, r.nr, r.mm, r.mn));
    EXPECT_EQ(GetCapturedStderr(), r.message);
    EXPECT_EQ(case32::kMR, 8);
    EXPECT_EQ(case32::kNR, 8);
    EXPECT_EQ(case32::kMacroM, 64);
    EXPECT_EQ(case32::kMacroWorkItems, 64);
  }
}

}  // namespace
