// ctest-labels: slow binary
// The miner's own mock share, certificate version 2 (unsalted seeds, as v1's), through
// the v1 plain verifier: the mock pool target 2^(256 - 28) as a compact override, whose
// block-scaled bound equals the pool's rank-scaled one at k 4096 and rank 128.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "proof/platform/base64.h"
#include "proof/platform/utf8.h"
#include "proof/zk_pow/v1/api/verify.h"
#include "tests/host/lx_run_binary.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMockTargetNbits = 0x1F000010;  // 0x10 * 2^(8 * 28) = 2^228

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(V1VerifyMockShare, TheMinersVersion2SharePasses) {
  const fs::path dir = fs::temp_directory_path() / ("lx_v1_mock_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(LX_BINARY_PATH, dir / "lumivex");
  fs::permissions(dir / "lumivex", fs::perms::owner_all);
  fs::create_directory_symlink(fs::path(LX_BUILD_DIR) / "kernels", dir / "kernels");
  const std::string binary = (dir / "lumivex").string();
  const LxRunResult run = lx_run_binary(
      {"--mock", "--m", "1", "--n", "1", "--mock-diff", "28", "--cert-version", "2"}, {}, binary.c_str());
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  const std::string header_bytes = slurp(dir / "pp_header.bin");
  const std::string text = slurp(dir / "pp_proof.b64");
  fs::remove_all(dir);
  const auto header = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(
      reinterpret_cast<const uint8_t*>(header_bytes.data()), header_bytes.size());
  ASSERT_TRUE(header.ok()) << header.error().message();
  const auto bytes = platform::base64::decode_strict(platform::utf8::trim_white_space(text));
  ASSERT_TRUE(bytes.ok()) << bytes.error().message();
  const auto proof = zk_pow::ffi::plain_proof::PlainProof::deserialize_compat(bytes.value());
  ASSERT_TRUE(proof.ok()) << proof.error().message();

  auto r = zk_pow::v1::api::verify::verify_plain_proof(header.value(), proof.value(), kMockTargetNbits);
  EXPECT_TRUE(r.ok()) << r.error().message();
  r = zk_pow::v1::api::verify::verify_plain_proof(header.value(), proof.value(), 0x03000001);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Jackpot condition not satisfied: hash does not meet difficulty target");
}
