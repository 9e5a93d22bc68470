// The verify drivers up to the recursion: prepare_verification's checks in their order with
// exact messages, the verifier's record against what the prover computes for the same
// share (public inputs, preprocessed columns, commitment), a missing cache entry, and the
// plain-proof check (value range, jackpot against nbits).
#include "proof/zk_pow/api/verify.h"

#include <gtest/gtest.h>

#include "proof/platform/encoding.h"
#include "proof/zk_pow/api/digest_words.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "tests/proof/support/mined_share_fixture.h"
#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace {

namespace proof = zk_pow::api::proof;
namespace verify = zk_pow::api::verify;
namespace pc = zk_pow::circuit::pearl_circuit;
using F = snark_field::GoldilocksField;
using lx_test::PearlLayout;

// The bits decode to 0xffff << 240. Scaling by the share's factor saturates that at the maximum,
// which is why even a hash of all 0xff passes.
constexpr uint32_t kEasyNbits = 0x2100ffff;  // every hash meets it
// The field's modulus is the smallest integer that is not a reduced element, so it serves below as
// a zeta coordinate just out of range.
constexpr uint64_t kP = F::ORDER;

// A proof header (pow bits, rate bits, zeta) with no compact proof behind it.
proof::ZKProof header(proof::StageBytes pow, proof::StageBytes rate, uint64_t c0, uint64_t c1) {
  // Three pow bytes come first, then three rate bytes, then the two zeta coordinates as
  // little-endian 64-bit words at 6 and 14. from_bytes also takes a coordinate equal to the
  // modulus, so refusing it is left to prepare_verification.
  std::vector<uint8_t> bytes(proof::ZKProof::kHeaderBytes, 0);
  for (size_t s = 0; s < 3; ++s) {
    bytes[s] = pow[s];
    bytes[3 + s] = rate[s];
  }
  platform::encoding::store_le(bytes.data() + 6, c0);
  platform::encoding::store_le(bytes.data() + 14, c1);
  return proof::ZKProof::from_bytes(bytes).value();
}
// The pow bits come before the rate bits here, while the error texts print each pair as
// (rate_bits, pow_bits).
const proof::ZKProof kGoodHeader = header({18, 18, 22}, {2, 3, 7}, 5, 7);

// Gives an empty string on success, which the table uses for an accepted case.
std::string error_of(const proof::PublicProofParams& pub, const proof::ZKProof& zk, std::optional<uint32_t> nbits) {
  const auto prepared = verify::prepare_verification(pub, zk, nbits);
  return prepared.ok() ? "" : prepared.error().message();
}

TEST(PrepareVerification, ChecksTheShareThenTheStagesThenZeta) {
  const lx_test::PearlShare share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  const proof::PublicProofParams& pub = share.parsed.public_params;  // its jackpot hash is all 0xff
  proof::PublicProofParams off_grid = pub;
  // Origin 64 plus the largest pattern offset, 3, is 67 and so past m = 64.
  off_grid.t_rows = 64;
  struct Case {
    const char* name;
    const proof::PublicProofParams* params;
    proof::ZKProof zk;
    // When empty, the header's own bits set the target.
    std::optional<uint32_t> nbits;
    std::string error;
  };
  // Cases with several violations fix the order of the checks. The off_grid case also has stage
  // bits of zero and a zeta out of range, yet the tile limit is reported; the case with stage-0
  // rate 3 also has a bad zeta, yet the stage is reported. Where the jackpot is not the subject,
  // kEasyNbits keeps it from failing first.
  const Case cases[] = {
      {"accepted", &pub, kGoodHeader, kEasyNbits, ""},
      {"stage-0 rate 1 at 2^13 rows", &pub, header({18, 18, 22}, {1, 3, 7}, 5, 7), kEasyNbits, ""},
      {"a public limit first", &off_grid, header({0, 0, 0}, {0, 0, 0}, kP, 0), kEasyNbits,
       "t_rows=64 + pattern max=3 must be < m=64"},
      {"the header's target", &pub, kGoodHeader, std::nullopt,
       "Jackpot condition not satisfied: hash does not meet difficulty target"},
      {"the stages before zeta", &pub, header({18, 18, 22}, {3, 3, 7}, kP, 0), kEasyNbits,
       "Stage 0: (rate_bits, pow_bits) must be one of [(1, 18), (2, 18)], got (3, 18)"},
      {"stage 1", &pub, header({18, 17, 22}, {2, 3, 7}, 5, 7), kEasyNbits,
       "Stage 1: (rate_bits, pow_bits) must be one of [(3, 18)], got (3, 17)"},
      {"zeta c0 = p", &pub, header({18, 18, 22}, {2, 3, 7}, kP, 7), kEasyNbits, "IoError"},
      {"zeta c1 = p", &pub, header({18, 18, 22}, {2, 3, 7}, 5, kP), kEasyNbits, "IoError"},
      {"zeta in the base field", &pub, header({18, 18, 22}, {2, 3, 7}, 5, 0), kEasyNbits,
       "zeta must lie strictly in the extension field (b component is zero)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(*c.params, c.zk, c.nbits), c.error) << c.name;
}

TEST(PrepareVerification, RebuildsWhatTheProverUsed) {
  lx_test::GeneratedTrace t = lx_test::generate_full_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  proof::PublicProofParams pub = t.share.parsed.public_params;
  // The parsed share carries a placeholder jackpot hash of all 0xff, while the trace holds the
  // computed one. Without this copy the public inputs compared below would differ in those words.
  pub.hash_jackpot = proof::words_digest(
      std::span(t.trace.public_inputs).subspan<PearlLayout::kPiJackpotHash, PearlLayout::kDigestWords>());
  const auto prepared = verify::prepare_verification(pub, kGoodHeader, kEasyNbits);
  ASSERT_TRUE(prepared.ok()) << prepared.error().message();
  const auto& [params, pis] = *prepared;
  // 13 is the base-2 logarithm of the trace's 2^13 rows.
  EXPECT_EQ(params, pc::prover_params(13));

  const std::vector<F> prover_inputs(t.trace.public_inputs.begin(), t.trace.public_inputs.end());
  EXPECT_EQ(pis.stark_public_inputs(), prover_inputs);
  EXPECT_FALSE(pis.moe_block.has_value());
  // Without a MoE part the eight routing words stay in the inputs as zeros, so the positions of
  // the other inputs do not depend on the mode.
  for (size_t i = PearlLayout::kPiHashRouting; i < PearlLayout::kPiHashRouting + 8; ++i) EXPECT_TRUE(prover_inputs[i].is_zero());

  ASSERT_EQ(pis.preprocessed_polys.size(), PearlLayout::kPreprocessed.size());
  for (size_t i = 0; i < PearlLayout::kPreprocessed.size(); ++i) {
    const size_t column = PearlLayout::kPreprocessed[i];
    // The length must match first, as the loop below reads one value for each row of the trace.
    ASSERT_EQ(pis.preprocessed_polys[i].len(), t.rows()) << column;
    size_t differing = 0;
    // Rows that differ are counted, so a bad column gives one failure with its number and not one
    // for each row.
    for (size_t r = 0; r < t.rows(); ++r) differing += pis.preprocessed_polys[i].values[r] != t.row(r)[column];
    EXPECT_EQ(differing, 0u) << column;
  }
  // The commitment covers the stage bits as well as the public parameters, so it has to be
  // computed with the bits taken from the same header.
  EXPECT_EQ(pis.public_data_commitment, proof::public_data_commitment(pub, params.pow_bits, params.rate_bits).value());
  EXPECT_EQ(pis.zeta, (std::array<F, 2>{F{5}, F{7}}));

  // Another header's stage bits bind another commitment.
  const auto rate_one = verify::prepare_verification(pub, header({18, 18, 22}, {1, 3, 7}, 5, 7), kEasyNbits);
  EXPECT_NE(rate_one->second.public_data_commitment, pis.public_data_commitment);
}

TEST(PrepareVerification, PutsTheRoutingHashAtInputs32To39) {
  const lx_test::PearlShare share = lx_test::make_moe_pearl_share();
  const auto prepared = verify::prepare_verification(share.parsed.public_params, kGoodHeader, kEasyNbits);
  ASSERT_TRUE(prepared.ok()) << prepared.error().message();
  const auto routing = proof::digest_words(share.parsed.public_params.moe->hash_routing);
  ASSERT_TRUE(prepared->second.moe_block.has_value());
  // The 32-byte routing digest becomes eight field words, which fill exactly inputs 32 to 39.
  EXPECT_EQ(*prepared->second.moe_block, routing);
  const std::vector<F> inputs = prepared->second.stark_public_inputs();
  EXPECT_EQ(std::vector<F>(inputs.begin() + 32, inputs.begin() + 40), std::vector<F>(routing.begin(), routing.end()));
}

TEST(VerifyBlockCachedCircuitsOnly, NamesTheMissingKeyOfAnEmptyCache) {
  const lx_test::PearlShare share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  const verify::PearlCircuitCache empty;
  // The share and header must pass the earlier checks, or the cache would not be reached. The key
  // in the message holds the bits of stages 0 and 1 from kGoodHeader; those of stage 2, 22 and 7,
  // are not part of it.
  const auto status =
      verify::verify_block_cached_circuits_only(share.parsed.public_params, kGoodHeader, empty, kEasyNbits);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "First verifier circuit not found in cache. Params: FirstCircuitKey { stark_degree_bits: 13, pow_bits_0: "
            "18, rate_bits_0: 2, pow_bits_1: 18, rate_bits_1: 3 }");
}

// A layout-4 proof whose first opened row of A holds `value` at byte 3.
lx_test::ProofFixture proof_holding(int8_t value) {
  lx_test::ProofFixture f = lx_test::make_proof(4, 64, 64, 0, 0, 1024, 64);
  // The matrix is stored row by row, so this is column 3 of the first opened row. The byte has to
  // lie in an opened row, because the proof shows the verifier no others.
  f.a[f.a_rows[0] * f.k + 3] = static_cast<uint8_t>(value);
  // The tree is keyed with the hash of header and config, the same input as the job key. It must
  // be rebuilt after the byte changes, or the opened row would no longer match its root.
  std::vector<uint8_t> key_input = f.header;
  key_input.insert(key_input.end(), f.config.begin(), f.config.end());
  f.proof.a = lx_test::tree_proof(f.a, f.m, f.k, pearl_blake3::hasher::blake3_digest(key_input), f.a_rows);
  return f;
}

TEST(VerifyPlainProof, ChecksTheValueRangeThenTheJackpot) {
  const auto legacy = proof::SeedDerivation::legacy();
  const lx_test::MinedShare mined = lx_test::mined_share(3);
  EXPECT_TRUE(verify::verify_plain_proof(mined.header, mined.proof, std::nullopt, legacy).ok());
  // The mined share meets its own header's target, so the refusal here comes from the harder bits
  // passed in.
  const auto harder = verify::verify_plain_proof(mined.header, mined.proof, 0x1d00ffff, legacy);
  EXPECT_EQ(harder.error().message(), "Jackpot condition not satisfied: hash does not meet difficulty target");
  // Salted seeds give other noise than the share was mined with, so its jackpot cannot be expected
  // to meet the header's target, and the easy one is used.
  const auto salted = verify::verify_plain_proof(mined.header, mined.proof, kEasyNbits, proof::SeedDerivation::salted());
  EXPECT_TRUE(salted.ok()) << salted.error().message();

  // Both ends of the range are allowed; 65 and -65 below are the first values outside it. The easy
  // target leaves the value as the only thing that can fail.
  for (const int8_t edge : {int8_t{64}, int8_t{-64}}) {
    const lx_test::ProofFixture f = proof_holding(edge);
    const auto status = verify::verify_plain_proof(f.parsed_header(), f.proof, kEasyNbits, legacy);
    EXPECT_TRUE(status.ok()) << int{edge} << ": " << status.error().message();
  }
  for (const int8_t outside : {int8_t{65}, int8_t{-65}}) {
    const lx_test::ProofFixture f = proof_holding(outside);
    EXPECT_EQ(verify::verify_plain_proof(f.parsed_header(), f.proof, kEasyNbits, legacy).error().message(),
              "Matrix value " + std::to_string(outside) + " out of range [-64, 64]");
  }
}

}  // namespace
