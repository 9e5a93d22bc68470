// The v1 drivers up to the recursion, without proving: sanity_check under the v1 row
// limit and the stage choice, prepare_verification's inputs against the trace the prover
// generates for the same share (public inputs and preprocessed columns by two roads) and
// its order of checks, and the prove road's refusals before stage 0.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <span>
#include <string>

#include "proof/zk_pow/api/digest_words.h"
#include "proof/zk_pow/v1/api/prove.h"
#include "proof/zk_pow/v1/api/verify.h"
#include "proof/zk_pow/v1/circuit/pearl_circuit.h"
#include "tests/proof/support/v1_share_fixture.h"
#include "tests/proof/support/v1_stark_fixture.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/log_capture.h"

namespace {

namespace v1 = zk_pow::v1::api::proof;
namespace pc = zk_pow::v1::circuit::pearl_circuit;
namespace shared = zk_pow::circuit::pearl_circuit;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

std::string error_of(const platform::Status& status) { return status.ok() ? "ok" : status.error().message(); }

// The mined share's public parameters with the jackpot hash its trace computed.
v1::PublicProofParams mined_public_params() {
  // The parsed parameters take their jackpot hash from the trace, where it sits as 8 words among
  // the public inputs. Packed into 32 bytes, it is the value the prover committed to, so the
  // verifier's inputs can be compared with the trace exactly.
  const lx_test::V1GeneratedTrace& t = lx_test::mined_v1_trace();
  v1::PublicProofParams pub = t.share.parsed.public_params;
  pub.hash_jackpot = zk_pow::api::proof::words_digest(
      std::span(t.trace.public_inputs).subspan<lx_test::V1Layout::kPiJackpotHash, 8>());
  return pub;
}

// The defaults form a record that passes the stage and zeta checks: the stages pair up as (2, 18),
// (3, 18) and (7, 22), and c1 is nonzero. The three proof bytes are only filler, which is enough
// because preparing the inputs does not verify the STARK itself.
v1::ZKProof record(v1::StageBytes pow = {18, 18, 22}, v1::StageBytes rate = {2, 3, 7}, uint64_t c0 = 5,
                   uint64_t c1 = 7) {
  return v1::ZKProof::create(pow, rate,
                             QuadraticExtension(GoldilocksField::from_canonical_u64(c0), GoldilocksField::from_canonical_u64(c1)),
                             {1, 2, 3});
}

TEST(V1CircuitParams, SanityCheckTakesTheV1RowLimitAndTheStageRates) {
  const shared::PearlCircuitParams p13 = pc::prover_params(13);
  // The limit is exclusive: 2^27 - 1 rows pass and 2^27 do not. The version is a template
  // argument, so the same function serves both limits.
  EXPECT_EQ(error_of(shared::sanity_check<zk_pow::v1::circuit::PearlVersion>(p13, (uint64_t{1} << 27) - 1)), "ok");
  EXPECT_EQ(error_of(shared::sanity_check<zk_pow::v1::circuit::PearlVersion>(p13, uint64_t{1} << 27)),
            "Too many rows for RAM lookup");
  // 2^26 rows: the current version's limit refuses them, the legacy one does not.
  EXPECT_EQ(error_of(shared::sanity_check<zk_pow::circuit::PearlVersion>(p13, uint64_t{1} << 26)),
            "Too many rows for RAM lookup");
  EXPECT_EQ(error_of(shared::sanity_check<zk_pow::v1::circuit::PearlVersion>(p13, uint64_t{1} << 26)), "ok");
  // Only the first stage's rate depends on the degree: it drops from 2 to 1 between degree 14 and
  // 15, while the later stages keep 3 and 7.
  EXPECT_EQ(pc::prover_params(14).rate_bits, (std::array<uint64_t, 3>{2, 3, 7}));
  EXPECT_EQ(pc::prover_params(15).rate_bits, (std::array<uint64_t, 3>{1, 3, 7}));
  // The wrapper over the compiled share: 2^13 rows, degree 20 refused by the limits.
  const auto& compiled = lx_test::mined_v1_trace().share.compiled;
  EXPECT_EQ(error_of(pc::sanity_check(p13, compiled)), "ok");
  // A copy is changed so that p13 stays valid; only the degree differs from the call that has just
  // passed.
  shared::PearlCircuitParams p20 = p13;
  p20.stark_degree_bits = 20;
  EXPECT_EQ(error_of(pc::sanity_check(p20, compiled)), "Verifier supports stark degree bits <= 19, got 20");
}

// The verifier's own road to the STARK's public inputs, preprocessed columns and the
// commitment gives the prover's values for the same share.
TEST(V1PrepareVerification, RebuildsTheProversPublicInputsColumnsAndCommitment) {
  const lx_test::V1GeneratedTrace& t = lx_test::mined_v1_trace();
  const v1::PublicProofParams pub = mined_public_params();
  auto prepared = zk_pow::v1::api::verify::prepare_verification(pub, record());
  ASSERT_TRUE(prepared.ok()) << prepared.error().message();
  const auto& [params, pis] = *prepared;
  // Degree 13 is not in the record. It has to be derived from the public parameters, and the stage
  // values then have to agree with the prover's choice for that degree.
  EXPECT_EQ(params, pc::prover_params(13));
  const std::vector<GoldilocksField> inputs = pis.stark_public_inputs();
  ASSERT_EQ(inputs.size(), 40u);
  // The four-iterator form also compares the lengths, so a missing or extra input fails too.
  EXPECT_TRUE(std::equal(inputs.begin(), inputs.end(), t.trace.public_inputs.begin(), t.trace.public_inputs.end()));
  constexpr auto columns = lx_test::V1Layout::kPreprocessed;
  ASSERT_EQ(pis.preprocessed_polys.size(), columns.size());
  // The verifier holds only the preprocessed columns, numbered from 0, while the trace holds every
  // column by row. columns[j] maps the j-th polynomial to its trace column, so a wrong order of
  // polynomials fails as surely as a wrong value.
  for (size_t j = 0; j < columns.size(); ++j) {
    ASSERT_EQ(pis.preprocessed_polys[j].values.size(), t.rows()) << j;
    for (size_t r = 0; r < t.rows(); ++r) ASSERT_EQ(pis.preprocessed_polys[j].values[r], t.row(r)[columns[j]]) << j;
  }
  EXPECT_EQ(pis.public_data_commitment, v1::public_data_commitment(pub, params.pow_bits, params.rate_bits));
  // The zeta in the record reaches the inputs unchanged, with c0 = 5 and c1 = 7 in that order.
  EXPECT_EQ(pis.zeta[0].to_canonical_u64(), 5u);
  EXPECT_EQ(pis.zeta[1].to_canonical_u64(), 7u);
}

// Several cases carry a second fault that belongs to a later check, and the expected message
// proves that the earlier one answers. The first case breaks k, the jackpot and a stage together
// and must report k. The third has a bad stage and a zero zeta component and must report the
// stage.
TEST(V1PrepareVerification, ChecksInOrder) {
  struct Case {
    const char* name;
    std::function<void(v1::PublicProofParams&)> edit;
    v1::ZKProof proof;
    std::optional<uint32_t> nbits;
    std::string message;
  };
  // The field's order is the smallest integer that is not a canonical element. Written
  // little-endian over bytes 6 to 13, right after the three pow and three rate bytes, it replaces
  // c0. Reading the record accepts it, so the refusal has to come from prepare_verification.
  const uint64_t p = GoldilocksField::ORDER;
  const Case cases[] = {
      {"a public limit before the jackpot", [](auto& pub) { pub.mining_config.k = 1040; pub.hash_jackpot.fill(0xFF); },
       record({19, 18, 22}), std::nullopt, "k must be divisible by 64 || k=1040"},
      {"the jackpot before the stages", [](auto&) {}, record({19, 18, 22}), 0x03000001,
       "Jackpot condition not satisfied: hash does not meet difficulty target"},
      {"a stage (3, 18) before zeta", [](auto&) {}, record({18, 18, 22}, {3, 3, 7}, 5, 0), std::nullopt,
       "Stage 0: (rate_bits, pow_bits) must be one of [(1, 18), (2, 18)], got (3, 18)"},
      {"zeta c0 = p", [](auto&) {}, v1::ZKProof::from_bytes(
           [&] { auto b = record().to_bytes(); for (int i = 0; i < 8; ++i) b[6 + i] = static_cast<uint8_t>(p >> (8 * i)); return b; }())
           .value(), std::nullopt, "IoError"},
      {"zeta b = 0", [](auto&) {}, record({18, 18, 22}, {2, 3, 7}, 5, 0), std::nullopt,
       "zeta must lie strictly in the extension field (b component is zero)"},
  };
  for (const Case& c : cases) {
    v1::PublicProofParams pub = mined_public_params();
    c.edit(pub);
    // Where the case gives no override, the header's nbits apply, and the mined share meets them.
    // That lets the stage and zeta cases get past the jackpot.
    const auto prepared = zk_pow::v1::api::verify::prepare_verification(pub, c.proof, c.nbits);
    ASSERT_FALSE(prepared.ok()) << c.name;
    EXPECT_EQ(prepared.error().message(), c.message) << c.name;
  }
}

// An 8 x 8 contiguous tile at the origin of m x m matrices.
lx_test::V1PearlShare small_share(uint64_t k, uint64_t rank, uint64_t m = 16) {
  // The tile stays 8 x 8 at the origin whatever m is, so callers vary only k, rank and the matrix
  // size.
  const lx_test::V1Share s = lx_test::make_v1_share(m, m, k, rank, lx_test::index_run(0, 8), lx_test::index_run(0, 8));
  return lx_test::v1_pearl_share(s.proof, s.header);
}

// Each fault is its error before the STARK is proved: nothing compiled, no stage-0 line.
TEST(V1ProveBlock, RefusesBadInputsBeforeStageZero) {
  // A share is built valid, then one input is spoiled, or its k and rank are themselves the fault.
  // Proving is expensive, so these errors have to appear before a circuit is compiled. The
  // message, the cache counter and the log are checked together because the message alone would
  // not show how far the work had gone.
  struct Fault {
    const char* name;
    std::function<lx_test::V1PearlShare()> share;
    std::function<void(v1::PublicProofParams&, v1::PrivateProofParams&)> edit;
    std::string message;
  };
  const auto mined = [] { return lx_test::mined_v1_trace().share; };
  const auto none = [](auto&, auto&) {};
  const Fault faults[] = {
      {"a strip value of 65", mined, [](auto&, auto& priv) { priv.s_b[3][17] = 65; },
       "Matrix value 65 out of range [-64, 64]"},
      {"a missing external message", [] { return lx_test::make_v1_pearl_share(4, 64, 64, 4160, 128); },
       [](auto&, auto& priv) {
         // Popping from an empty vector is undefined, so the fixture must really have external
         // messages. A failed ASSERT here leaves only this lambda, not the whole test.
         ASSERT_FALSE(priv.external_msgs.empty());
         priv.external_msgs.pop_back();
       },
       "ensure_eq failed: external_msgs length mismatch expected=32, found=31 || left = 32, right = 31"},
      // k 3072 is a whole number of rank-96 and rank-64 dots: the strips keep their length.
      {"rank 96", [] { return small_share(3072, 64); }, [](auto& pub, auto&) { pub.mining_config.rank = 96; },
       "Rank must be 2^5..2^10 || r=96"},
      {"k 4100", mined, [](auto& pub, auto&) { pub.mining_config.k = 4100; }, "k must be a multiple of TILE_D"},
      {"rank 32 with k 1088", [] { return small_share(1088, 32, 64); }, none,
       "structure_proof length 2750 does not match expected num rows 2720"},
  };
  for (const Fault& fault : faults) {
    // The share is held by value, so edits to its parameters never touch the cached mined trace
    // that other tests read.
    lx_test::V1PearlShare share = fault.share();
    v1::PublicProofParams pub = share.parsed.public_params;
    v1::PrivateProofParams priv = share.parsed.private_params;
    fault.edit(pub, priv);
    // The private parameters are moved into the call and can't be examined afterwards, but the
    // public ones remain with the caller. The copy lets the test require that a refused call
    // leaves them unchanged.
    const v1::PublicProofParams before = pub;
    // A new cache for each fault starts with no circuits, so a zero count afterwards means that
    // this call compiled nothing.
    pc::PearlCircuitCache cache;
    lx_test::LogCapture logs;
    const auto result = zk_pow::v1::api::prove::prove_block(pub, std::move(priv), cache);
    ASSERT_FALSE(result.ok()) << fault.name;
    EXPECT_EQ(result.error().message(), fault.message) << fault.name;
    EXPECT_EQ(pub, before) << fault.name;
    EXPECT_EQ(cache.circuits_built, 0u) << fault.name;
    // The timing line for stage 0 would appear once that proof had run, so its absence shows that
    // the refusal came first.
    for (const std::string& line : logs.texts()) EXPECT_EQ(line.find("Stark #0 proof time"), std::string::npos) << fault.name;
  }
}

// "[0, 0, …]" of 32 bytes, with a 1 at `one` (none when past the end).
std::string byte_list(size_t one) {
  // An index of 32 matches no element and gives the all-zero list, while 3 gives "[0, 0, 0, 1"
  // followed by 28 zeros.
  std::string text = "[";
  for (size_t i = 0; i < 32; ++i) text += std::string(i ? ", " : "") + (i == one ? "1" : "0");
  return text + "]";
}

// The warm-up's limits run before its strips are allocated or a circuit compiled.
TEST(V1WarmupProve, ChecksTheConfigurationBeforeAllocatingOrCompiling) {
  // The configurations start from the mined share's, which is valid, and each edit spoils it. In
  // the rank case k is set to 3072 = 32 * 96 as well, so that the rank is what gets refused and
  // not a k that fits it badly.
  struct Case {
    const char* name;
    std::function<void(v1::MiningConfiguration&)> edit;
    std::string message;
  };
  const Case cases[] = {
      {"an empty row pattern", [](auto& c) { c.rows_pattern.levels[0].count = 0; }, "rows_pattern expands to no offsets"},
      {"strips of 2^24 bytes", [](auto& c) { c.k = 1 << 24; }, "k must be <= 2^16 || k=16777216"},
      {"rank 96", [](auto& c) { c.rank = 96; c.k = 3072; }, "Rank must be 2^5..2^10 || r=96"},
      {"a nonzero reserved byte", [](auto& c) { c.reserved[3] = 1; },
       "ensure_eq failed: Reserved must be 32 bytes and all zeros || left = " + byte_list(3) +
           ", right = " + byte_list(32)},
  };
  for (const Case& c : cases) {
    v1::MiningConfiguration config = lx_test::mined_v1_trace().share.parsed.public_params.mining_config;
    c.edit(config);
    pc::PearlCircuitCache cache;
    // The probe starts after the configuration and cache exist, so their own allocations do not
    // count against the warm-up.
    lx_test::AllocationProbe probe;
    const platform::Status status = zk_pow::v1::api::prove::warmup_prove(config, cache);
    EXPECT_EQ(error_of(status), c.message) << c.name;
    EXPECT_EQ(cache.circuits_built, 0u) << c.name;
    // With k 2^24 a single strip would take 16 MiB, so a largest allocation under 1 MiB shows that
    // the limit ran before any strip was reserved. Small allocations, such as those for the error
    // text, stay allowed.
    EXPECT_LT(probe.largest(), size_t{1} << 20) << c.name;
  }
}

}  // namespace
