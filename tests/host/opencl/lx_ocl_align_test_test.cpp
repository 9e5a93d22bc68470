// ctest-labels: slow binary
// The production-size alignment test and the preparation profile through the
// built binary on the OpenCL device, with intact and deliberately broken
// kernels folders, plus the sample comparison's reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/opencl/case32_layout.h"
#include "host/opencl/lx_ocl_align_test.h"
#include "host/opencl/lx_ocl_prep_profile.h"
#include "tests/host/lx_run_binary.h"

namespace {

namespace fs = std::filesystem;

const char* const kAlignOkLines[] = {
    "[align-test-prod] GPU/CPU matrix hash OK",
    "[align-test-prod] noise seeds OK",
    "[align-test-prod] GPU get_random_hash spot check OK",
    "[align-test-prod] perm pairs A OK",
    "[align-test-prod] perm pairs B OK",
    "[align-test-prod] fused prepack B samples OK",
    "[align-test-prod] fused prepack A samples OK",
    "[align-test-prod] OpenCL pipeline OK",
    "[align-test] all tests passed",
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class AlignTileTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(AlignTileTest, EveryCheckPasses) {
  std::vector<std::string> args = {"--align-test-prod", "--m", "1", "--n", "1"};
  for (const std::string& a : GetParam()) args.push_back(a);
  const LxRunResult r = lx_run_binary(args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* line : kAlignOkLines) EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Tiles, AlignTileTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--ocl-tile", "4x8"},
                                           std::vector<std::string>{"--ocl-tile", "4x4"},
                                           std::vector<std::string>{"--ocl-tile", "8x8/64x64"}));

// A copy of the binary beside a kernels folder whose preparation source has one
// edit applied.
class BrokenKernelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lx_align_kernels_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "kernels");
    fs::copy(fs::path(LX_BUILD_DIR) / "kernels", dir_ / "kernels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(LX_BINARY_PATH, dir_ / "lumivex");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void edit_prep_source(const std::string& from, const std::string& to) {
    const fs::path path = dir_ / "kernels" / "lx_ocl_prep.cl";
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(path) << text;
  }

  LxRunResult run(std::vector<std::string> args = {"--align-test-prod", "--m", "1", "--n", "1"}) {
    const std::string binary = (dir_ / "lumivex").string();
    return lx_run_binary(args, {}, binary.c_str());
  }

  fs::path dir_;
};

TEST_F(BrokenKernelsTest, MissingSpotCheckKernelFailsAtTheSpotCheck) {
  edit_prep_source("void ocl_test_get_random_hash", "void ocl_test_get_random_hash_gone");
  const LxRunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "[align-test-prod] noise seeds OK")) << r.out;
  EXPECT_TRUE(has(r.err, "[align-test-prod] GPU get_random_hash launch failed")) << r.err;
  EXPECT_FALSE(has(r.out, "perm pairs A OK"));
}

TEST_F(BrokenKernelsTest, CorruptedPairReportsItsWord) {
  edit_prep_source("pairs[2 * c + 1] = second;", "pairs[2 * c + 1] = second ^ (c == 5 ? 1u : 0u);");
  const LxRunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "[align-test-prod] perm pairs A mismatch at word 11 (col 5)")) << r.err;
}

TEST_F(BrokenKernelsTest, CorruptedNoiseReportsThePrepackMismatch) {
  edit_prep_source("if (sig_words) v += as_uchar4(sig_words[g]);",
                   "if (sig_words) v += as_uchar4(sig_words[g]) + (uchar4)(1, 0, 0, 0);");
  const LxRunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "[align-test-prod] fused prepack B samples OK")) << r.out;
  EXPECT_TRUE(has(r.err, "[align-test-prod] A prepack mismatch at macro=0 kb=0 byte +0")) << r.err;
}

TEST_F(BrokenKernelsTest, ProfileNamesTheFailingIteration) {
  // A work-group size the launch cannot meet makes every fused B launch fail.
  edit_prep_source("__kernel void ocl_fused_prepack_b",
                   "__kernel __attribute__((reqd_work_group_size(1024, 1, 1))) void ocl_fused_prepack_b");
  const LxRunResult r = run({"--profile-prep", "3", "--m", "1", "--n", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "[ocl-prep] fused_prepack_b launch failed")) << r.err;
  EXPECT_TRUE(has(r.err, "[ocl-prep] full pipeline failed on iter 0")) << r.err;
  EXPECT_FALSE(has(r.out, "[ocl-prep]   total"));
}

TEST(PrepProfileTest, BadSizesPrintNothing) {
  for (const auto& [m, n, timed] : {std::tuple{0, 1024, 1}, {1024, 0, 1}, {1024, 1024, 0}}) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(lx_opencl_run_prep_profile(0, m, n, 1, timed), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

TEST(PrepProfileTest, NegativeWarmupCountsAsZero) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(lx_opencl_run_prep_profile(0, 1024, 1024, -5, 1), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has(out, "[ocl-prep] warmup=0 timed=1")) << out;
  EXPECT_TRUE(has(out, "[ocl-prep] matrices A 4.0 MiB  B 4.0 MiB  prepack 8.0 MiB")) << out;
}

TEST(PrepProfileBinaryTest, PrintsBothReports) {
  const LxRunResult r = lx_run_binary({"--profile-prep", "1", "--m", "1", "--n", "1"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* line :
       {"[ocl-prep] warmup=0 timed=1", "[ocl-prep] full pipeline (random A/B + keyed hash + noise fusion):",
        "[ocl-prep]   fusion A", "[ocl-prep]   total", "[ocl-prep] zero-B mining path (production default):",
        "[ocl-prep]   job: B fusion", "[ocl-prep]   attempt total"})
    EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
}

// ---- Sample comparison ----

struct SampleCase {
  const char* name;
  int macro_count;
  int k_blocks;
  long corrupt_at;  // byte offset to flip, -1 for none
  size_t size_cut;  // bytes taken off the end
  const char* expect;  // part of the report, nullptr when the compare passes
};

class CompareSamplesTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(CompareSamplesTest, ReportsFirstMismatch) {
  ASSERT_TRUE(case32::configure(4, 8, 0, 0));
  const SampleCase c = GetParam();
  const size_t block = static_cast<size_t>(case32::kMacroKbBlockA);
  const size_t size = block * c.k_blocks * c.macro_count;
  std::vector<uint8_t> cpu(size, 3), gpu(size, 3);
  if (c.corrupt_at >= 0) gpu[static_cast<size_t>(c.corrupt_at)] = 0xFF;
  ::testing::internal::CaptureStderr();
  const int result = compare_prepack_samples("A", gpu.data(), cpu.data(), size - c.size_cut,
                                             c.macro_count, 1, c.k_blocks, true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (!c.expect) {
    EXPECT_EQ(result, 0) << err;
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(has(err, c.expect)) << err;
  }
}

constexpr long kBlockA = 16384;  // 4x8 tile, 128-row macro
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareSamplesTest,
    ::testing::Values(
        SampleCase{"clean", 20, 32, -1, 0, nullptr},
        // Only the first and last k-blocks are sampled: a middle one passes.
        SampleCase{"middle_kblock_unsampled", 2, 32, kBlockA * 5, 0, nullptr},
        SampleCase{"last_kblock", 2, 32, kBlockA * 31 + 7,
                   0, "A prepack mismatch at macro=0 kb=31 byte +7 (gpu=-1 cpu=3)"},
        SampleCase{"macro_17", 20, 32, kBlockA * 32 * 17 + 2, 0,
                   "A prepack mismatch at macro=17 kb=0 byte +2"},
        // Macro 2 is not in the sample table.
        SampleCase{"macro_2_unsampled", 20, 32, kBlockA * 32 * 2, 0, nullptr},
        SampleCase{"one_kblock", 1, 1, 9, 0, "A prepack mismatch at macro=0 kb=0 byte +9"},
        SampleCase{"short_buffer", 2, 32, -1, 1, "A sample offset out of range"}),
    [](const ::testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

TEST(CompareDigestTest, MismatchPrintsBothDigests) {
  uint8_t gpu[32] = {}, cpu[32] = {};
  EXPECT_EQ(compare_digest("hash_a", gpu, cpu), 0);
  cpu[0] = 0xAB;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(compare_digest("hash_a", gpu, cpu), -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[align-test-prod] hash_a mismatch\n  gpu: " + std::string(64, '0') +
                     "\n  cpu: ab" + std::string(62, '0') + "\n");
}

}  // namespace
