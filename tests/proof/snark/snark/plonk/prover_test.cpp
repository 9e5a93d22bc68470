// ctest-labels: threaded
#include "proof/snark/snark/plonk/prover.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/prover_quotient.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"
#include "tests/support/plonk_fixture.h"
#include "tests/support/plonk_shapes.h"

namespace {

using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::CompactProofWithPublicInputs;
using snark::plonk::PoseidonGoldilocksConfig;
using snark::plonk::ProofWithPublicInputs;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Takes the fixture by mutable reference because the warm-up entry point may store the generator
// schedule in its prover data: the first call on a fixture fills it and a later one replays it. A
// failure is recorded with ADD_FAILURE, since the ASSERT macros need a function that returns void.
template <class C>
ProofWithPublicInputs<C> prove(lx_test::PlonkFixture<C>& fixture) {
  snark::util::TimingTree timing;
  auto proof = snark::plonk::prove_maybe_warmup<C>(fixture.data.prover_part, fixture.data.common, fixture.inputs(),
                                                   timing);
  if (!proof.ok()) ADD_FAILURE() << proof.error().chain();
  return std::move(proof).value();
}

// One fixture and one proof per configuration and option set, built once for the file.
template <class C>
struct Proven {
  lx_test::PlonkFixture<C> fixture;
  ProofWithPublicInputs<C> proof;
};

// Building a circuit and proving is the slow part, so tests share the result. The cache is a
// function-local static of a template, which gives each configuration its own pair of slots,
// indexed by zero_knowledge. An entry stays for the life of the process, so returned references
// remain valid; tests should change copies, not the shared proof.
template <class C>
Proven<C>& proven(bool zero_knowledge) {
  static Proven<C>* cache[2] = {nullptr, nullptr};
  // A reference to the pointer, so that the assignment below fills the cache and not a local copy.
  Proven<C>*& slot = cache[zero_knowledge ? 1 : 0];
  if (slot == nullptr) {
    // Without zero knowledge no proof-of-work; with it 8 bits and the fixture's ZK shape.
    lx_test::PlonkFixtureOptions options{.zero_knowledge = zero_knowledge,
                                         .proof_of_work_bits = zero_knowledge ? 8u : 0u,
                                         .num_query_rounds = zero_knowledge ? 3u : 2u};
    auto fixture = lx_test::build_plonk_fixture<C>(options);
    // The proof must be made before the fixture is moved into the cache entry.
    auto proof = prove(fixture);
    slot = new Proven<C>{std::move(fixture), std::move(proof)};
  }
  return *slot;
}

// Reads the compact form and verifies it, giving a parse error and a verification error back
// through the same Status. The public inputs travel beside the bytes, and the constant and sigma
// polynomials come from the fixture because the compact form leaves their openings out.
// Verification consumes the parsed proof, hence the move.
template <class C>
platform::Status verify_bytes(const Proven<C>& p, const std::vector<uint8_t>& bytes, std::vector<F> public_inputs) {
  auto read = CompactProofWithPublicInputs<C>::from_bytes(bytes, std::move(public_inputs), p.fixture.data.common);
  if (!read.ok()) return std::move(read).error();
  return std::move(*read).verify(p.fixture.data.verifier_part, p.fixture.data.common,
                                 p.fixture.constants_sigmas_polys());
}

// Runs both shapes through the compact and the full verifier. digest_bytes is the size of one
// serialized hash for configuration C and is used just for the expected length.
template <class C>
void check_proves_and_verifies_through_compact_bytes(size_t digest_bytes) {
  for (bool zk : {false, true}) {
    SCOPED_TRACE(zk ? "zero knowledge" : "plain");
    const Proven<C>& p = proven<C>(zk);
    const auto& common = p.fixture.data.common;
    // Zero knowledge makes the circuit larger, from 2^6 to 2^8 rows. Pinning the sizes makes a
    // change in the fixture show up here and not as a puzzling length or offset elsewhere.
    EXPECT_EQ(common.degree_bits(), zk ? 8u : 6u);
    EXPECT_EQ(common.config.fri_config.proof_of_work_bits, zk ? 8u : 0u);
    EXPECT_EQ(p.proof.public_inputs.size(), 0u);
    EXPECT_EQ(p.proof.proof.openings.quotient_polys.size(), common.num_quotient_polys());
    EXPECT_EQ(p.proof.proof.openings.random_polys.size(), zk ? 1u : 0u);
    EXPECT_TRUE(p.proof.proof.openings.lookup_zs.empty());

    const std::vector<uint8_t> bytes = CompactProofWithPublicInputs<C>{p.proof.proof, {}}.to_proof_bytes();
    // The expected length comes from the test's own layout computation, so a field added to or
    // lost from the serializer is noticed even if reading and writing still agree with each other.
    EXPECT_EQ(bytes.size(), lx_test::compact_layout(common, digest_bytes).length);
    const platform::Status verified = verify_bytes(p, bytes, {});
    EXPECT_TRUE(verified.ok()) << verified.error().chain();
    // The full form, with the constants and sigmas opened and Merkle-checked.
    const platform::Status full = snark::plonk::verify<C>(p.proof, p.fixture.data.verifier_part, common);
    EXPECT_TRUE(full.ok()) << full.error().chain();
    // The compact path takes these polynomials as given, so their match with the verifier's
    // commitment is a separate check.
    EXPECT_TRUE(snark::plonk::check_constants_sigmas_polys<C>(p.fixture.constants_sigmas_polys(),
                                                              p.fixture.data.verifier_part, common)
                    .ok());
  }
}

TEST(ProveAndVerify, BlakeProofsVerifyThroughCompactBytes) {
  check_proves_and_verifies_through_compact_bytes<Blake3GoldilocksConfig>(27);
}

TEST(ProveAndVerify, PoseidonProofsPassThePoseidonInstance) {
  // Same checks with 32-byte digests, four Goldilocks words of 8 bytes each.
  check_proves_and_verifies_through_compact_bytes<PoseidonGoldilocksConfig>(32);
}

TEST(ProveAndVerify, BytesOfARealProof) {
  const Proven<Blake3GoldilocksConfig>& p = proven<Blake3GoldilocksConfig>(true);
  const auto& common = p.fixture.data.common;
  const std::vector<uint8_t> bytes = CompactProofWithPublicInputs<Blake3GoldilocksConfig>{p.proof.proof, {}}.to_proof_bytes();
  const lx_test::Layout layout = lx_test::compact_layout(common, 27);
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  // One byte too few and one too many must both be refused, so the reader has to consume its input
  // exactly.
  for (const auto& bad : {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), longer}) {
    const auto read = CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(bad, {}, common);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), "IoError");
  }
  // Samples the first, middle and last field word of the proof.
  for (size_t offset : {layout.word_offsets.front(), layout.word_offsets[layout.word_offsets.size() / 2],
                        layout.word_offsets.back()}) {
    std::vector<uint8_t> tampered = bytes;
    // The field order itself is the smallest non-canonical word and must be refused, while ORDER −
    // 1, the largest canonical one, is read. The second case needs just to parse, not to verify.
    lx_test::put_word(tampered, offset, F::ORDER);
    EXPECT_FALSE((CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(tampered, {}, common).ok()));
    lx_test::put_word(tampered, offset, F::ORDER - 1);
    EXPECT_TRUE((CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(tampered, {}, common).ok()));
  }
  // What the verifier fills in (constants and sigmas, oracle-0 leaves) is never written.
  auto read = CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(bytes, {}, common);
  ASSERT_TRUE(read.ok());
  // Both fillers are arbitrary values: if either were serialized, the bytes compared at the end
  // would differ.
  CompactProofWithPublicInputs<Blake3GoldilocksConfig>::fill_constants_sigmas_openings(
      read->proof.openings, FE::from_canonical_u64(12345), p.fixture.constants_sigmas_polys(), common);
  for (auto& round : read->proof.opening_proof.query_round_proofs) {
    round.initial_trees_proof.evals_proofs[0].first.assign(common.num_constants + common.config.num_routed_wires,
                                                           F{77});
  }
  EXPECT_EQ(read->to_proof_bytes(), bytes);
}

// Each change of a compact proof with the error it must give: the exact text, or (for FRI
// failures) any error but the identity's.
struct Tamper {
  std::string name;
  // Receives fresh copies of the proof bytes and of the empty public input list, and may change
  // either.
  std::function<void(std::vector<uint8_t>&, std::vector<F>&)> change;
  std::string message;  // empty: a FRI error
};

TEST(ProveAndVerify, TamperedProofsFailWithTheirCheck) {
  for (bool zk : {false, true}) {
    SCOPED_TRACE(zk ? "zero knowledge" : "plain");
    const Proven<Blake3GoldilocksConfig>& p = proven<Blake3GoldilocksConfig>(zk);
    const auto& common = p.fixture.data.common;
    const std::vector<uint8_t> bytes =
        CompactProofWithPublicInputs<Blake3GoldilocksConfig>{p.proof.proof, {}}.to_proof_bytes();
    const lx_test::Layout layout = lx_test::compact_layout(common, 27);
    // A proof begins with three Merkle caps, wires first and quotient last, each of two 27-byte
    // digests: 162 bytes before the first opening.
    const size_t caps = 3 * 2 * 27;
    const size_t n = common.config.num_challenges;
    const size_t wire_opening = caps;
    // An opening is an extension element of two 8-byte words, hence 16 bytes. Ahead of the
    // quotient's lie those of the wires, two for each Z and the partial products.
    const size_t quotient_opening =
        caps + 16 * (common.config.num_wires + 2 * n + n * common.num_partial_products);
    // The proof ends with the last FRI coefficient, 16 bytes, and the 8-byte proof-of-work
    // witness.
    const size_t final_coefficient = layout.length - 8 - 16;
    const size_t pow_witness = layout.length - 8;
    // The first sibling of round 0's oracle-1 path: after that leaf's last word and its
    // length byte.
    const size_t opening_words = 2 * (common.config.num_wires + 2 * n + n * common.num_partial_products +
                                      common.num_quotient_polys() + (zk ? 1 : 0));
    // Under zero knowledge the leaf carries four words more than the wires.
    const size_t leaf_1 = common.config.num_wires + (zk ? 4 : 0);
    const size_t first_sibling = layout.word_offsets[opening_words + leaf_1 - 1] + 8 + 1;
    // Flips the lowest bit, so 4 becomes 5 and 5 becomes 4; the byte changes for any value and
    // nothing carries into its neighbour.
    auto add_one = [](std::vector<uint8_t>& b, size_t at) { b[at] = static_cast<uint8_t>(b[at] ^ 1); };
    // The expected error follows from the order of the verifier's checks. A changed cap alters the
    // challenges derived from the transcript, so it already fails at the quotient identity and not
    // at a Merkle path. A sibling is not part of the transcript, so the queries stay the same and
    // its own path fails. For the final coefficient and the proof-of-work witness, the FRI check
    // that fails first may differ between 0 and 8 proof-of-work bits, so no text is fixed.
    const std::vector<Tamper> table = {
        {"one public input more", [](auto&, auto& pis) { pis.push_back(F{1}); }, snark::plonk::kPublicInputCountMismatch},
        {"wire opening", [&](auto& b, auto&) { add_one(b, wire_opening); }, snark::plonk::kQuotientIdentityFailed},
        {"quotient opening", [&](auto& b, auto&) { add_one(b, quotient_opening); },
         snark::plonk::kQuotientIdentityFailed},
        {"wires cap byte", [&](auto& b, auto&) { add_one(b, 5); }, snark::plonk::kQuotientIdentityFailed},
        {"quotient cap byte", [&](auto& b, auto&) { add_one(b, 2 * 2 * 27 + 3); },
         snark::plonk::kQuotientIdentityFailed},
        {"final coefficient", [&](auto& b, auto&) { add_one(b, final_coefficient); }, ""},
        {"sibling byte", [&](auto& b, auto&) { add_one(b, first_sibling); }, "Invalid Merkle proof."},
        {"pow witness", [&](auto& b, auto&) { add_one(b, pow_witness); }, ""},
    };
    for (const Tamper& t : table) {
      // Starts again from the untouched proof, so that changes do not add up.
      std::vector<uint8_t> tampered = bytes;
      std::vector<F> public_inputs;
      t.change(tampered, public_inputs);
      const platform::Status status = verify_bytes(p, tampered, public_inputs);
      ASSERT_FALSE(status.ok()) << t.name;
      if (!t.message.empty()) {
        EXPECT_EQ(status.error().message(), t.message) << t.name;
      } else {
        // Shows that the failure came after the identity had passed.
        EXPECT_NE(status.error().message(), snark::plonk::kQuotientIdentityFailed) << t.name;
      }
    }
    // One public input fewer than the circuit data says.
    snark::plonk::CommonCircuitData expects_one = common;
    // Parsing succeeds with the altered count, so the mismatch is left for verification to report.
    expects_one.num_public_inputs = 1;
    auto read = CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(bytes, {}, expects_one);
    ASSERT_TRUE(read.ok());
    const platform::Status fewer =
        std::move(*read).verify(p.fixture.data.verifier_part, expects_one, p.fixture.constants_sigmas_polys());
    ASSERT_FALSE(fewer.ok());
    EXPECT_EQ(fewer.error().message(), snark::plonk::kPublicInputCountMismatch);
  }
}

TEST(ProveAndVerify, AnotherCircuitsConstantsAndSigmasFailTheCommitmentCheck) {
  const Proven<Blake3GoldilocksConfig>& plain = proven<Blake3GoldilocksConfig>(false);
  auto other = lx_test::build_plonk_fixture<Blake3GoldilocksConfig>({.chain_length = 999});
  // Equal degrees make sure that the commitment check fails on the polynomials' contents and not
  // on their size.
  ASSERT_EQ(other.data.common.degree_bits(), plain.fixture.data.common.degree_bits());
  const auto status = snark::plonk::check_constants_sigmas_polys<Blake3GoldilocksConfig>(
      other.constants_sigmas_polys(), plain.fixture.data.verifier_part, plain.fixture.data.common);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), snark::plonk::kConstantsSigmasMismatch);
}

TEST(ProveMaybeWarmup, TheFirstProofStoresTheScheduleAndTheSecondReplaysIt) {
  auto fixture = lx_test::build_plonk_fixture<Blake3GoldilocksConfig>({.chain_length = 60});
  ASSERT_TRUE(fixture.data.prover_part.generator_schedule.empty());
  const ProofWithPublicInputs<Blake3GoldilocksConfig> first = prove(fixture);
  // Kept as a copy, so that the comparison after the second proof would notice a rewritten
  // schedule.
  const auto schedule = fixture.data.prover_part.generator_schedule;
  EXPECT_FALSE(schedule.empty());
  const ProofWithPublicInputs<Blake3GoldilocksConfig> second = prove(fixture);
  EXPECT_EQ(fixture.data.prover_part.generator_schedule, schedule);
  for (const auto* proof : {&first, &second}) {
    const platform::Status status =
        snark::plonk::verify<Blake3GoldilocksConfig>(*proof, fixture.data.verifier_part, fixture.data.common);
    EXPECT_TRUE(status.ok()) << status.error().chain();
  }
}

// A failed first run must leave the schedule empty, or a later call would replay an incomplete
// one.
TEST(ProveMaybeWarmup, AMissingInputIsReturnedAndStoresNothing) {
  auto fixture = lx_test::build_plonk_fixture<Blake3GoldilocksConfig>({.chain_length = 60});
  snark::util::TimingTree timing;
  const auto failed = snark::plonk::prove_maybe_warmup<Blake3GoldilocksConfig>(
      fixture.data.prover_part, fixture.data.common, fixture.inputs(false), timing);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "1 generators weren't run");
  EXPECT_TRUE(fixture.data.prover_part.generator_schedule.empty());
}

// A witness that breaks a gate gets no proof but an error, whether the quotient's domain
// leaves room for a remainder (a degree factor of 7: the quotient has coefficients past its
// degree) or not (8: the openings fail the verifier's identity at zeta).
TEST(ProveWithPartitionWitness, AWitnessThatBreaksAGateIsAnErrorBeforeAnyOpeningProof) {
  // Both factors must end in the same outer error, with the cause telling which check caught the
  // broken gate.
  for (const uint64_t factor : {uint64_t{7}, uint64_t{8}}) {
    SCOPED_TRACE(factor);
    auto fixture = lx_test::build_plonk_fixture<Blake3GoldilocksConfig>({.chain_length = 60, .quotient_degree_factor = factor});
    auto generated = snark::iop::generate_partial_witness<Blake3GoldilocksConfig>(
        fixture.inputs(), fixture.data.prover_part, fixture.data.common, false);
    ASSERT_TRUE(generated.ok());
    snark::iop::PartitionWitness witness = std::move(generated->witness);
    // Targets joined by copies share one stored value, held at their representative. Replacing it
    // there changes all the copies together, so the copy constraints still hold and the gate alone
    // is broken.
    const size_t rep = witness.representative(witness.target_index(fixture.result));
    ASSERT_EQ(witness.values()[rep], fixture.expected);
    witness.replace_value(rep, fixture.expected + F::ONE);  // the last multiply-add's output
    snark::util::TimingTree timing;
    const auto proof = snark::plonk::prove_with_partition_witness<Blake3GoldilocksConfig>(
        fixture.data.prover_part, fixture.data.common, std::move(witness), timing);
    ASSERT_FALSE(proof.ok());
    EXPECT_EQ(proof.error().message(), snark::plonk::kQuotientNotDivisible);
    ASSERT_NE(proof.error().cause(), nullptr);
    // The circuit has 8 rows, so factor 7 allows a quotient of 7·8 = 56 coefficients and anything
    // past that is reported directly. With factor 8 there is no spare room, and the fault appears
    // when the identity is evaluated.
    EXPECT_EQ(proof.error().cause()->message(), factor == 8 ? std::string(snark::plonk::kQuotientIdentityFailed)
                                                             : "the quotient has coefficients past degree 56");
  }
}

// A public input that the caller sets to a value the generators would not produce is the
// conflict error, on fresh prover data and on the replayed schedule, and stores nothing.
TEST(ProveMaybeWarmup, APublicInputTheGeneratorsWouldNotProduceIsRefused) {
  snark::plonk::CircuitBuilder builder(lx_test::plonk_fixture_config({}));
  const snark::iop::Target x = builder.add_virtual_target();
  // Computes 1·x·x + 1·1, so x = 3 makes y = 10.
  const snark::iop::Target y = snark::gadgets::arithmetic(builder, F::ONE, F::ONE, x, x, builder.constant(F::ONE));
  builder.add_public_input(y);
  auto data = snark::plonk::build_with_options<Blake3GoldilocksConfig>(std::move(builder), true);
  // Sets the computed target y as well as the input x, so the generator meets a value that is
  // already there. EXPECT is used because a lambda that returns a value cannot contain ASSERT.
  auto inputs = [&](uint64_t claimed) {
    snark::iop::PartialWitness pw;
    EXPECT_TRUE(pw.set_target(x, F{3}).ok());
    EXPECT_TRUE(pw.set_target(y, F{claimed}).ok());
    return pw;
  };
  snark::util::TimingTree timing;
  const std::string conflict = "Target " + snark::iop::to_string(y) + " was set twice with different values: 11 != 10";
  // The order of the three calls matters: a wrong claim on fresh data, a right one that stores the
  // schedule, then the wrong one again on the replay path.
  auto wrong = snark::plonk::prove_maybe_warmup<Blake3GoldilocksConfig>(data.prover_part, data.common, inputs(11), timing);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message(), conflict);
  EXPECT_TRUE(data.prover_part.generator_schedule.empty());

  auto right = snark::plonk::prove_maybe_warmup<Blake3GoldilocksConfig>(data.prover_part, data.common, inputs(10), timing);
  ASSERT_TRUE(right.ok()) << right.error().message();
  EXPECT_EQ(right->public_inputs, std::vector<F>{F{10}});
  ASSERT_FALSE(data.prover_part.generator_schedule.empty());
  // The replay must compare generated values with preset ones just as the first run does, and give
  // the same message.
  auto warm = snark::plonk::prove_maybe_warmup<Blake3GoldilocksConfig>(data.prover_part, data.common, inputs(11), timing);
  ASSERT_FALSE(warm.ok());
  EXPECT_EQ(warm.error().message(), conflict);
}

TEST(OpeningPoint, PointsOfTheRowSubgroupAreRefused) {
  constexpr uint64_t kDegreeBits = 6;
  const FE g = snark_field::types::primitive_root_of_unity<FE>(kDegreeBits);
  // The powers of g form the 64-element row subgroup: 0 gives the point 1 and 63 gives the inverse
  // of g. At such a point the vanishing polynomial Z_H is zero, so the quotient identity could not
  // constrain the quotient there.
  for (uint64_t k : {0, 1, 5, 63}) {
    const auto status = snark::plonk::check_opening_point(snark_field::types::exp_u64(g, k), kDegreeBits);
    ASSERT_FALSE(status.ok()) << k;
    EXPECT_EQ(status.error().message(), "Opening point is in the subgroup.");
  }
  // A random extension element falls in a subgroup of 64 with negligible probability, and the
  // fixed seed makes the outcome repeatable.
  lx_test::SeededField rng(71);
  EXPECT_TRUE(snark::plonk::check_opening_point(rng.extension(), kDegreeBits).ok());
  // A root of twice the order is outside.
  EXPECT_TRUE(snark::plonk::check_opening_point(snark_field::types::primitive_root_of_unity<FE>(kDegreeBits + 1),
                                                kDegreeBits)
                  .ok());
}

}  // namespace
