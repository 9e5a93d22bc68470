// The recursion example end to end at CI sizes: an inner Poseidon proof verified inside a
// zero-knowledge Blake3 outer circuit. The outer witness satisfies every constraint and
// its proof verifies natively in compact form; a second inner proof of the same circuit
// goes through the same outer circuit on the replayed schedule; the outer build is
// deterministic; every tampered inner proof leaves the outer circuit unsatisfiable, so
// no outer proof of it verifies. Also the shapes and stops of the two entry points.
#include "proof/snark/snark/recursion/recursive_verifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/prover_quotient.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "tests/support/circuit_config.h"
#include "tests/support/every_gate.h"
#include "tests/support/fatal.h"
#include "tests/support/recursion_example.h"
#include "tests/support/satisfiability.h"

namespace {

using lx_test::InnerConfig;
using lx_test::OuterConfig;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using InnerProof = snark::plonk::ProofWithPublicInputs<InnerConfig>;
using Compact = snark::plonk::CompactProofWithPublicInputs<OuterConfig>;

// Holds one inner circuit with two proofs and one outer circuit, built once for the suite because
// they are shared by its tests. The tests are not fully independent: proving reads and writes the
// generator schedule inside the shared outer circuit, so a test that depends on its state has to
// clear or fill it first.
class RecursionExample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
    // The inner case comes first, since the second proof needs its circuit and the outer circuit
    // is shaped by its common data.
    inner_ = std::make_unique<lx_test::InnerProofCase>(lx_test::make_inner_case(sizes.inner_config, sizes.inner_degree_bits, 1));
    // The argument 2, against 1 for the first proof, gives the same circuit other public inputs,
    // which the first test confirms.
    second_proof_ = std::make_unique<InnerProof>(lx_test::prove_inner(inner_->circuit, 2));
    outer_ = std::make_unique<lx_test::OuterCircuit>(lx_test::build_outer_circuit(sizes.outer_config, inner_->common()));
  }
  static void TearDownTestSuite() {
    outer_.reset();
    second_proof_.reset();
    inner_.reset();
  }

  // Returns a value, so a failure here can be recorded but cannot end the test as an ASSERT would.
  // The empty witness lets the caller carry on without reading the value of a failed result.
  static snark::iop::PartialWitness outer_witness(const InnerProof& proof) {
    auto pw = outer_->witness(proof, inner_->verifier());
    EXPECT_TRUE(pw.ok()) << pw.error().message();
    return pw.ok() ? std::move(pw).value() : snark::iop::PartialWitness{};
  }

  // Why the outer circuit is not satisfied by the proof's witness (generation's error or the
  // checker's first finding), or none when it is.
  static std::optional<std::string> check(const InnerProof& proof) {
    // The first of two places where a bad proof can show: generation itself fails when a target
    // receives two different values.
    auto generated = snark::iop::generate_partial_witness<OuterConfig>(outer_witness(proof), outer_->data->prover_part,
                                                                       outer_->data->common, false);
    if (!generated.ok()) return generated.error().message();
    // The second place: a witness that was generated without conflict is still tested against the
    // circuit's constraints. The expected public inputs are computed natively from the inner proof
    // and verifier data, not read back from the witness.
    const std::optional<lx_test::Violation> violation =
        lx_test::check_satisfiability(*outer_->data, std::move(generated).value().witness.full_witness(),
                                      lx_test::OuterCircuit::public_inputs(proof, inner_->verifier()));
    if (violation.has_value()) return violation->text();
    return std::nullopt;
  }

  // With an empty schedule a successful run records one in the shared prover data; with a filled
  // schedule the run replays it. Callers choose between the two by clearing it beforehand.
  static platform::Result<snark::plonk::ProofWithPublicInputs<OuterConfig>> prove_outer(const InnerProof& proof) {
    snark::util::TimingTree timing;
    return snark::plonk::prove_maybe_warmup<OuterConfig>(outer_->data->prover_part, outer_->data->common,
                                                         outer_witness(proof), timing);
  }

  // Sends the proof through its byte form before verifying, so reading the bytes is covered too.
  // The public inputs are passed beside the bytes, which is how a changed input reaches the
  // verifier. A proof that cannot be read gives the reader's error as the result.
  static platform::Status verify_compact(Compact compact) {
    const auto bytes = compact.to_proof_bytes();
    auto read = Compact::from_bytes(bytes, compact.public_inputs, outer_->data->common);
    if (!read.ok()) return read.error();
    return std::move(read).value().verify(outer_->data->verifier_part, outer_->data->common,
                                          outer_->data->prover_part.fixed_columns_batch.polynomials);
  }

  static std::unique_ptr<lx_test::InnerProofCase> inner_;
  static std::unique_ptr<InnerProof> second_proof_;
  static std::unique_ptr<lx_test::OuterCircuit> outer_;
};

std::unique_ptr<lx_test::InnerProofCase> RecursionExample::inner_;
std::unique_ptr<InnerProof> RecursionExample::second_proof_;
std::unique_ptr<lx_test::OuterCircuit> RecursionExample::outer_;

TEST_F(RecursionExample, TwoInnerProofsVerifyThroughOneOuterCircuitTheSecondOnTheReplayedSchedule) {
  for (const InnerProof* proof : {&inner_->proof, second_proof_.get()}) {
    // Checks both inner proofs natively first, so that a failure further down points to the outer
    // circuit and not to its input.
    ASSERT_TRUE(snark::plonk::verify<InnerConfig>(*proof, inner_->verifier(), inner_->common()).ok());
    const std::optional<std::string> unsatisfied = check(*proof);
    EXPECT_FALSE(unsatisfied.has_value()) << *unsatisfied;
  }
  // If the public inputs were equal, the second run would not show that a recorded schedule serves
  // another witness.
  EXPECT_NE(inner_->proof.public_inputs, second_proof_->public_inputs);

  // Another test may already have left a schedule behind, and then the first run would replay
  // instead of record.
  outer_->data->prover_part.generator_schedule.clear();
  auto first = prove_outer(inner_->proof);
  ASSERT_TRUE(first.ok()) << first.error().message();
  ASSERT_FALSE(outer_->data->prover_part.generator_schedule.empty());
  // A copy, so the comparison after the second run sees any change made to the schedule during
  // replay.
  const auto recorded = outer_->data->prover_part.generator_schedule;
  auto second = prove_outer(*second_proof_);
  ASSERT_TRUE(second.ok()) << second.error().message();
  EXPECT_EQ(outer_->data->prover_part.generator_schedule, recorded);

  EXPECT_EQ(first.value().public_inputs, lx_test::OuterCircuit::public_inputs(inner_->proof, inner_->verifier()));
  EXPECT_EQ(second.value().public_inputs, lx_test::OuterCircuit::public_inputs(*second_proof_, inner_->verifier()));
  // The loop moves the proofs out of their results, so the public inputs are compared before it.
  for (auto* proof : {&first, &second}) {
    const platform::Status verified = verify_compact(Compact::from(std::move(*proof).value()));
    EXPECT_TRUE(verified.ok()) << verified.error().message();
  }

  // An honest outer proof stands only for its own public inputs.
  auto again = prove_outer(inner_->proof);
  ASSERT_TRUE(again.ok());
  Compact changed = Compact::from(std::move(again).value());
  // Changes an input after proving while the proof itself stays honest; only the binding between
  // the two can make verification fail.
  changed.public_inputs[0] = changed.public_inputs[0] + F::ONE;
  EXPECT_FALSE(verify_compact(std::move(changed)).ok());
}

// Rebuilds from the same configuration and inner common data and compares the verifier and common
// parts. The prover part stays out of the comparison; it also holds the schedule, which changes as
// tests run.
TEST_F(RecursionExample, TheOuterCircuitBuiltTwiceHasEqualDigests) {
  const lx_test::OuterCircuit again = lx_test::build_outer_circuit(lx_test::ci_recursion_sizes().outer_config, inner_->common());
  EXPECT_EQ(again.data->verifier_part, outer_->data->verifier_part);
  EXPECT_EQ(again.data->common, outer_->data->common);
}

// The name labels failures in the trace, and the function edits a copy of the proof in place.
struct Tamper {
  const char* name;
  std::function<void(InnerProof&)> apply;
};

// Every tampered inner proof leaves the outer circuit unsatisfiable, and the outer prover
// refuses the witness with an error: no outer proof of it is made.
TEST_F(RecursionExample, EveryTamperedInnerProofIsRefusedByTheOuterProver) {
  // Each entry adds one to a single element and leaves every list at its length, so the changed
  // proof still fits the outer circuit's targets and the refusal has to come from the values.
  const Tamper tampers[] = {
      {"one opening value", [](InnerProof& p) { p.proof.openings.wires[3] += FE::ONE; }},
      {"one Merkle sibling",
       [](InnerProof& p) {
         // In each pair the first part is the opened leaf and the second its Merkle proof. Index 1
         // is the wires oracle of the first query.
         auto& sibling = p.proof.opening_proof.query_round_proofs[0].initial_trees_proof.evals_proofs[1].second.siblings[0];
         sibling.elements[0] += F::ONE;
       }},
      {"the proof-of-work witness", [](InnerProof& p) { p.proof.opening_proof.pow_witness += F::ONE; }},
      {"one public input", [](InnerProof& p) { p.public_inputs[0] += F::ONE; }},
      {"one final-polynomial coefficient", [](InnerProof& p) { p.proof.opening_proof.final_poly.coeffs[0] += FE::ONE; }},
      {"one commit-phase cap digest",
       [](InnerProof& p) { p.proof.opening_proof.commit_phase_merkle_caps[0].digests[0].elements[0] += F::ONE; }},
  };
  for (const Tamper& tamper : tampers) {
    SCOPED_TRACE(tamper.name);
    // A fresh copy for each entry keeps the shared proof honest, which the schedule recording
    // below depends on.
    InnerProof proof = inner_->proof;
    tamper.apply(proof);
    EXPECT_FALSE(snark::plonk::verify<InnerConfig>(proof, inner_->verifier(), inner_->common()).ok());
    EXPECT_TRUE(check(proof).has_value());
    // Runs each bad proof once with no schedule and once on a replayed one, since generation takes
    // a different path and both must refuse. The assertion below makes sure the intended path is
    // really the one taken.
    for (bool warm : {false, true}) {
      if (!warm) outer_->data->prover_part.generator_schedule.clear();
      ASSERT_EQ(outer_->data->prover_part.generator_schedule.empty(), !warm);
      auto outer_proof = prove_outer(proof);
      ASSERT_FALSE(outer_proof.ok());
      const std::string& message = outer_proof.error().message();
      // Two refusals are accepted: generation meets a target with two values, or the witness is
      // completed but breaks a constraint, so that the quotient does not divide. Any other error
      // would mean the proof was turned down for an unrelated reason.
      EXPECT_TRUE(message.find(" was set twice with different values: ") != std::string::npos ||
                  message == snark::plonk::kQuotientNotDivisible)
          << message;
      if (!warm) {
        ASSERT_TRUE(prove_outer(inner_->proof).ok());  // records the schedule for the warm pass
      }
    }
  }
}

// Uses circuits of its own, because a lookup table changes the inner common data and with it the
// shape of the outer circuit.
TEST(RecursionWithLookups, AnInnerProofWithALookupTableSatisfiesTheOuterCircuit) {
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  const lx_test::InnerProofCase inner =
      lx_test::make_inner_case(sizes.inner_config, sizes.inner_degree_bits, 1, /*with_lookups=*/true);
  ASSERT_NE(inner.common().num_lookup_polys, 0u);
  const lx_test::OuterCircuit outer = lx_test::build_outer_circuit(sizes.outer_config, inner.common());
  auto pw = outer.witness(inner.proof, inner.verifier());
  ASSERT_TRUE(pw.ok()) << pw.error().message();
  for (const bool tampered : {false, true}) {
    // Generation gets a new copy of the inputs in each round; the tampered round replaces it with
    // a witness made from the altered proof.
    snark::iop::PartialWitness inputs = pw.value();
    if (tampered) {
      auto proof = inner.proof;
      // Touches an opening that exists only with lookups, so the refusal shows that the outer
      // circuit really uses those values.
      proof.proof.openings.lookup_zs[0] += FE::ONE;
      inputs = outer.witness(proof, inner.verifier()).value();
    }
    auto generated = snark::iop::generate_partial_witness<OuterConfig>(inputs, outer.data->prover_part,
                                                                       outer.data->common, false);
    if (tampered) {
      // The outer circuit's own values meet the tampered ones: generation refuses them.
      ASSERT_FALSE(generated.ok());
      EXPECT_NE(generated.error().message().find(" was set twice with different values: "), std::string::npos)
          << generated.error().message();
      continue;
    }
    ASSERT_TRUE(generated.ok()) << generated.error().message();
    const auto violation = lx_test::check_satisfiability(
        *outer.data, std::move(generated).value().witness.full_witness(),
        lx_test::OuterCircuit::public_inputs(inner.proof, inner.verifier()));
    EXPECT_FALSE(violation.has_value()) << violation->text();
  }
}

// The targets of an inner proof are its elements as the native count gives them, by two
// roads, plain and zero-knowledge with a table; common data read with hostile counts (one
// flipped bit makes 2 challenges 2 + 2^22) stops before a target is allocated.
TEST(RecursiveVerifierShapes, TargetsAreTheProofsElementsAndHostileCountsStopFirst) {
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  const lx_test::InnerCircuit inner = lx_test::build_inner_circuit(sizes.inner_config, sizes.inner_degree_bits);
  // The second shape is a zero-knowledge circuit with a table, which brings in the blinding and
  // lookup parts that the plain inner circuit lacks.
  const auto every_gate = snark::plonk::build_with_options<OuterConfig>(
      lx_test::every_gate_builder(lx_test::small_test_config(true), true), true);
  snark::plonk::CircuitBuilder builder(sizes.outer_config);
  const snark::plonk::CommonCircuitData* commons[] = {&inner.data->common, &every_gate.common};
  for (const snark::plonk::CommonCircuitData* common : commons) {
    // The builder is shared by both shapes and its count keeps growing, so only the difference
    // belongs to the current proof.
    const uint64_t before = builder.num_virtual_targets();
    (void)snark::recursion::add_virtual_proof_with_pis(builder, *common);
    EXPECT_EQ(builder.num_virtual_targets() - before, common->proof_elements());
    // With the limit at 2^22, a 64th of it is 65536 elements: real shapes stay far from the bound,
    // so it does not get in the way of honest circuits.
    EXPECT_LT(common->proof_elements(), snark::plonk::kMaxProofElements / 64);
  }
  snark::plonk::CommonCircuitData hostile = inner.data->common;
  // 2 + 2^22 = 4194306 challenges: a proof with even one element per challenge is already over the
  // limit.
  hostile.config.num_challenges = 2 + (uint64_t{1} << 22);
  const uint64_t before = builder.num_virtual_targets();
  EXPECT_FATAL((void)snark::recursion::add_virtual_proof_with_pis(builder, hostile),
               "inner common data sizes proofs of " + std::to_string(hostile.proof_elements()) +
                   " elements, more than 2^22");
  EXPECT_EQ(builder.num_virtual_targets(), before);
}

TEST(RecursiveVerifierShapes, ProofTargetsFollowTheInnerCommonData) {
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  const lx_test::InnerCircuit inner = lx_test::build_inner_circuit(sizes.inner_config, sizes.inner_degree_bits);
  const snark::plonk::CommonCircuitData& common = inner.data->common;
  snark::plonk::CircuitBuilder builder(sizes.outer_config);
  const auto target = snark::recursion::add_virtual_proof_with_pis(builder, common);
  const uint64_t nc = common.config.num_challenges;
  const auto& o = target.proof.openings;
  EXPECT_EQ(o.quotient_polys.size(), nc * common.quotient_degree_factor);
  // The inner configuration is not zero-knowledge, so its proofs carry no such openings.
  EXPECT_TRUE(o.zk_openings.empty());
  EXPECT_EQ(target.public_inputs.size(), common.num_public_inputs);
  const auto& leaves = target.proof.opening_fri_proof.query_round_proofs.at(0).initial_trees_proof.evals_proofs;
  // The oracles come in commitment order: constants with sigmas, wires, permutation values, and
  // quotient chunks. The sizes at 0, 1 and 3 are compared below.
  ASSERT_EQ(leaves.size(), 4u);
  // One sigma polynomial for each routed wire follows the constants in the same leaf.
  EXPECT_EQ(leaves[0].first.size(), common.num_constants + common.config.num_routed_wires);
  EXPECT_EQ(leaves[1].first.size(), common.config.num_wires);
  EXPECT_EQ(leaves[3].first.size(), nc * common.quotient_degree_factor);

  // Without challenges no quotient oracle is committed: the caps the verifier checks then
  // outnumber the opened oracles, which stops instead of leaving an oracle unchecked.
  snark::plonk::CommonCircuitData no_challenges = common;
  no_challenges.config.num_challenges = 0;
  EXPECT_EQ(snark::recursion::num_leaves_per_oracle(no_challenges).size(), 3u);
  // Targets can still be made for this shape; the stop comes only when verification compares the
  // lists.
  const auto shaped = snark::recursion::add_virtual_proof_with_pis(builder, no_challenges);
  EXPECT_FATAL(snark::recursion::verify_proof(builder, shaped, {builder.add_virtual_cap(1), builder.add_virtual_hash()},
                                              no_challenges),
               std::string(snark::fri::kOracleCountMismatch) + ": 4 oracles, 4 caps, 3 leaves");

  snark::plonk::CommonCircuitData no_quotient = common;
  // Verification splits the quotient openings into groups of this factor, and a group size of zero
  // stops there, not while the targets are made.
  no_quotient.quotient_degree_factor = 0;
  const auto no_quotient_target = snark::recursion::add_virtual_proof_with_pis(builder, no_quotient);
  EXPECT_FATAL(snark::recursion::verify_proof(builder, no_quotient_target,
                                              {builder.add_virtual_cap(1), builder.add_virtual_hash()}, no_quotient),
               "chunk size must be non-zero");

  auto short_inputs = target;
  // The inner circuit has 4 public inputs and the target list now has 3, so the message shows the
  // given count on the left and the expected one on the right.
  short_inputs.public_inputs.pop_back();
  EXPECT_FATAL(snark::recursion::verify_proof(builder, short_inputs, {builder.add_virtual_cap(1), builder.add_virtual_hash()},
                                              common),
               "assertion `left == right` failed\n  left: 3\n right: 4");

  snark::plonk::CommonCircuitData tight = common;
  tight.config.zero_knowledge = true;
  // Zero-knowledge with only 2^4 = 16 rows leaves a chunk degree of zero. Here the stop comes
  // while the targets are being made, before any verification is built.
  tight.fri_params.degree_bits = 4;
  EXPECT_FATAL(snark::recursion::add_virtual_proof_with_pis(builder, tight), "assertion failed: chunk_deg > 0");
}

}  // namespace
