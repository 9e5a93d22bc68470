// ctest-labels: slow binary bigmem
// The miner's own mock share (4 x 8 tiles, certificate version 2: unsalted seeds, as the
// prover derives them) proved in zero knowledge and verified with cached circuits only
// under the mock pool's target 2^(256 - 28) as a compact override, as lx_proof_verify
// accepts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "proof/ffi/lx_proof.h"
#include "proof/platform/base64.h"
#include "proof/platform/utf8.h"
#include "proof/zk_pow/api/prove.h"
#include "proof/zk_pow/api/verify.h"
#include "tests/host/lx_run_binary.h"

namespace {

namespace fs = std::filesystem;
namespace proof = zk_pow::api::proof;

constexpr uint32_t kMockTargetNbits = 0x1F000010;  // 0x10 * 2^(8 * 28) = 2^228

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(ZkMockShare, TheMinersShareIsProvedAndVerified) {
  const fs::path dir = fs::temp_directory_path() / ("lx_zk_mock_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(LX_BINARY_PATH, dir / "lumivex");
  fs::permissions(dir / "lumivex", fs::perms::owner_all);
  fs::create_directory_symlink(fs::path(LX_BUILD_DIR) / "kernels", dir / "kernels");
  const std::string binary = (dir / "lumivex").string();
  const LxRunResult run = lx_run_binary(
      {"--mock", "--m", "1", "--n", "1", "--mock-diff", "28", "--ocl-tile", "4x8", "--cert-version", "2"}, {},
      binary.c_str());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string header_bytes = slurp(dir / "pp_header.bin");
  const std::string text = slurp(dir / "pp_proof.b64");
  fs::remove_all(dir);

  const auto header = proof::IncompleteBlockHeader::from_bytes(reinterpret_cast<const uint8_t*>(header_bytes.data()),
                                                               header_bytes.size());
  ASSERT_TRUE(header.ok()) << header.error().message();
  const auto bytes = platform::base64::decode_strict(platform::utf8::trim_white_space(text));
  ASSERT_TRUE(bytes.ok()) << bytes.error().message();
  const auto plain = zk_pow::ffi::plain_proof::PlainProof::deserialize_compat(bytes.value());
  ASSERT_TRUE(plain.ok()) << plain.error().message();

  zk_pow::api::prove::PearlCircuitCache cache;
  const auto proved = zk_pow::api::prove::zk_prove_plain_proof(*header, *plain, cache, true);
  ASSERT_TRUE(proved.ok()) << proved.error().message();
  const auto decoded =
      proof::ZKProof::deserialize(*header, proof::SeedDerivation::legacy(), proved->first, proved->second);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message();
  const auto verified =
      zk_pow::api::verify::verify_block_cached_circuits_only(decoded->first, decoded->second, cache, kMockTargetNbits);
  EXPECT_TRUE(verified.ok()) << verified.error().message();
  const auto plain_verified = zk_pow::api::verify::verify_plain_proof(*header, *plain, kMockTargetNbits,
                                                                      proof::SeedDerivation::legacy());
  EXPECT_TRUE(plain_verified.ok()) << plain_verified.error().message();
}
