// Values the option parser stores, for options whose effect a run cannot show
// before mining starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/lx_cli.h"
#include "host/lx_state.h"

namespace {

class Parse : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
  void TearDown() override { reset_settings(); }

  static void reset_settings() {
    g_cert_version = 3;
    g_cert_version_forced = 0;
    g_mock = 0;
    g_mock_diff = 0;
    g_mock_diff_forced = 0;
    g_dry_run = 0;
    g_plain_verify = 0;
    g_max_nonce = 0;
    g_cpu_matrix_gen = 0;
    g_qpow_threads = 0;
    g_cpu_threads = 0;
    lx_copy_setting(worker_global, kWorkerCap, kDefaultWorker);
    lx_copy_setting(agent_global, kAgentCap, kDefaultAgent);
    hbuf[0] = '\0';
  }

  // Parses the words; returns the parser's result.
  int parse(std::vector<std::string> words) {
    words.insert(words.begin(), "lumivex");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    storage_ = std::move(words);
    opts_ = LxCliOptions{};
    return lx_cli_parse(static_cast<int>(argv.size()), argv.data(), &opts_);
  }

  LxCliOptions opts_;
  std::vector<std::string> storage_;
};

TEST_F(Parse, DefaultsOfTheRunSettings) {
  EXPECT_STREQ(worker_global, "rig01");
  EXPECT_STREQ(agent_global, "lumivexo/0.5");
  ASSERT_EQ(parse({}), kParseContinue);
  EXPECT_EQ(opts_.arg_count, 0);
  EXPECT_EQ(opts_.algo, 0);
  EXPECT_EQ(opts_.pool_port, 3370);
  EXPECT_EQ(opts_.pool_given, 0);
  EXPECT_STRNE(opts_.pool_host, "");
  EXPECT_EQ(opts_.batch, 1024);
  EXPECT_EQ(opts_.ocl_platform, -1);
  EXPECT_EQ(opts_.prepack_mode, 2);
  EXPECT_EQ(opts_.profile_prep_repeats, 3);
}

TEST_F(Parse, PoolUriSetsHostAndPort) {
  ASSERT_EQ(parse({"--pool", "stratum+tcp://pool.example.org:3333"}), kParseContinue);
  EXPECT_STREQ(opts_.pool_host, "pool.example.org");
  EXPECT_EQ(opts_.pool_port, 3333);
  EXPECT_EQ(opts_.pool_given, 1);
  ASSERT_EQ(parse({"--pool", "anything://10.0.0.1:1"}), kParseContinue);
  EXPECT_STREQ(opts_.pool_host, "10.0.0.1");
  EXPECT_EQ(opts_.pool_port, 1);
  EXPECT_EQ(parse({"--pool", "pool.example.org:3333"}), 1);
}

TEST_F(Parse, DeviceListsAppendUpToSixteen) {
  ASSERT_EQ(parse({"--devices", "1,2", "--device", "3"}), kParseContinue);
  ASSERT_EQ(opts_.device_count, 3);
  EXPECT_EQ(opts_.devices[0], 1);
  EXPECT_EQ(opts_.devices[1], 2);
  EXPECT_EQ(opts_.devices[2], 3);
  ASSERT_EQ(parse({"--devices", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "--devices", "16"}),
            kParseContinue);
  EXPECT_EQ(opts_.device_count, 16);
  EXPECT_EQ(opts_.devices[15], 15);
}

TEST_F(Parse, OclValuesInBothForms) {
  ASSERT_EQ(parse({"--ocl-tile", "8x16/64x64"}), kParseContinue);
  EXPECT_EQ(opts_.tile_rows, 8);
  EXPECT_EQ(opts_.tile_cols, 16);
  EXPECT_EQ(opts_.macro_rows, 64);
  EXPECT_EQ(opts_.macro_cols, 64);
  ASSERT_EQ(parse({"--ocl-tile=4x8"}), kParseContinue);
  EXPECT_EQ(opts_.tile_rows, 4);
  EXPECT_EQ(opts_.tile_cols, 8);
  EXPECT_EQ(opts_.macro_rows, 0);
  const struct {
    const char* word;
    int policy;
  } dots[] = {{"auto", 0}, {"force-khr", 1}, {"force", 1}, {"off", 2}, {"scalar", 2}, {"cpm", 2},
              {"sudot", 3}, {"sudot4", 3}, {"sdot4", 4}, {"sdot", 4}, {"builtin", 4}, {"asm", 5},
              {"v_dot4c", 5}, {"khr", 6}, {"dpi", 6}};
  for (const auto& d : dots) {
    ASSERT_EQ(parse({"--ocl-dot", d.word}), kParseContinue) << d.word;
    EXPECT_EQ(opts_.dot_policy, d.policy) << d.word;
  }
  ASSERT_EQ(parse({"--ocl-issue=dot4", "--ocl-cpm-type", "int32", "--ocl-lds=true",
                   "--ocl-macro", "64x64", "--ocl-platform", "2"}),
            kParseContinue);
  EXPECT_EQ(opts_.issue_mode, 2);
  EXPECT_EQ(opts_.cpm_int, 1);
  EXPECT_EQ(opts_.lds, 1);
  EXPECT_EQ(opts_.macro_rows, 64);
  EXPECT_EQ(opts_.ocl_platform, 2);
}

TEST_F(Parse, BatchWordsShareOneSetting) {
  ASSERT_EQ(parse({"--batch-size"}), kParseContinue);
  EXPECT_EQ(opts_.batch_given, 1);
  EXPECT_EQ(opts_.batch, 1024);
  ASSERT_EQ(parse({"--period-batch=77"}), kParseContinue);
  EXPECT_EQ(opts_.batch, 77);
  ASSERT_EQ(parse({"--col-period-batchXYZ", "5"}), kParseContinue);  // stray text ignored
  EXPECT_EQ(opts_.batch, 5);
  ASSERT_EQ(parse({"--batch-size", "--help"}), kParseContinue);  // the next word is the value
  ASSERT_EQ(parse({"--row-period-batch", "8"}), kParseContinue);
  EXPECT_EQ(opts_.row_period_batch, 8);
  EXPECT_EQ(opts_.batch_given, 0);
}

TEST_F(Parse, ProfileCountsTakeOnlyNonOptionWords) {
  ASSERT_EQ(parse({"--profile-prep"}), kParseContinue);
  EXPECT_EQ(opts_.profile_prep_repeats, 3);
  ASSERT_EQ(parse({"--profile-prep", "1"}), kParseContinue);
  EXPECT_EQ(opts_.profile_prep_repeats, 1);
  ASSERT_EQ(parse({"--profile-prep=0"}), kParseContinue);
  EXPECT_EQ(opts_.profile_prep_repeats, 1);
  ASSERT_EQ(parse({"--profile-prep", "--mock"}), kParseContinue);
  EXPECT_EQ(opts_.profile_prep_repeats, 3);
  EXPECT_EQ(g_mock, 1);
  ASSERT_EQ(parse({"--profile-scan", "--dry-run"}), kParseContinue);
  EXPECT_EQ(opts_.profile_scan, 1);
  EXPECT_EQ(g_dry_run, 1);
}

TEST_F(Parse, RunSettings) {
  ASSERT_EQ(parse({"--mock-diff", "0.2", "--threads", "-5", "--max-nonce", "-3", "--cert-version",
                   "2", "-mock", "--verify", "--cpu-gen", "--simd", "hybrid", "--inplace-prepack"}),
            kParseContinue);
  EXPECT_EQ(g_mock_diff, 1.0);
  EXPECT_EQ(g_mock_diff_forced, 1);
  EXPECT_EQ(g_qpow_threads, 0);
  EXPECT_EQ(g_cpu_threads, 0);
  EXPECT_EQ(g_max_nonce, 0);
  EXPECT_EQ(g_cert_version, 2);
  EXPECT_EQ(g_cert_version_forced, 1);
  EXPECT_EQ(g_mock, 1);
  EXPECT_EQ(g_plain_verify, 1);
  EXPECT_EQ(g_cpu_matrix_gen, 1);
  EXPECT_EQ(opts_.simd_mode, kSimdHybrid);
  EXPECT_EQ(opts_.prepack_mode, 1);
  ASSERT_EQ(parse({"--threads", "6", "--max-nonce", "3", "--mock-diff", "28.5"}), kParseContinue);
  EXPECT_EQ(g_qpow_threads, 6);
  EXPECT_EQ(g_max_nonce, 3);
  EXPECT_EQ(g_mock_diff, 28.5);
}

// Every word without a value sets its own setting; a later word of a pair wins,
// and a word with anything glued on is no option at all.
TEST_F(Parse, FlagWordsSetTheirSettingLeftToRight) {
  struct Case {
    std::vector<std::string> words;
    const int* setting;
    int expect;
  } cases[] = {
      {{"--list-devices"}, &opts_.list_devices, 1},
      {{"--no-period-gemm"}, &opts_.no_period_gemm, 1},
      {{"--step-major"}, &opts_.step_major, 1},
      {{"--step-major", "--row-major-ap"}, &opts_.step_major, 0},
      {{"--row-major-ap", "--step-major"}, &opts_.step_major, 1},
      {{"--no-cutlass-fused", "--cutlass-fused"}, &opts_.cutlass_fused, 1},
      {{"--cutlass-fused", "--no-cutlass-fused"}, &opts_.cutlass_fused, 0},
      {{"--fused-jackpot"}, &opts_.fused_jackpot, 1},
      {{"--fused-jackpot", "--no-fused-jackpot"}, &opts_.fused_jackpot, 0},
      {{"--inplace-prepack"}, &opts_.prepack_mode, kPrepackReuse},
      {{"--inplace-prepack", "--prepack", "fused"}, &opts_.prepack_mode, kPrepackFused},
      {{"--simd-test"}, &opts_.simd_test, 1},
      {{"--prepack-test"}, &opts_.prepack_test, 1},
      {{"--align-test"}, &opts_.align_test, 1},
      {{"--align-test-prod"}, &opts_.align_test_prod, 1},
      {{"--align-test-prodx"}, &opts_.align_test_prod, 0},
      {{"--cpu-gen"}, &g_cpu_matrix_gen, 1},
      {{"--dry-run"}, &g_dry_run, 1},
      {{"--dry-run=1"}, &g_dry_run, 0},
      {{"--verify"}, &g_plain_verify, 1},
      {{"--mock"}, &g_mock, 1},
      {{"-mock"}, &g_mock, 1},
  };
  for (const Case& c : cases) {
    reset_settings();
    ASSERT_EQ(parse(c.words), kParseContinue) << c.words[0];
    EXPECT_EQ(*c.setting, c.expect) << c.words.back();
  }
  // One flag leaves the others alone.
  reset_settings();
  ASSERT_EQ(parse({"--simd-test"}), kParseContinue);
  EXPECT_EQ(opts_.prepack_test, 0);
  EXPECT_EQ(opts_.list_devices, 0);
  EXPECT_EQ(opts_.step_major, -1);
  EXPECT_EQ(opts_.cutlass_fused, -1);
  EXPECT_EQ(g_dry_run, 0);
}

TEST_F(Parse, NamesAreCutToTheirBuffers) {
  const std::string long_name(100, 'w');
  ASSERT_EQ(parse({"--worker", long_name, "--agent", long_name, "--wallet", "addr"}), kParseContinue);
  EXPECT_EQ(std::string(worker_global), long_name.substr(0, 63));
  EXPECT_EQ(std::string(agent_global), long_name.substr(0, 63));
  EXPECT_STREQ(opts_.wallet, "addr");
}

TEST_F(Parse, SimdWords) {
  const struct {
    const char* word;
    int mode;
  } words[] = {{"auto", 0}, {"avx2", 1}, {"sse", 2}, {"ssse3", 2}, {"scalar", 3}, {"neon", 4},
               {"dotprod", 5}, {"avxvnni", 6}, {"vnni", 6}, {"avx-vnni", 6}, {"hybrid", 7},
               {"AVX2", -1}, {"", -1}};
  for (const auto& w : words) EXPECT_EQ(lx_cli_simd_from_name(w.word), w.mode) << w.word;
}

}  // namespace

namespace {

TEST(ModeLines, DescribeThePearlRunOnOpenCl) {
  g_m_active = 131072;
  g_n_active = 65536;
  g_cert_version = 2;
  g_cert_version_forced = 1;
  g_max_nonce = 5;
  testing::internal::CaptureStdout();
  lx_cli_print_pearl_mode_lines(1024);
  const std::string out = testing::internal::GetCapturedStdout();
  g_m_active = g_n_active = 131072;
  g_cert_version = 3;
  g_cert_version_forced = 0;
  g_max_nonce = 0;
  // Before its first configuration the worker reports the default 8x16 hash tile.
  const std::string expected =
      "[mode] backend=opencl\n"
      "[mode] plain_proof m=131072 n=65536 k=4096 r=128 (--m 128 --n 64)\n"
      "[mode] tile layout: contiguous 8x16 blocks\n"
      "[mode] scan: OpenCL fused GEMM + XOR + device jackpot\n"
      "[mode] macro batch: 1024 (131072 hash tiles/launch, --batch-size)\n"
      "[mode] noisy B cached on GPU per job\n"
      "[mode] hash_tiles=16384x4096 (67108864 total)\n"
      "[mode] host signal: none (device witness proofs)\n"
      "[mode] matrix gen: zero-B (B once/job, A per nonce)\n"
      "[mode] verify=0 dry_run=0 max_nonce=5 mock=0 cert_version=2 (forced)\n";
  EXPECT_EQ(out.substr(0, expected.size()), expected);
}

TEST(ModeLines, HostMatricesWithCpuGen) {
  g_cpu_matrix_gen = 1;
  testing::internal::CaptureStdout();
  lx_cli_print_pearl_mode_lines(16);
  const std::string out = testing::internal::GetCapturedStdout();
  g_cpu_matrix_gen = 0;
  EXPECT_NE(out.find("[mode] host~512 MiB (signal A)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[mode] matrix gen: host BLAKE3 + noise\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[mode] macro batch: 16 (2048 hash tiles/launch, --batch-size)\n"),
            std::string::npos) << out;
}

}  // namespace
