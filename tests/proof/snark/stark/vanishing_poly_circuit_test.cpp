// The in-circuit vanishing polynomial and the dummy openings against the native ones:
// the toy AIR's whole constraint system (with and without lookups) at a random point on
// random openings, for a trace of 2^13 rows in a circuit that accepts up to 2^19; the
// selectors of that domain; and the dummy openings drawn from equal transcripts.
#include "proof/snark/stark/vanishing_poly_circuit.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/stark/dummy_openings.h"
#include "proof/snark/stark/get_challenges_circuit.h"
#include "proof/snark/stark/vanishing_poly.h"
#include "tests/proof/snark/stark/circuit_harness.h"
#include "tests/proof/snark/stark/toy_air_circuit.h"
#include "tests/support/fatal.h"

namespace {

using lx_test::CircuitHarness;
using lx_test::RandomValues;
using lx_test::ToyAir;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The maximum is fixed when the circuit is built, while the actual degree enters as the value of a
// target. Keeping the two apart (13 against 19) exercises a trace smaller than the circuit allows.
constexpr uint64_t kMaxDegreeBits = 19;
constexpr uint64_t kDegreeBits = 13;

// Reads values from the witness of a finished run, in the order of the targets. The targets must
// come from the harness that produced the run.
std::vector<FE> read_all(const lx_test::CheckedCircuit<>& run, std::span<const ExtensionTarget> targets) {
  std::vector<FE> out;
  for (const ExtensionTarget& t : targets) out.push_back(run.witness->get_extension_target(t));
  return out;
}

// The random openings need not come from a valid trace. Both forms are plain functions of their
// inputs, so they must agree on arbitrary values, and one wrong term would show up as a different
// result.
TEST(VanishingPolyCircuit, ToyConstraintSystemEqualsTheNativeEvaluation) {
  for (const bool lookups : {true, false}) {
    SCOPED_TRACE(lookups ? "with lookups" : "without lookups");
    const ToyAir air{lookups};
    const stark::StarkConfig config = lx_test::small_stark_config(1, 2, 0, 4, lx_test::kToyPreprocessedColumns);
    // Zero without lookups. In that pass the auxiliary openings and both sets of betas also stay
    // unset, so the absence of lookups is signalled the same way to the native form and to the
    // circuit.
    const size_t num_aux = lookups ? stark::air::num_lookup_helper_columns(air, config) : 0;
    RandomValues random(lookups ? 1 : 2);
    stark::StarkOpeningSet openings;
    openings.local_values = random.exts(ToyAir::COLUMNS);
    openings.next_values = random.exts(ToyAir::COLUMNS);
    if (lookups) {
      openings.auxiliary_values = random.exts(num_aux);
      openings.auxiliary_next_values = random.exts(num_aux + 3);  // the dummy openings carry extra values
    }
    const std::vector<F> pis = random.bases(2), alphas = random.bases(3), betas = random.bases(3);
    const FE zeta = random.ext();
    const std::vector<stark::lookup::Lookup> air_lookups = air.lookups();
    std::optional<std::span<const F>> native_betas;
    if (lookups) native_betas = std::span<const F>(betas);
    const std::vector<FE> expected = stark::vanishing_poly::compute_eval_vanishing_poly(
        air, openings, {}, native_betas, air_lookups, pis, alphas, zeta, kDegreeBits, num_aux);

    CircuitHarness h;
    stark::StarkOpeningSetTarget targets;
    targets.local_values = h.exts(openings.local_values);
    targets.next_values = h.exts(openings.next_values);
    if (lookups) {
      targets.auxiliary_values = h.exts(*openings.auxiliary_values);
      targets.auxiliary_next_values = h.exts(*openings.auxiliary_next_values);
    }
    // Kept in a named vector because circuit_betas only views it, and the view has to stay valid
    // until the circuit is built.
    const std::vector<Target> beta_targets = h.bases(betas);
    std::optional<std::span<const Target>> circuit_betas;
    if (lookups) circuit_betas = std::span<const Target>(beta_targets);
    // The degree is passed as a target holding 13 and the maximum as a plain number, so the shape
    // of the circuit can depend on 19 but not on 13.
    const std::vector<ExtensionTarget> vanishing = stark::vanishing_poly::compute_eval_vanishing_poly_circuit(
        h.builder, air, targets, std::nullopt, circuit_betas, h.bases(pis), h.bases(alphas), h.ext(zeta), kMaxDegreeBits,
        h.base(F{kDegreeBits}), num_aux);
    const lx_test::CheckedCircuit<> run = h.run();
    // Stops the test here on failure, since the values read next mean something only if the
    // constraints hold.
    ASSERT_TRUE(run.satisfied()) << run.outcome();
    EXPECT_EQ(read_all(run, vanishing), expected);
  }
}

// With a cross-table record after the lookup helpers (its helper and Z in auxiliary
// columns 9 and 10), the circuit adds the same checks after the lookups as the native
// evaluation; and the dummy openings hand the record those positions.
TEST(VanishingPolyCircuit, CrossTableChecksFollowTheLookupsInBothForms) {
  // The openings are laid out as nine lookup columns (0 to 8), then the helper (9) and Z (10) of
  // one cross-table record, hence the num_lookup + 2 auxiliary values below. The same offset has
  // to reach ctl_check_vars, the dummy variant and both evaluations, or they would read different
  // columns.
  const ToyAir air;
  const size_t num_lookup = 9;
  RandomValues random(21);
  stark::StarkOpeningSet openings;
  openings.local_values = random.exts(ToyAir::COLUMNS);
  openings.next_values = random.exts(ToyAir::COLUMNS);
  openings.auxiliary_values = random.exts(num_lookup + 2);
  openings.auxiliary_next_values = random.exts(num_lookup + 2);
  const std::vector<F> pis = random.bases(2), alphas = random.bases(3), betas = random.bases(3);
  const stark::lookup::GrandProductChallenge<F> pair{random.base(), random.base()};
  const FE zeta = random.ext();
  // One group of two columns, kLooked and kFibA, admitted by the kFilter column. The circuit
  // record further down reuses these groups and filters as they are; only its challenge pair is
  // turned into targets.
  const std::vector<std::vector<stark::lookup::Column>> groups = {
      {stark::lookup::Column::single(lx_test::toy::kLooked), stark::lookup::Column::single(lx_test::toy::kFibA)}};
  const std::vector<stark::lookup::Filter> filters = {stark::lookup::Filter::from_column(
      stark::lookup::Column::single(lx_test::toy::kFilter))};
  stark::cross_table_lookup::CtlData data;
  data.zs_columns.push_back({1, pair, groups, filters});
  const std::vector<stark::cross_table_lookup::CtlCheckVars<FE>> native_vars =
      stark::cross_table_lookup::ctl_check_vars<FE>(data, *openings.auxiliary_values, *openings.auxiliary_next_values,
                                                    num_lookup);
  const std::vector<stark::lookup::Lookup> lookups = air.lookups();
  const std::vector<FE> expected = stark::vanishing_poly::compute_eval_vanishing_poly(
      air, openings, native_vars, std::span<const F>(betas), lookups, pis, alphas, zeta, kDegreeBits, num_lookup);
  // Guards the final comparison: if the record changed nothing, the two forms could agree while
  // both left the cross-table checks out.
  EXPECT_NE(expected, stark::vanishing_poly::compute_eval_vanishing_poly(air, openings, {}, std::span<const F>(betas),
                                                                         lookups, pis, alphas, zeta, kDegreeBits,
                                                                         num_lookup));

  CircuitHarness h;
  stark::StarkOpeningSetTarget targets;
  targets.local_values = h.exts(openings.local_values);
  targets.next_values = h.exts(openings.next_values);
  targets.auxiliary_values = h.exts(*openings.auxiliary_values);
  targets.auxiliary_next_values = h.exts(*openings.auxiliary_next_values);
  stark::cross_table_lookup::CtlDataTarget data_target;
  data_target.zs_columns.push_back({1, {h.base(pair.beta), h.base(pair.gamma)}, groups, filters});
  const std::vector<stark::cross_table_lookup::CtlCheckVarsTarget> vars =
      stark::challenges::dummy_ctl_check_vars(data_target, targets, num_lookup);
  ASSERT_EQ(vars.size(), 1u);
  // These compare targets, not values: the record must point at the very openings that were passed
  // in, with the helper at index 9 and Z at index 10. Z is also taken from the next-row openings,
  // the helper only from the local ones.
  EXPECT_EQ(vars[0].helper_columns, std::vector<ExtensionTarget>{(*targets.auxiliary_values)[num_lookup]});
  EXPECT_EQ(vars[0].local_z, (*targets.auxiliary_values)[num_lookup + 1]);
  EXPECT_EQ(vars[0].next_z, (*targets.auxiliary_next_values)[num_lookup + 1]);
  const std::vector<Target> beta_targets = h.bases(betas);
  const std::vector<ExtensionTarget> vanishing = stark::vanishing_poly::compute_eval_vanishing_poly_circuit(
      h.builder, air, targets, std::span<const stark::cross_table_lookup::CtlCheckVarsTarget>(vars),
      std::span<const Target>(beta_targets), h.bases(pis), h.bases(alphas), h.ext(zeta), kMaxDegreeBits,
      h.base(F{kDegreeBits}), num_lookup);
  const lx_test::CheckedCircuit<> run = h.run();
  ASSERT_TRUE(run.satisfied()) << run.outcome();
  EXPECT_EQ(read_all(run, vanishing), expected);
}

// L_0, L_last and the last-row factor of the 2^13-row domain, from 20-bit and 32-bit
// exponents, equal the native selectors; a degree above the maximum cannot be decomposed.
TEST(VanishingPolyCircuit, SelectorsOfADomainSizedByATarget) {
  RandomValues random(3);
  const FE zeta = random.ext();
  CircuitHarness h;
  // No alphas are given because no constraint is added; the consumer is built only for the
  // selectors it derives from zeta and the degree.
  const stark::constraint_consumer::RecursiveConstraintConsumer consumer =
      stark::vanishing_poly::point_consumer(h.builder, {}, h.ext(zeta), kMaxDegreeBits, h.base(F{kDegreeBits}));
  const stark::vanishing_poly::DegreeTargets degree =
      stark::vanishing_poly::degree_targets(h.builder, h.base(F{kDegreeBits}), kMaxDegreeBits, h.ext(zeta));
  // The row count 2^d is split into bits, and 2^19 itself needs 20 of them (positions 0 to 19).
  // For d = 13 the value is 8192, with only bit 13 set.
  EXPECT_EQ(degree.degree_bits_le.size(), kMaxDegreeBits + 1);
  const lx_test::CheckedCircuit<> run = h.run();
  ASSERT_TRUE(run.satisfied()) << run.outcome();
  const auto [l_0, l_last] = stark::constraint_consumer::eval_l_0_and_l_last(kDegreeBits, zeta);
  const F g = snark_field::types::primitive_root_of_unity<F>(kDegreeBits);
  EXPECT_EQ(run.witness->get_extension_target(consumer.lagrange_basis_first()), l_0);
  EXPECT_EQ(run.witness->get_extension_target(consumer.lagrange_basis_last()), l_last);
  // The last row sits at g^(n-1), which is g^-1 because g^n = 1. This factor therefore vanishes
  // exactly there, which frees transition constraints from the row that has no successor.
  EXPECT_EQ(run.witness->get_extension_target(consumer.z_last()), zeta - g.inverse());
  EXPECT_EQ(run.value(degree.degree), F{uint64_t{1} << kDegreeBits});
  // Z_H(zeta) = zeta^8192 - 1, reached natively by 13 squarings.
  EXPECT_EQ(run.witness->get_extension_target(degree.z_h), snark_field::types::exp_power_of_2(zeta, kDegreeBits) - FE::ONE);

  // Degree 20 would mean 2^20 rows, a number with 21 bits, while the decomposition has room for
  // 20. Building this circuit still succeeds; the conflict appears only when it is run with that
  // value, so the check is on the outcome of the run.
  CircuitHarness too_big;
  (void)stark::vanishing_poly::degree_targets(too_big.builder, too_big.base(F{kMaxDegreeBits + 1}), kMaxDegreeBits,
                                              too_big.ext(zeta));
  EXPECT_FALSE(too_big.run().satisfied());
}

// The dummy openings drawn in circuit after the same observations equal the native ones,
// value for value, and leave the transcripts equal (the next draw agrees): 112 draws for
// 1336 columns without auxiliary values, one draw of 14 values for a total below 25, two
// for the toy AIR's 40.
TEST(VanishingPolyCircuit, DummyOpeningsEqualTheNativeDraws) {
  struct Case {
    size_t columns, aux, draws;
  };
  // The counts fit 24 values per draw, over local and next openings together. For 1336 columns,
  // 2·1336 = 2672 values need 111.3 draws, rounded up to 112; 2·(5 + 2) = 14 need one; 2·(11 + 9)
  // = 40 need two.
  for (const Case c : {Case{1336, 0, 112}, Case{5, 2, 1}, Case{11, 9, 2}}) {
    SCOPED_TRACE(c.columns);
    const std::vector<F> seed = {F{1}, F{2}, F{3}};
    snark::iop::Challenger<snark::hash::PoseidonHash> native;
    native.observe_elements(seed);
    const stark::StarkOpeningSet expected = stark::prover::get_dummy_polys(native, c.columns, c.aux);
    // One more draw after the openings exposes a transcript that consumed a different number of
    // challenges, even if all opening values agreed.
    const FE after = native.get_extension_challenge();
    EXPECT_EQ(stark::prover::dummy_opening_sizes(c.columns, c.aux).num_challenges, c.draws);

    CircuitHarness h;
    snark::iop::RecursiveChallenger challenger(h.builder);
    // Same elements in the same order as the native challenger; otherwise every later draw would
    // differ.
    challenger.observe_elements(h.bases(seed));
    const stark::StarkOpeningSetTarget dummy =
        stark::challenges::get_dummy_polys_circuit(h.builder, challenger, c.columns, c.aux);
    // Has to be drawn after the dummy openings and before the run, because it adds to the circuit
    // and continues the same transcript.
    const ExtensionTarget after_target = challenger.get_extension_challenge(h.builder);
    EXPECT_FALSE(dummy.quotient_values.has_value());
    EXPECT_FALSE(dummy.ctl_zs_first.has_value());
    // With aux = 0 the optional must be empty, not an empty vector. The assertion also protects
    // the dereferences below, which run only when aux > 0.
    ASSERT_EQ(dummy.auxiliary_values.has_value(), c.aux > 0);
    const lx_test::CheckedCircuit<> run = h.run();
    ASSERT_TRUE(run.satisfied()) << run.outcome();
    EXPECT_EQ(read_all(run, dummy.local_values), expected.local_values);
    EXPECT_EQ(read_all(run, dummy.next_values), expected.next_values);
    if (c.aux > 0) {
      EXPECT_EQ(read_all(run, *dummy.auxiliary_values), *expected.auxiliary_values);
      EXPECT_EQ(read_all(run, *dummy.auxiliary_next_values), *expected.auxiliary_next_values);
    }
    EXPECT_EQ(run.witness->get_extension_target(after_target), after);
  }
}

// The stops happen while the circuit is being built, so the targets never receive values and the
// harness is never run. The cases depend on their order, because openings is extended between
// them.
TEST(VanishingPolyCircuit, Stops) {
  const ToyAir air;
  CircuitHarness h;
  stark::StarkOpeningSetTarget openings;
  openings.local_values = h.builder.add_virtual_extension_targets(ToyAir::COLUMNS);
  openings.next_values = openings.local_values;
  const std::vector<Target> pis = h.builder.add_virtual_targets(2);
  const ExtensionTarget zeta = h.builder.add_virtual_extension_target();
  const std::vector<Target> betas = h.builder.add_virtual_targets(3);
  // Captures openings by reference, so each call sees its current state. Every call asks for 9
  // auxiliary columns.
  auto evaluate = [&](std::optional<std::span<const Target>> challenges, std::span<const Target> inputs) {
    (void)stark::vanishing_poly::compute_eval_vanishing_poly_circuit(h.builder, air, openings, std::nullopt, challenges,
                                                                     inputs, {}, zeta, 8, pis[0], 9);
  };
  // Betas are given, but the openings have no auxiliary values yet.
  EXPECT_FATAL(evaluate(betas, pis), stark::vanishing_poly::kMissingLookupOpenings);
  // One short of the 9 columns requested. The next call still stops on the missing betas, so that
  // check comes before the slice is taken; with betas present, the slice itself stops.
  openings.auxiliary_values = h.builder.add_virtual_extension_targets(8);
  openings.auxiliary_next_values = openings.auxiliary_values;
  EXPECT_FATAL(evaluate(std::nullopt, pis), stark::vanishing_poly::kMissingLookupChallenges);
  EXPECT_FATAL(evaluate(betas, pis), "range end index 9 out of range for slice of length 8");
  // The auxiliary openings are still too short here, yet the message is about the public inputs (1
  // given, 2 expected), so their count is checked before the slice.
  EXPECT_FATAL(evaluate(betas, std::span(pis).first(1)), "assertion `left == right` failed\n  left: 1\n right: 2");
}

}  // namespace
