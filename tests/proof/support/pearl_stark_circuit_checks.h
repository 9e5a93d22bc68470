// In-circuit checks both pearl STARK versions share, written once over the STARK.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "proof/snark/stark/lookup_circuit.h"
#include "tests/proof/snark/stark/circuit_harness.h"

namespace lx_test {

// The lookups in circuit, on random openings, fold like eval_packed_lookups_generic: the
// circuit's three accumulators read from the witness equal the native consumer's.
template <class Stark>
void expect_lookups_fold_in_circuit_like_native(const Stark& air, const stark::StarkConfig& config,
                                                size_t expected_helpers, uint64_t seed) {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;
  using snark::iop::ExtensionTarget;
  const size_t helpers = stark::air::num_lookup_helper_columns(air, config);
  // Stops here on a mismatch, since this count sizes both aux vectors below.
  ASSERT_EQ(helpers, expected_helpers);
  RandomValues random(seed);
  // Random openings satisfy no constraint in particular, so the folds compared at the end are in
  // general nonzero and a dropped or reordered term would show. The draws share one generator, so
  // their order is part of what a seed reproduces.
  const std::vector<FE> local = random.exts(Stark::COLUMNS), next = random.exts(Stark::COLUMNS),
                        pis = random.exts(Stark::PUBLIC_INPUTS);
  const std::vector<FE> aux = random.exts(helpers), aux_next = random.exts(helpers);
  const std::vector<F> challenges = random.bases(3), alphas = random.bases(3);
  const FE z_last = random.ext(), first = random.ext(), last = random.ext();

  std::vector<FE> lifted;
  // The native consumer runs wholly over the extension and needs its alphas lifted, while the
  // circuit takes the same alphas as base targets.
  for (const F a : alphas) lifted.push_back(FE::from_base(a));
  stark::constraint_consumer::ConstraintConsumer<FE> native(lifted, z_last, first, last);
  const std::vector<stark::lookup::Lookup> lookups = air.lookups();
  stark::lookup::eval_packed_lookups_generic(air, lookups, stark::FrameOf<Stark, FE>::from_values(local, next, pis),
                                             stark::lookup::LookupCheckVars<FE>{aux, aux_next, challenges}, native);

  CircuitHarness h;
  // The circuit gets the very values the native side used, so any difference comes from the
  // folding alone.
  const std::vector<ExtensionTarget> l = h.exts(local), n = h.exts(next), p = h.exts(pis);
  // The first argument is the zero constant; the rest follow the native consumer's order of
  // alphas, z_last, first row, last row.
  stark::constraint_consumer::RecursiveConstraintConsumer circuit(h.builder.constant_extension(FE::ZERO),
                                                                  h.bases(alphas), h.ext(z_last), h.ext(first),
                                                                  h.ext(last));
  const stark::lookup::LookupCheckVarsTarget vars{h.exts(aux), h.exts(aux_next), h.bases(challenges)};
  stark::lookup::eval_ext_lookups_circuit(h.builder, air, stark::CircuitFrameOf<Stark>::from_values(l, n, p), vars,
                                          circuit);
  // Taken after the evaluation, which is what folds the constraints into these targets, and before
  // the run that gives them values.
  const std::vector<ExtensionTarget> accumulators = circuit.accumulators();
  const CheckedCircuit<> run = h.run();
  // The witness is read only once the run is satisfied; otherwise the outcome is printed and the
  // function returns.
  ASSERT_TRUE(run.satisfied()) << run.outcome();
  // One accumulator per alpha, each folding the same constraints with its own powers.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(run.witness->get_extension_target(accumulators[i]), native.accumulators()[i]);
}

}  // namespace lx_test
