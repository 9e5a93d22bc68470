// The owners of OpenCL handles release exactly once, on reset, reassignment and
// destruction, and never after a move; checked with a counting stand-in release.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/opencl/ocl_handle.h"

namespace {

std::vector<cl_mem> g_released;

cl_int record_release(cl_mem mem) {
  g_released.push_back(mem);
  return CL_SUCCESS;
}

using CountedMem = OclHandle<cl_mem, record_release>;

cl_mem fake(uintptr_t n) { return reinterpret_cast<cl_mem>(n); }

class OclHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_released.clear(); }
};

TEST_F(OclHandleTest, ReleasesOnceWhenItGoesAway) {
  { CountedMem owner(fake(1)); }
  { CountedMem empty; }
  EXPECT_EQ(g_released, std::vector<cl_mem>{fake(1)});
}

TEST_F(OclHandleTest, ResetReleasesTheOldHandleAndKeepsTheNew) {
  CountedMem owner(fake(1));
  owner.reset(fake(2));
  EXPECT_EQ(owner.get(), fake(2));
  owner.reset();
  EXPECT_EQ(owner.get(), nullptr);
  owner.reset();  // nothing left to release
  EXPECT_EQ(g_released, (std::vector<cl_mem>{fake(1), fake(2)}));
}

TEST_F(OclHandleTest, MovesHandOverWithoutRelease) {
  CountedMem first(fake(1));
  CountedMem second(std::move(first));
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(second.get(), fake(1));
  EXPECT_TRUE(g_released.empty());

  CountedMem third(fake(3));
  third = std::move(second);  // third's own handle goes, the moved one stays
  EXPECT_EQ(g_released, std::vector<cl_mem>{fake(3)});
  EXPECT_EQ(third.get(), fake(1));
  third = std::move(third);
  EXPECT_EQ(third.get(), fake(1));
  EXPECT_EQ(g_released.size(), 1u);
}

}  // namespace
