// Small real circuits for the prover, verifier, fuzz and benchmark: chains of multiply-adds
// with constants and copy constraints built with the circuit builder's arithmetic gadget,
// for either hash configuration, with or without zero knowledge. The build is
// deterministic, so two processes building one fixture get the same circuit data.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/proof.h"

namespace lx_test {

struct PlonkFixtureOptions {
  bool zero_knowledge = false;
  uint32_t proof_of_work_bits = 0;
  // Multiply-adds in the chain; 20 fit one row of the arithmetic gate (1000: 2^6 rows).
  size_t chain_length = 1000;
  uint64_t rate_bits = 3;
  uint64_t num_query_rounds = 2;
  uint64_t quotient_degree_factor = 8;
};

// 135 wires (80 routed), 2 constants, 2 challenges, the given quotient degree factor; FRI at the
// given rate with cap height 1 and ConstantArityBits(2, 2). With zero knowledge the build
// pads until n ≥ 2h.
inline snark::plonk::CircuitConfig plonk_fixture_config(const PlonkFixtureOptions& options) {
  return snark::plonk::CircuitConfig{
      .num_wires = 135,
      .num_routed_wires = 80,
      .num_constants = 2,
      .use_base_arithmetic_gate = true,
      .security_bits = 2,
      .num_challenges = 2,
      .zero_knowledge = options.zero_knowledge,
      .max_quotient_degree_factor = options.quotient_degree_factor,
      .fri_config = {.rate_bits = options.rate_bits,
                     .cap_height = 1,
                     .proof_of_work_bits = options.proof_of_work_bits,
                     .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(2, 2),
                     .num_query_rounds = options.num_query_rounds},
  };
}

// The circuit: acc_0 = x, acc_(i+1) = c_i·acc_i·y + d_i (c_i from 2, 3, 5, 7, d_i a constant
// target from 1, 4, 9), copied into `result`; and separately spare = 3·w·w + 0·w, whose
// only generator waits for w.
template <snark::plonk::GenericConfig C>
struct PlonkFixture {
  snark::plonk::CircuitData<C> data;
  snark::iop::Target x, y, w, result;
  snark_field::GoldilocksField expected;  // the result for inputs_for(kX, kY)

  static constexpr uint64_t kX = 3, kY = 5, kW = 11;
  static constexpr uint64_t kMultipliers[] = {2, 3, 5, 7};
  static constexpr uint64_t kAddends[] = {1, 4, 9};

  // x, y, w set (w left out when `with_w` is false).
  snark::iop::PartialWitness inputs(bool with_w = true) const {
    snark::iop::PartialWitness pw;
    require(pw.set_target(x, snark_field::GoldilocksField{kX}).ok());
    require(pw.set_target(y, snark_field::GoldilocksField{kY}).ok());
    if (with_w) require(pw.set_target(w, snark_field::GoldilocksField{kW}).ok());
    return pw;
  }

  // The constant-then-sigma polynomials the verifier holds.
  const std::vector<snark_field::PolynomialCoeffs<snark_field::GoldilocksField>>& constants_sigmas_polys() const {
    return data.prover_part.fixed_columns_batch.polynomials;
  }

  static void require(bool ok) {
    if (!ok) platform::fatal("the fixture's inputs could not be set");
  }
};

template <snark::plonk::GenericConfig C>
PlonkFixture<C> build_plonk_fixture(const PlonkFixtureOptions& options = {}) {
  using F = snark_field::GoldilocksField;
  using Fixture = PlonkFixture<C>;
  snark::plonk::CircuitBuilder builder(plonk_fixture_config(options));
  const snark::iop::Target x = builder.add_virtual_target();
  const snark::iop::Target y = builder.add_virtual_target();
  const snark::iop::Target w = builder.add_virtual_target();
  snark::iop::Target acc = x;
  F value{Fixture::kX};
  for (size_t i = 0; i < options.chain_length; ++i) {
    const F c{Fixture::kMultipliers[i % 4]};
    const F d{Fixture::kAddends[i % 3]};
    acc = snark::gadgets::arithmetic(builder, c, F::ONE, acc, y, builder.constant(d));
    value = c * value * F{Fixture::kY} + d;
  }
  const snark::iop::Target result = builder.add_virtual_target();
  builder.connect(acc, result);
  (void)snark::gadgets::arithmetic(builder, F{3}, F::ZERO, w, w, w);
  return Fixture{snark::plonk::build_with_options<C>(std::move(builder), true), x, y, w, result, value};
}

}  // namespace lx_test
