// The pearl worker's device listing (through the built binary), its settings and the
// tile configuration for a device.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/lx_target.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/lx_opencl_worker.h"
#include "tests/support/device_skip.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Checks the device listing by running the built binary in a shell, and the worker's settings and
// tile choice by calling them in this process. The listing tests change the environment of the
// child alone and compare its exit code and stdout. The settings are process-wide, so the tile
// fixture puts them back after each test.
struct RunResult {
  int status;
  std::string out;
};

// The env text stands before the command, so the shell sets those variables for this run alone.
// Stderr is dropped. The status is the exit code, or -1 if the pipe could not be opened or the
// shell did not exit normally.
RunResult run_binary(const std::string& env, const std::string& args) {
  std::string cmd = env + " " + LX_BINARY_PATH + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  RunResult r{-1, ""};
  if (!p) return r;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  // pclose returns a wait status, not an exit code, so it has to be unpacked.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(ListDevices, BinaryListsThePoclDevice) {
  if (OpenClContext::enumerate_devices(-1).empty()) LX_SKIP_WITHOUT_DEVICE("no OpenCL device");
  // The expected text takes its names from the enumeration in this process, so no device name is
  // fixed here.
  OclDeviceInfo d = OpenClContext::enumerate_devices(-1)[0];
  RunResult r = run_binary("", "--list-devices");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[ocl] OpenCL devices (use --devices N; default prefers discrete GPU):\n"
                   "  [0] " + d.device_name + "\n      platform[0]=" + d.platform_name + "  CPU\n");
}

TEST(ListDevices, TwoPoclDevicesAreNumberedInOrder) {
  if (OpenClContext::enumerate_devices(-1).empty()) LX_SKIP_WITHOUT_DEVICE("no OpenCL device");
  // The single quotes keep both words in one variable; unquoted, the shell would take the second
  // pthread as the command.
  RunResult r = run_binary("POCL_DEVICES='pthread pthread'", "--list-devices");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  [0] "), std::string::npos);
  EXPECT_NE(r.out.find("  [1] "), std::string::npos);
  EXPECT_EQ(r.out.find("  [2] "), std::string::npos);
}

TEST(ListDevices, NoPlatformAtAll) {
  // An empty vendor directory leaves the OpenCL loader no platform to find. The process id keeps
  // parallel runs apart.
  std::string dir = std::string(LX_BUILD_DIR) + "/empty_icd_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  RunResult r = run_binary("OCL_ICD_VENDORS=" + dir, "--list-devices");
  rmdir(dir.c_str());
  EXPECT_EQ(r.status, 1);
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(r.out.rfind("[ocl] no OpenCL devices found\n", 0), 0u) << r.out;
}

TEST(WorkerSettings, MacroBatchClamps) {
  // Values are held within 1 to 1048576 (2^20): 0 rises to 1, 2000000 drops to the top, and 1024
  // passes unchanged.
  lx_opencl_worker_set_macro_batch(0);
  EXPECT_EQ(g_gemm.macro_batch, 1);
  lx_opencl_worker_set_macro_batch(2000000);
  EXPECT_EQ(g_gemm.macro_batch, 1048576);
  lx_opencl_worker_set_macro_batch(1024);
  EXPECT_EQ(g_gemm.macro_batch, 1024);
  EXPECT_EQ(lx_opencl_worker_handles_matrix_prep(), 1);
}

TEST(WorkerTile, AmdLooksAreCaseInsensitiveOverVendorPlatformAndName) {
  // One matching string is enough: row three has a foreign vendor but an AMD platform, and row
  // four matches by its gfx name alone.
  struct Case {
    const char* vendor;
    const char* platform;
    const char* name;
    bool amd;
  } cases[] = {
      {"Advanced Micro Devices, Inc.", "X", "Y", true},
      {"AuthenticAMD", "Portable Computing Language", "cpu", true},
      {"NVIDIA Corporation", "AMD Accelerated Parallel Processing", "Y", true},
      {"Other", "Other", "gfx1100", true},
      {"Other", "Other", "AMD Radeon RX", true},
      {"Intel(R) Corporation", "Intel(R) OpenCL", "Intel(R) Arc(TM)", false},
      {"NVIDIA Corporation", "NVIDIA CUDA", "GeForce", false},
  };
  for (const Case& c : cases) {
    OclDeviceInfo d;
    d.vendor = c.vendor;
    d.platform_name = c.platform;
    d.device_name = c.name;
    EXPECT_EQ(lx_opencl_device_looks_amd(d), c.amd) << c.vendor << " / " << c.name;
  }
}

class WorkerTileConfig : public ::testing::Test {
 protected:
  // The tile lives in the worker, in case32 and in the lx_pp settings, so all three are reset; 0,
  // 0 means automatic choice.
  void TearDown() override {
    lx_opencl_worker_set_tile(0, 0);
    lx_opencl_worker_set_macro(0, 0);
    case32::configure(8, 16, 0, 0);
    lx_pp_set_hash_tile(0, 0);
  }
  std::string configure(int index) {
    CaptureStdout();
    lx_opencl_configure_tile(index, -1);
    return GetCapturedStdout();
  }
};

TEST_F(WorkerTileConfig, AutomaticTileFollowsTheDevice) {
  if (OpenClContext::enumerate_devices(-1).empty()) LX_SKIP_WITHOUT_DEVICE("no OpenCL device");
  // PoCL reports vendor AuthenticAMD, so the AMD rule applies.
  EXPECT_EQ(configure(0),
            "[ocl] OpenCL register tile: 8x16, hash tile: 8x16, macro 128x128, column-major WI "
            "(AMD GPU auto 8x16, 128 WI/macro)\n");
  EXPECT_EQ(lx_opencl_hash_tile_mr(), 8);
  EXPECT_EQ(lx_opencl_hash_tile_w(), 16);
  EXPECT_EQ(lx_pp_hash_tile_w(), 16);
  // Index 99 stands for a device that is not there, so the default applies. The work-item count is
  // macro area over hash tile area: 16384 / 32 = 512, against 16384 / 128 = 128 above.
  EXPECT_EQ(configure(99),
            "[ocl] OpenCL register tile: 4x8, hash tile: 4x8, macro 128x128, column-major WI "
            "(default 4x8, 512 WI/macro)\n");
  EXPECT_EQ(lx_pp_hash_tile_h(), 4);
}

TEST_F(WorkerTileConfig, CommandLineTileAndItsRefusal) {
  lx_opencl_worker_set_tile(4, 4);
  lx_opencl_worker_set_macro(64, 64);
  // The register tile is 4x4 but the hash tile stays 4x8, and the count follows the hash tile:
  // 4096 / 32 = 128.
  EXPECT_EQ(configure(0),
            "[ocl] OpenCL register tile: 4x4, hash tile: 4x8, macro 64x64, column-major WI "
            "(CLI override, 128 WI/macro)\n");
  EXPECT_EQ(lx_opencl_hash_tile_w(), 8);

  lx_opencl_worker_set_tile(16, 16);
  lx_opencl_worker_set_macro(96, 96);
  CaptureStderr();
  std::string out = configure(0);
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("[ocl] --ocl-tile 16x16 / macro 96x96 invalid; using 4x8\n"), std::string::npos)
      << err;
  // A refused pair is replaced as a whole: the macro goes back to 128x128 along with the tile.
  EXPECT_EQ(out,
            "[ocl] OpenCL register tile: 4x8, hash tile: 4x8, macro 128x128, column-major WI "
            "(invalid CLI, using 4x8, 512 WI/macro)\n");

  lx_opencl_worker_set_tile(4, 0);  // one side missing clears both: automatic again
  // Removes the 96x96 left from the refused case, which would otherwise still count as a command
  // line choice.
  lx_opencl_worker_set_macro(0, 0);
  EXPECT_NE(configure(99).find("(default 4x8,"), std::string::npos);
}

}  // namespace
