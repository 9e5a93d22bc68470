// The STARK verifier circuit on the toy AIR: the in-circuit transcript against the
// native checker's record; the verifier circuit proved and verified natively with and
// without lookups; every tampering of proof or verifier inputs leaves it unprovable; the
// witness setter's conflicts; the shapes of the proof targets; and the build's
// determinism.
#include "proof/snark/stark/recursive_verifier_circuit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "proof/platform/par.h"
#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/stark/prover.h"
#include "tests/proof/snark/stark/native_checker.h"
#include "tests/proof/snark/stark/stark_verifier_fixture.h"
#include "tests/proof/snark/stark/toy_air_circuit.h"
#include "tests/support/circuit_check.h"
#include "tests/support/fatal.h"
#include "tests/support/recursion_example.h"
#include "tests/support/satisfiability.h"

namespace {

using lx_test::StarkVerifierValues;
using lx_test::ToyAir;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Proves toy AIR instances natively, feeds the proofs to the STARK verifier built as a circuit,
// and compares or breaks the result. The fixture makes its proofs and the main circuit once and
// shares them, so tests that tamper work on copies. A case supplies the proof, zeta, digest and
// preprocessed evaluations as one set of values; `outcome` runs these through witness setting,
// generation and the satisfiability check and reports the first stage that refuses. The shape
// tests at the end need no proof and look only at targets, copy constraints and the built circuit
// data.
constexpr uint64_t kDegreeBits = 5;
const std::vector<F> kDigest = {F{11}, F{22}, F{33}, F{44}};

// Prover, native checker and circuit must all use this one config; the targets are sized from it.
stark::StarkConfig toy_config() { return lx_test::small_stark_config(1, 2, 2, 4, lx_test::kToyPreprocessedColumns); }

snark::plonk::CircuitConfig circuit_config() { return lx_test::ci_recursion_sizes().inner_config; }

struct ToyCase {
  ToyAir air;
  std::vector<F> digest;
  uint64_t degree_bits = kDegreeBits;
  // Stays in place for as long as a value set from `values` is in use, because that set points to
  // the proof in here.
  stark::prover::ProofAndZeta proven;
  // Keeps the challenges the native checker drew, the reference for the circuit's transcript.
  lx_test::StarkCheck check;

  // The preprocessed evaluations are computed from the counter column itself, not read from the
  // proof, so the circuit compares the proof's openings with something independent.
  StarkVerifierValues values() const {
    const std::vector<snark_field::PolynomialValues<F>> columns = {lx_test::toy_counter_column(size_t{1} << degree_bits)};
    // Stores the address of the proof, not a copy. The case must outlive the returned values, and
    // a test that alters a proof has to redirect this pointer.
    return StarkVerifierValues{&proven.proof_with_public_inputs, proven.zeta, digest,
                               stark::verifier::eval_columns_at_zeta_and_next(columns, proven.zeta, degree_bits),
                               degree_bits};
  }
};

// Yields only proofs that the native checker accepts. A refusal by the circuit therefore cannot be
// blamed on a bad proof; any failure on the way is fatal.
ToyCase make_case(bool lookups, bool digest, uint64_t seed = 7, uint64_t degree_bits = kDegreeBits) {
  // Aggregate initialization in member order; proof and check start empty and are filled below.
  ToyCase c{ToyAir{lookups}, digest ? kDigest : std::vector<F>{}, degree_bits, {}, {}};
  lx_test::StarkTrace trace = lx_test::toy_trace(degree_bits, seed);
  snark::util::TimingTree timing;
  auto proven = stark::prover::prove_and_get_zeta(c.air, toy_config(), std::move(trace.columns), trace.public_inputs,
                                                  std::nullopt, timing, c.digest);
  if (!proven.ok()) platform::fatal(proven.error().message());
  c.proven = std::move(proven).value();
  lx_test::StarkCheckInputs inputs;
  inputs.degree_bits = degree_bits;
  inputs.preprocessed_digest = c.digest;
  inputs.preprocessed_columns = {lx_test::toy_counter_column(size_t{1} << degree_bits)};
  c.check = lx_test::check_stark_proof(c.air, c.proven.proof_with_public_inputs, toy_config(), inputs);
  if (!c.check.status.ok()) platform::fatal(c.check.status.error().message());
  return c;
}

class StarkVerifierCircuitTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, as proving and building the circuit are the costly steps. The
  // tests share these objects and must leave them unchanged.
  static void SetUpTestSuite() {
    with_lookups_ = std::make_unique<ToyCase>(make_case(true, true));
    without_lookups_ = std::make_unique<ToyCase>(make_case(false, false));
    // Another seed with the same AIR and degree gives a proof that fits the same targets but holds
    // different values.
    other_ = std::make_unique<ToyCase>(make_case(true, true, 8));
    // The last argument goes with the digest: true here, false for the circuit built for the case
    // without one.
    circuit_ = std::make_unique<lx_test::StarkVerifierCircuit<ToyAir>>(
        lx_test::build_stark_verifier(circuit_config(), with_lookups_->air, toy_config(), kDegreeBits, true));
  }
  // Releases the shared objects when the suite ends instead of leaving them to static destruction.
  static void TearDownTestSuite() {
    circuit_.reset();
    other_.reset();
    without_lookups_.reset();
    with_lookups_.reset();
  }

  // "satisfied", or what stopped the witness: a setter error, a generation error or
  // stop, or the satisfiability checker's first violation.
  static std::string outcome(const lx_test::StarkVerifierCircuit<ToyAir>& circuit, const StarkVerifierValues& values) {
    // The setter reports conflicts as a status, which ends the run before any generator is
    // started.
    auto pw = circuit.witness(values);
    if (!pw.ok()) return "setter: " + pw.error().message();
    // Generation can also stop through a FatalError, for example on inverting zero. Catching it
    // turns the stop into text, so tampered inputs can be compared like any other outcome.
    try {
      auto generated = snark::iop::generate_partial_witness<lx_test::VerifierConfig>(
          pw.value(), circuit.data->prover_part, circuit.data->common, false);
      if (!generated.ok()) return "generation: " + generated.error().message();
      // Generating a full witness does not yet show that the constraints hold, so they are checked
      // on it explicitly, along with the public inputs expected for these values.
      const std::optional<lx_test::Violation> violation = lx_test::check_satisfiability(
          *circuit.data, std::move(generated).value().witness.full_witness(), lx_test::stark_verifier_public_inputs(values));
      return violation.has_value() ? "violation: " + violation->text() : "satisfied";
    } catch (const platform::FatalError& stop) {
      return std::string("stop: ") + stop.what();
    }
  }

  static std::unique_ptr<ToyCase> with_lookups_;
  static std::unique_ptr<ToyCase> without_lookups_;
  static std::unique_ptr<ToyCase> other_;
  static std::unique_ptr<lx_test::StarkVerifierCircuit<ToyAir>> circuit_;
};

// Static members that are not inline need these definitions outside the class.
std::unique_ptr<ToyCase> StarkVerifierCircuitTest::with_lookups_;
std::unique_ptr<ToyCase> StarkVerifierCircuitTest::without_lookups_;
std::unique_ptr<ToyCase> StarkVerifierCircuitTest::other_;
std::unique_ptr<lx_test::StarkVerifierCircuit<ToyAir>> StarkVerifierCircuitTest::circuit_;

// The circuit's lookup pairs, alphas, zeta and FRI challenges, on the witness of a real
// proof, equal those the native checker drew.
TEST_F(StarkVerifierCircuitTest, TheCircuitTranscriptEqualsTheNativeOne) {
  for (const ToyCase* c : {with_lookups_.get(), without_lookups_.get()}) {
    SCOPED_TRACE(c->air.use_lookups ? "lookups, digest" : "no lookups, no digest");
    const stark::StarkConfig config = toy_config();
    snark::plonk::CircuitBuilder builder(circuit_config());
    const stark::StarkProofWithPublicInputsTarget proof =
        stark::recursive_verifier::add_virtual_stark_proof_with_pis(builder, c->air, config, kDegreeBits, 0);
    // Without a digest this is an empty list, and the circuit's transcript absorbs nothing for it.
    const std::vector<Target> digest = builder.add_virtual_targets(c->digest.size());
    snark::iop::RecursiveChallenger challenger(builder);
    // Adds the transcript to the circuit only; no FRI or constraint check is built here. A
    // mismatch below therefore comes from the challenges alone.
    const stark::challenges::StarkProofChallengesTarget challenges = stark::challenges::get_challenges(
        proof, builder, c->air, challenger, std::nullopt, nullptr, kDegreeBits, false, config, digest);
    EXPECT_EQ(challenges.lookup_challenge_set.has_value(), c->air.use_lookups);

    snark::iop::PartialWitness pw;
    ASSERT_TRUE(stark::recursive_verifier::set_stark_proof_with_pis_target(pw, proof, c->proven.proof_with_public_inputs,
                                                                          F{kDegreeBits})
                    .ok());
    ASSERT_TRUE(pw.set_target_arr(digest, c->digest).ok());
    // Takes over the builder, so every target has to be created before this call. The targets
    // remain usable as keys into the resulting witness.
    const lx_test::CheckedCircuit<> run = lx_test::check_circuit(std::move(builder), pw);
    ASSERT_TRUE(run.satisfied()) << run.outcome();

    const lx_test::StarkTranscriptRecord& record = c->check.record;
    std::vector<F> betas, gammas, alphas;
    if (challenges.lookup_challenge_set.has_value()) {
      // The circuit keeps beta and gamma in pairs while the record has two separate lists, so the
      // pairs are taken apart for the comparison.
      for (const auto& pair : challenges.lookup_challenge_set->challenges) {
        betas.push_back(run.value(pair.beta));
        gammas.push_back(run.value(pair.gamma));
      }
    }
    for (const Target a : challenges.alphas) alphas.push_back(run.value(a));
    EXPECT_EQ(betas, record.lookup_betas);
    EXPECT_EQ(gammas, record.lookup_gammas);
    EXPECT_EQ(alphas, record.alphas);
    // Compared with the prover's zeta, which ties the circuit to the prover as well as to the
    // checker.
    EXPECT_EQ(run.witness->get_extension_target(challenges.zeta), c->proven.zeta);
    const snark::fri::FriChallenges& fri = record.fri_challenges;
    EXPECT_EQ(run.witness->get_extension_target(challenges.fri_challenges.combine_alpha), fri.fri_alpha);
    // The lengths are asserted first because the loop indexes both lists.
    ASSERT_EQ(challenges.fri_challenges.fold_betas.size(), fri.fri_betas.size());
    for (size_t i = 0; i < fri.fri_betas.size(); ++i) {
      EXPECT_EQ(run.witness->get_extension_target(challenges.fri_challenges.fold_betas[i]), fri.fri_betas[i]);
    }
    EXPECT_EQ(run.value(challenges.fri_challenges.pow_response), fri.fri_pow_response);
    // The extended domain has 2^(5+1) = 64 points.
    const uint64_t lde_size = uint64_t{1} << (kDegreeBits + config.fri_config.rate_bits);
    ASSERT_EQ(challenges.fri_challenges.query_indices.size(), fri.fri_query_indices.size());
    for (size_t i = 0; i < fri.fri_query_indices.size(); ++i) {
      // The circuit's target holds the challenge before it is reduced to the domain, the record
      // the reduced index. Both are therefore compared modulo 64.
      EXPECT_EQ(run.value(challenges.fri_challenges.query_indices[i]).to_canonical_u64() % lde_size,
                fri.fri_query_indices[i]);
    }
  }
  // Without lookups the toy's 22 dummy values come from one draw.
  EXPECT_EQ(without_lookups_->check.record.dummy_challenges.size(), 1u);
  // Nine auxiliary columns raise the count to 2·(11 + 9) = 40, more than one draw's share of 24,
  // so two draws are needed.
  EXPECT_EQ(with_lookups_->check.record.dummy_challenges.size(), 2u);
  EXPECT_NE(with_lookups_->proven.zeta, without_lookups_->proven.zeta);
}

// With lookups and a digest, and without either: the verifier circuit is proved and the
// proof verifies natively against the STARK public inputs, the digest, the verifier's own
// preprocessed evaluations and zeta.
TEST_F(StarkVerifierCircuitTest, TheVerifierCircuitProvesAndVerifies) {
  // A circuit is fixed to its AIR and digest setting, so the case without either needs its own.
  const lx_test::StarkVerifierCircuit<ToyAir> bare =
      lx_test::build_stark_verifier(circuit_config(), without_lookups_->air, toy_config(), kDegreeBits, false);
  using Pair = std::pair<const lx_test::StarkVerifierCircuit<ToyAir>*, const ToyCase*>;
  for (const auto& [circuit, c] : {Pair{circuit_.get(), with_lookups_.get()}, Pair{&bare, without_lookups_.get()}}) {
    SCOPED_TRACE(c->air.use_lookups ? "lookups, digest" : "no lookups, no digest");
    const StarkVerifierValues values = c->values();
    auto pw = circuit->witness(values);
    ASSERT_TRUE(pw.ok()) << pw.error().message();
    snark::util::TimingTree timing;
    auto proof = snark::plonk::prove_maybe_warmup<lx_test::VerifierConfig>(circuit->data->prover_part,
                                                                            circuit->data->common, pw.value(), timing);
    ASSERT_TRUE(proof.ok()) << proof.error().message();
    // Verification alone accepts whatever public inputs the proof carries. This comparison ties
    // them to the STARK statement that was meant.
    EXPECT_EQ(proof.value().public_inputs, lx_test::stark_verifier_public_inputs(values));
    const platform::Status verified =
        snark::plonk::verify<lx_test::VerifierConfig>(proof.value(), circuit->data->verifier_part, circuit->data->common);
    EXPECT_TRUE(verified.ok()) << verified.error().message();
  }
}

TEST_F(StarkVerifierCircuitTest, EveryTamperingLeavesTheCircuitUnsatisfied) {
  // The untouched values must pass first; otherwise a circuit that refuses everything would
  // satisfy all the cases below.
  ASSERT_EQ(outcome(*circuit_, with_lookups_->values()), "satisfied");
  struct Case {
    const char* name;
    // Receives both the proof and the value set, so one table covers changes to either.
    // std::function accepts the generic lambdas and fixes their parameter types.
    std::function<void(stark::StarkProofWithPublicInputs&, StarkVerifierValues&)> change;
  };
  const std::vector<Case> table = {
      {"an opening of a constrained column",
       [](auto& p, auto&) { p.proof.openings.local_values[lx_test::toy::kCube] += FE::ONE; }},
      {"an auxiliary opening", [](auto& p, auto&) { (*p.proof.openings.auxiliary_next_values)[2] += FE::ONE; }},
      {"a quotient opening", [](auto& p, auto&) { (*p.proof.openings.quotient_values)[1] += FE::ONE; }},
      {"the unconstrained column's opening",
       [](auto& p, auto&) { p.proof.openings.local_values[lx_test::toy::kFree] += FE::ONE; }},
      {"degree bits one more", [](auto&, auto& v) { v.degree_bits = kDegreeBits + 1; }},
      {"degree bits zero", [](auto&, auto& v) { v.degree_bits = 0; }},
      {"a preprocessed evaluation", [](auto&, auto& v) { v.preprocessed.at_next[0] += FE::ONE; }},
      {"a FRI leaf",
       [](auto& p, auto&) { p.proof.opening_proof.query_round_proofs[1].initial_trees_proof.evals_proofs[0].first[3] += F::ONE; }},
      {"a public input", [](auto& p, auto&) { p.public_inputs[1] += F::ONE; }},
      {"the digest", [](auto&, auto& v) { v.digest[2] += F::ONE; }},
      {"zeta", [](auto&, auto& v) { v.zeta += FE::ONE; }},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // A copy, because the original belongs to the fixture and is used by other tests.
    stark::StarkProofWithPublicInputs proof = with_lookups_->proven.proof_with_public_inputs;
    StarkVerifierValues values = with_lookups_->values();
    // Without this the values would still point to the fixture's proof, and changes to the copy
    // would never reach the circuit.
    values.proof = &proof;
    c.change(proof, values);
    const std::string result = outcome(*circuit_, values);
    // The text is not fixed, since different changes can be caught at different stages. Only the
    // zero degree below has a known message.
    EXPECT_NE(result, "satisfied");
    if (std::string(c.name) == "degree bits zero") {
      // With degree bits of zero, witness generation stops on an inversion before the constraints
      // are looked at.
      EXPECT_EQ(result, "stop: Tried to invert zero");
    }
  }
}

// With a minimum degree the FRI check takes the degree from its target: a proof of the
// allocated size is accepted, and refused when its degree bits claim the minimum.
TEST_F(StarkVerifierCircuitTest, AMinimumDegreeStillBindsTheDegreeBits) {
  // The final 4 is the minimum for degree bits; the targets are still allocated for 5.
  const lx_test::StarkVerifierCircuit<ToyAir> ranged =
      lx_test::build_stark_verifier(circuit_config(), with_lookups_->air, toy_config(), kDegreeBits, true, 4);
  EXPECT_EQ(outcome(ranged, with_lookups_->values()), "satisfied");
  StarkVerifierValues wrong = with_lookups_->values();
  // 4 lies inside the permitted range, so a range check would let it pass. The refusal has to come
  // from the proof, which was made for 32 rows.
  wrong.degree_bits = 4;
  EXPECT_NE(outcome(ranged, wrong), "satisfied");
}

TEST_F(StarkVerifierCircuitTest, SettingAProofTwiceAndAnotherProofIntoAUsedWitness) {
  const stark::StarkProofWithPublicInputsTarget& target = circuit_->targets.proof;
  snark::iop::PartialWitness pw;
  const auto& proof = with_lookups_->proven.proof_with_public_inputs;
  ASSERT_TRUE(stark::recursive_verifier::set_stark_proof_with_pis_target(pw, target, proof, F{kDegreeBits}).ok());
  const size_t set = pw.size();
  ASSERT_TRUE(stark::recursive_verifier::set_stark_proof_with_pis_target(pw, target, proof, F{kDegreeBits}).ok());
  // Setting equal values again succeeds and adds no entries, so the size stays as it was.
  EXPECT_EQ(pw.size(), set);

  const auto& other = other_->proven.proof_with_public_inputs;
  // The expected message names public input 0 as the first conflict, so the two proofs must differ
  // there.
  ASSERT_NE(other.public_inputs[0], proof.public_inputs[0]);
  const platform::Status conflict =
      stark::recursive_verifier::set_stark_proof_with_pis_target(pw, target, other, F{kDegreeBits});
  ASSERT_FALSE(conflict.ok());
  EXPECT_EQ(conflict.error().message(), "Target " + snark::iop::to_string(target.public_inputs[0]) +
                                            " was set twice with different values: " +
                                            snark_field::goldilocks_field::to_string(proof.public_inputs[0]) + " != " +
                                            snark_field::goldilocks_field::to_string(other.public_inputs[0]));
  // Targets shaped for another AIR: the lists do not pair up.
  const stark::StarkProofWithPublicInputs& bare = without_lookups_->proven.proof_with_public_inputs;
  // An empty witness, so that the stop below comes from the list lengths and not from a value set
  // earlier.
  snark::iop::PartialWitness fresh;
  // 26 targets are 11 trace, 9 auxiliary and 6 quotient openings; the proof without lookups has
  // only 11 + 6 = 17 values.
  EXPECT_FATAL((void)stark::recursive_verifier::set_stark_proof_with_pis_target(fresh, target, bare, F{kDegreeBits}),
               "one list ended before the other: 26 targets, 17 values");
}

// The degree is read back from the allocated targets and the config alone; no witness is involved.
// Two rates and two degrees show that neither is confused with the other under a fixed cap height.
TEST(StarkVerifierShapes, RecoveredDegreeBitsAtCapFive) {
  for (const uint64_t rate_bits : {1u, 2u}) {
    for (const uint64_t degree_bits : {5u, 13u}) {
      const stark::StarkConfig config = lx_test::small_stark_config(rate_bits, 5, 0, 3, {});
      snark::plonk::CircuitBuilder builder(circuit_config());
      const auto target = stark::recursive_verifier::add_virtual_stark_proof_with_pis(builder, ToyAir{}, config, degree_bits, 0);
      EXPECT_EQ(target.proof.recover_degree_bits(config), degree_bits) << rate_bits << " " << degree_bits;
    }
  }
  // A default-constructed target has empty lists, so the first lookup in them stops.
  stark::StarkProofTarget empty;
  EXPECT_FATAL((void)empty.recover_degree_bits(toy_config()), "index out of bounds: the len is 0 but the index is 0");
}

// The virtual targets in step order: auxiliary cap, quotient cap, trace cap, local, next,
// auxiliary, auxiliary next and quotient values, the FRI proof, degree bits, public
// inputs; without lookups no auxiliary targets and two oracles in every query round.
TEST(StarkVerifierShapes, TargetsAreAllocatedInStepOrder) {
  const stark::StarkConfig config = toy_config();
  // Four elements per digest and 2^cap_height digests per cap: 16 targets for a cap height of 2.
  const uint64_t digest_targets = 4 * (uint64_t{1} << config.fri_config.cap_height);
  // An extension target takes two base targets, hence the factor 2: 22 for a row of trace
  // openings, 18 for the auxiliary ones and 12 for the quotient.
  const uint64_t columns = 2 * ToyAir::COLUMNS, aux = 2 * 9, quotient = 2 * 6;
  snark::plonk::CircuitBuilder builder(circuit_config());
  // All offsets are relative to this count, so targets the builder may already hold do not matter.
  const uint64_t start = builder.num_virtual_targets();
  const auto t = stark::recursive_verifier::add_virtual_stark_proof_with_pis(builder, ToyAir{}, config, kDegreeBits, 0);
  const stark::StarkProofTarget& p = t.proof;
  auto index = [](const Target target) { return target.virtual_index(); };
  EXPECT_EQ(index(p.auxiliary_cap->digests[0].elements[0]), start);
  EXPECT_EQ(index(p.quotient_cap->digests[0].elements[0]), start + digest_targets);
  EXPECT_EQ(index(p.trace_cap.digests[0].elements[0]), start + 2 * digest_targets);
  // The three caps come first, 3·16 = 48 targets. The following groups then begin at 48, 70, 92,
  // 110 and 128, and the FRI proof at 140.
  EXPECT_EQ(index(p.openings.local_values[0][0]), start + 3 * digest_targets);
  EXPECT_EQ(index(p.openings.next_values[0][0]), start + 3 * digest_targets + columns);
  EXPECT_EQ(index((*p.openings.auxiliary_values)[0][0]), start + 3 * digest_targets + 2 * columns);
  EXPECT_EQ(index((*p.openings.auxiliary_next_values)[0][0]), start + 3 * digest_targets + 2 * columns + aux);
  const uint64_t quotient_start = start + 3 * digest_targets + 2 * columns + 2 * aux;
  EXPECT_EQ(index((*p.openings.quotient_values)[0][0]), quotient_start);
  EXPECT_EQ(index(p.opening_proof.commit_phase_merkle_caps[0].digests[0].elements[0]), quotient_start + quotient);
  EXPECT_EQ(index(p.degree_bits) + 1, index(t.public_inputs[0]));
  // The public inputs end the allocation; a target added after them would break this equality.
  EXPECT_EQ(index(t.public_inputs.back()) + 1, builder.num_virtual_targets());
  EXPECT_EQ(p.opening_proof.query_round_proofs[0].initial_trees_proof.evals_proofs.size(), 3u);

  snark::plonk::CircuitBuilder bare_builder(circuit_config());
  const auto bare = stark::recursive_verifier::add_virtual_stark_proof_with_pis(bare_builder, ToyAir{false}, config,
                                                                                kDegreeBits, 0);
  EXPECT_FALSE(bare.proof.auxiliary_cap.has_value());
  EXPECT_FALSE(bare.proof.openings.auxiliary_values.has_value());
  EXPECT_FALSE(bare.proof.openings.auxiliary_next_values.has_value());
  EXPECT_EQ(bare.proof.opening_proof.query_round_proofs[0].initial_trees_proof.evals_proofs.size(), 2u);
  // The first batch is opened at zeta and has the 11 trace columns and 6 quotient chunks, with no
  // auxiliary values between them.
  EXPECT_EQ(bare.proof.openings.to_fri_openings().batches[0].values.size(), ToyAir::COLUMNS + 6);
}

// Preprocessed columns [11, 45, 67, 95, 1193] of a 1336-column opening set: the fifth
// entries are connected to column 1193's local and next values; lists of another length
// stop before anything is connected.
TEST(StarkVerifierShapes, PreprocessedEvaluationsAreTiedToTheirColumns) {
  const std::vector<uint64_t> columns = {11, 45, 67, 95, 1193};
  snark::plonk::CircuitBuilder builder(circuit_config());
  stark::StarkOpeningSetTarget openings;
  openings.local_values = builder.add_virtual_extension_targets(1336);
  openings.next_values = builder.add_virtual_extension_targets(1336);
  stark::PreprocessedDataTarget data{std::nullopt, builder.add_virtual_extension_targets(5),
                                     builder.add_virtual_extension_targets(5)};
  stark::recursive_verifier::connect_preprocessed_evals_to_stark_openings(builder, columns, data, openings);
  const auto& copies = builder.state().copy_constraints;
  // Five columns at two points with two limbs each: 5·2·2 = 20 copy constraints.
  ASSERT_EQ(copies.size(), 20u);
  // Each column takes four constraints, the two limbs at zeta and then the two at g·zeta. The
  // fifth column therefore owns 16 to 19.
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(copies[16 + k].pair, std::make_pair(data.evals_at_zeta[4][k], openings.local_values[1193][k]));
    EXPECT_EQ(copies[18 + k].pair, std::make_pair(data.evals_at_g_zeta[4][k], openings.next_values[1193][k]));
  }
  // Only the second list is shortened here, so the first length check still passes and the second
  // one is what stops.
  data.evals_at_g_zeta.pop_back();
  EXPECT_FATAL(stark::recursive_verifier::connect_preprocessed_evals_to_stark_openings(builder, columns, data, openings),
               std::string("assertion `left == right` failed: ") + stark::recursive_verifier::kEvalsAtGZetaLength +
                   "\n  left: 4\n right: 5");
  // Now both lists have four entries, and the message names the one at zeta: that length is
  // checked first.
  data.evals_at_zeta.pop_back();
  EXPECT_FATAL(stark::recursive_verifier::connect_preprocessed_evals_to_stark_openings(builder, columns, data, openings),
               std::string("assertion `left == right` failed: ") + stark::recursive_verifier::kEvalsAtZetaLength +
                   "\n  left: 4\n right: 5");
  // Valid columns are 0 to 1335, so 1336 is the first index past the end.
  const std::vector<uint64_t> beyond = {1336};
  // One entry in each list matches the single column, so the length checks pass and the column
  // index is reached.
  stark::PreprocessedDataTarget one{std::nullopt, {data.evals_at_zeta[0]}, {data.evals_at_g_zeta[0]}};
  EXPECT_FATAL(stark::recursive_verifier::connect_preprocessed_evals_to_stark_openings(builder, beyond, one, openings),
               "index out of bounds: the len is 1336 but the index is 1336");
}

TEST(StarkVerifierShapes, LookupDataUnlikeTheAirStops) {
  snark::plonk::CircuitBuilder builder(circuit_config());
  const auto target = stark::recursive_verifier::add_virtual_stark_proof_with_pis(builder, ToyAir{true}, toy_config(),
                                                                                  kDegreeBits, 0);
  // The targets carry auxiliary data but the AIR has no lookups.
  EXPECT_FATAL((void)stark::recursive_verifier::verify_stark_proof_circuit(builder, ToyAir{false}, target, toy_config(),
                                                                           std::nullopt, nullptr),
               stark::recursive_verifier::kLookupsDataMismatch);
  // A separate builder, since the first one was left partway through building a verifier.
  snark::plonk::CircuitBuilder other(circuit_config());
  const auto bare = stark::recursive_verifier::add_virtual_stark_proof_with_pis(other, ToyAir{false}, toy_config(),
                                                                                kDegreeBits, 0);
  // The reverse case: the AIR has lookups, but no auxiliary targets exist, so no lookup challenges
  // are drawn, and the stop carries a different message.
  EXPECT_FATAL((void)stark::recursive_verifier::verify_stark_proof_circuit(other, ToyAir{true}, bare, toy_config(),
                                                                           std::nullopt, nullptr),
               stark::challenges::kMissingChallengeSet);
}

// Built twice, and under one thread, the toy verifier circuit has one committed digest.
TEST(StarkVerifierShapes, TheBuildIsDeterministic) {
  auto build = [] {
    return lx_test::build_stark_verifier(circuit_config(), ToyAir{}, toy_config(), kDegreeBits, true);
  };
  const auto first = build();
  const auto second = build();
  EXPECT_EQ(first.data->verifier_part, second.data->verifier_part);
  // In force until the test ends, so it affects only the third build; the first two ran with the
  // normal thread count.
  platform::par::ThreadLimit one(1);
  const auto third = build();
  EXPECT_EQ(first.data->verifier_part, third.data->verifier_part);
  // Equal verifier data already covers the digest; comparing the common data shows that the
  // circuit's description does not depend on threads either.
  EXPECT_EQ(first.data->common, third.data->common);
}

}  // namespace
