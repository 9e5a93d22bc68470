// The share-check steps every verifier shares, on a real plain proof: the strips' value
// range at its edges (a table of first offenders with exact messages), the jackpot hash
// against b3sum keyed with the A noise seed, and the binding of a root to its dimension
// against the miner's own and b3sum.
#include "proof/zk_pow/circuit/share_check.h"

#include <gtest/gtest.h>

#include "host/lx_noise.h"
#include "proof/zk_pow/api/seed_salts.h"
#include "proof/zk_pow/ffi/parse_proof.h"
#include "tests/proof/b3sum_tool.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace {

namespace proof = zk_pow::api::proof;
namespace pp = zk_pow::ffi::plain_proof;

pp::ParsedProof parsed(bool salted) {
  const auto f = lx_test::make_proof(2, 128, 256, 4, 0, 2048, 128);
  return pp::parse_proof(f.proof, f.parsed_header(), salted).value();
}

}  // namespace

TEST(ShareCheck, ValueRangeNamesTheFirstValueOutside) {
  const proof::PrivateProofParams base = parsed(false).private_params;
  EXPECT_TRUE(proof::check_value_range(base).ok());
  struct Case {
    int a, b;  // written into s_a[2][5] and s_b[0][9]
    std::string message;
  };
  for (const Case& c : {Case{64, -64, ""}, Case{65, 0, "Matrix value 65 out of range [-64, 64]"},
                        Case{0, -65, "Matrix value -65 out of range [-64, 64]"},
                        Case{-128, 127, "Matrix value -128 out of range [-64, 64]"}}) {
    proof::PrivateProofParams priv = base;
    priv.s_a[2][5] = static_cast<uint8_t>(c.a);
    priv.s_b[0][9] = static_cast<uint8_t>(c.b);
    const auto status = proof::check_value_range(priv);
    EXPECT_EQ(status.ok() ? "" : status.error().message(), c.message) << c.a << " " << c.b;
  }
}

TEST(ShareCheck, JackpotHashIsTheWordsKeyedWithTheANoiseSeed) {
  for (bool salted : {false, true}) {
    const pp::ParsedProof p = parsed(salted);
    const auto jackpot = proof::recompute_jackpot(p.public_params, p.private_params);
    ASSERT_TRUE(jackpot.ok()) << jackpot.error().message();
    std::vector<uint8_t> words;
    for (uint32_t w : jackpot->words)
      for (int b = 0; b < 4; ++b) words.push_back(static_cast<uint8_t>(w >> (8 * b)));
    const auto seed = proof::compile(p.public_params).value().a_noise_seed();
    EXPECT_EQ(lx_test::to_hex(jackpot->hash), lx_test::b3sum_hex(words, seed)) << salted;
  }
  // Salted seeds give other noise, so other words.
  const pp::ParsedProof legacy = parsed(false), salted = parsed(true);
  EXPECT_NE(proof::recompute_jackpot(legacy.public_params, legacy.private_params)->words,
            proof::recompute_jackpot(salted.public_params, salted.private_params)->words);

  pp::ParsedProof bad = parsed(false);
  bad.public_params.mining_config.k = 0;  // nothing compiles over rows of no bytes
  EXPECT_FALSE(proof::recompute_jackpot(bad.public_params, bad.private_params).ok());
}

// The fixture proves under the header it is given: its job key is that header's.
TEST(ShareCheck, FixtureProvesUnderTheGivenHeader) {
  std::vector<uint8_t> header = lx_test::mock_header_bytes();
  header[72] = 0x34;  // another nbits
  const auto f = lx_test::make_proof(4, 64, 64, 8, 16, 2048, 128, 7, header);
  EXPECT_EQ(f.header, header);
  EXPECT_TRUE(pp::parse_proof(f.proof, f.parsed_header(), false).ok());
  const auto mock = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(lx_test::mock_header_bytes()).value();
  const auto other = pp::parse_proof(f.proof, mock, false);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().message().substr(0, 34), "ensure_eq failed: Hash A mismatch,");
}

TEST(ShareCheck, BoundRootIsTheMinersAndB3sums) {
  const proof::Digest32 root = [] {
    proof::Digest32 r{};
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(0xA0 + i);
    return r;
  }();
  for (uint32_t dim : {4096u, 4097u}) {
    const auto a = zk_pow::api::proof_utils::bind_root(root, dim, zk_pow::api::proof_utils::pearl_seed_salt_a());
    const auto b = zk_pow::api::proof_utils::bind_root(root, dim, zk_pow::api::proof_utils::pearl_seed_salt_b());
    uint8_t miner_a[32], miner_b[32];
    pearl_bind_root_a(root.data(), static_cast<int32_t>(dim), miner_a);
    pearl_bind_root_b(root.data(), static_cast<int32_t>(dim), miner_b);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), miner_a)) << dim;
    EXPECT_TRUE(std::equal(b.begin(), b.end(), miner_b)) << dim;
    std::vector<uint8_t> block(root.begin(), root.end());
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(dim >> (8 * i)));
    block.resize(64, 0);
    EXPECT_EQ(lx_test::to_hex(a), lx_test::b3sum_hex(block, zk_pow::api::proof_utils::pearl_seed_salt_a())) << dim;
  }
}
