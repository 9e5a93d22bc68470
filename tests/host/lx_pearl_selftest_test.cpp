#include "host/lx_pearl_selftest.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/lx_cli.h"
#include "host/lx_cli_modes.h"
#include "host/lx_noise.h"
#include "tests/support/b3sum.h"

namespace {

struct BinaryRun {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

BinaryRun run_binary(const std::string& args) {
  const std::string err_path = std::string(LX_BUILD_DIR) + "/selftest_test_stderr.txt";
  const std::string cmd = std::string(LX_BINARY_PATH) + " " + args + " 2>" + err_path;
  BinaryRun r{-1, "", ""};
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  r.err = slurp(err_path);
  std::remove(err_path.c_str());
  return r;
}

TEST(AlignTestBinary, HostTestsPassAndTheRunEndsWithStatusZero) {
  const BinaryRun r = run_binary("--align-test");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[align-test] CPU keyed hash + chunk root + salted seeds OK (small cases)\n"
            "[align-test] all tests passed\n");
  EXPECT_EQ(r.out.find("[align-test-prod]"), std::string::npos);
}

// A wrong stored vector, through the test seam, fails the run with its own line.
class StoredVectors : public testing::Test {
 protected:
  void TearDown() override { pearl_selftest_override_vectors_for_test(nullptr); }
};

TEST_F(StoredVectors, WrongSaltedPairFailsWithItsMismatchLineAndStatusOne) {
  PearlSeedVectors wrong = pearl_selftest_stored_vectors();
  wrong.salted_a[31] ^= 1;
  pearl_selftest_override_vectors_for_test(&wrong);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = lx_cli_align_tests(LxCliOptions{}, 0, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("[align-test] salted seed vector mismatch\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("legacy seed vector mismatch"), std::string::npos);  // the plain pair passed
  EXPECT_EQ(out.find("all tests passed"), std::string::npos);
}

TEST_F(StoredVectors, WrongLegacyPairIsReportedFirst) {
  PearlSeedVectors wrong = pearl_selftest_stored_vectors();
  wrong.legacy_b[0] ^= 0x80;
  wrong.salted_b[0] ^= 0x80;
  pearl_selftest_override_vectors_for_test(&wrong);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pearl_run_alignment_tests(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[align-test] legacy seed vector mismatch\n");
  pearl_selftest_override_vectors_for_test(nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(pearl_run_alignment_tests(), 0);
  testing::internal::GetCapturedStdout();
}

TEST(KeyedMatrixRootTest, SmallAndProductionShapes) {
  EXPECT_EQ(pearl_test_get_random_hash(), 0);
  for (int m : {1, 3, 4, 32, 128}) EXPECT_EQ(pearl_test_keyed_matrix_root(m, m, 4096), 0) << m;
  EXPECT_EQ(pearl_test_keyed_matrix_root(3, 3, 1000), 0);  // padded last chunk
  EXPECT_EQ(pearl_test_keyed_matrix_root(0, 0, 4096), -1);  // nothing to hash
  testing::internal::CaptureStdout();
  EXPECT_EQ(pearl_run_alignment_tests_prod(1024, 1024, 4096), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[align-test-prod] CPU keyed Merkle m=1024 n=1024 k=4096 pad=4194304 chunks=4096 "
            "(~4.0 MiB)\n[align-test-prod] CPU keyed Merkle OK\n");
}

TEST(KeyedMatrixRootTest, TestPatternIsComputedIn64Bits) {
  // Past i = 2^32 / 17 the product 17 i no longer fits 32 bits.
  for (uint64_t i : {0ull, 1ull, 252645135ull, 252645136ull, 536870911ull, 5000000000ull}) {
    const unsigned __int128 wide = static_cast<unsigned __int128>(17) * i + 3;
    EXPECT_EQ(pearl_test_matrix_element(i), static_cast<int8_t>(static_cast<int>(wide % 127) - 64))
        << i;
  }
  const uint32_t narrow = static_cast<uint32_t>(17u * 536870911u + 3u);
  EXPECT_NE(pearl_test_matrix_element(536870911ull), static_cast<int8_t>(static_cast<int>(narrow % 127) - 64));
}

// The salted pair the self-test expects is computed by the build from its own
// salts, so a build with other salts (a release with the pool's) still passes.
std::string salted_pair_for(const std::string& salt_a, const std::string& salt_b) {
  const std::string cmd = "python3 " + std::string(LX_SOURCE_DIR) + "/scripts/salted_seed_vectors.py " + salt_a +
                          " " + salt_b;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string hex32(const uint8_t* p) { return lx_test::to_hex(p, 32); }

TEST(StoredSeedVectors, SaltedPairFollowsTheBuildSalts) {
  uint8_t job[32], a_root[32], bt_root[32], b[32], a[32];
  std::memset(job, 0x11, 32);
  std::memset(a_root, 0xAA, 32);
  std::memset(bt_root, 0xBB, 32);
  pearl_derive_noise_seeds(job, a_root, bt_root, 192, 320, 1, b, a);
  const PearlSeedVectors& stored = pearl_selftest_stored_vectors();
  // The miner's chain, the stored pair and b3sum's chain over the build salts agree.
  EXPECT_EQ(hex32(stored.salted_b), hex32(b));
  EXPECT_EQ(hex32(stored.salted_a), hex32(a));
  EXPECT_EQ(salted_pair_for(LX_SEED_SALT_A_HEX, LX_SEED_SALT_B_HEX), hex32(b) + ";" + hex32(a));
  // Other salts give another pair: the stored one is not a constant of the code.
  const std::string other = salted_pair_for(LX_SEED_SALT_B_HEX, LX_SEED_SALT_A_HEX);
  ASSERT_EQ(other.size(), 129u);
  EXPECT_NE(other, hex32(b) + ";" + hex32(a));
}

}  // namespace
