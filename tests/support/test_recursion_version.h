// The tests' recursion version: the STARK framework's toy AIR (11 columns, 2 public inputs,
// a lookup, the row index as its preprocessed column) under the pearl recursion's wires and
// reductions at about 20 bits of security (two challenges, cap height 1, arity 2^3 down to
// 2^2 coefficients, rate 3 with 2 bits of work in both recursion circuits), traces of 2^5
// and 2^6 rows, so its three stages run in seconds. RecursionCircuit is instantiated for it
// in test_recursion_version_instances.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/pearl_circuit/recursion_circuit.h"
#include "proof/zk_pow/circuit/recursion_version.h"
#include "tests/proof/snark/stark/toy_air.h"
#include "tests/proof/snark/stark/toy_air_circuit.h"

namespace lx_test {

struct TestRecursionVersion {
  using Stark = ToyAir;
  using StarkProofTarget = stark::StarkProofWithPublicInputsTarget;

  static constexpr zk_pow::circuit::circuit_utils::RecursionShape kShape{
      .security_bits = 20,
      .num_challenges = 2,
      .cap_height = 1,
      .num_wires = 135,
      .num_routed_wires = 37,
      .last_stage_routed_wires = 34,
      .num_constants = 2,
      .max_quotient_degree_factor = 8,
      .circuit_arity_bits = 3,
      .circuit_final_poly_bits = 2,
      .stark_arity_bits = 2,
      .stark_final_poly_bits = 2,
  };
  static constexpr std::array<zk_pow::circuit::StagePair, 2> kStark{{{1, 2}, {2, 2}}};
  static constexpr std::array<zk_pow::circuit::StagePair, 1> kFirstCircuit{{{3, 2}}};
  static constexpr std::array<zk_pow::circuit::StagePair, 1> kSecondCircuit{{{3, 2}}};
  static constexpr zk_pow::circuit::StageTable kStages{kStark, kFirstCircuit, kSecondCircuit};

  static constexpr std::array<size_t, 1> kPreprocessedColumns{toy::kCounter};
  static constexpr uint64_t kMaxTraceRows = uint64_t{1} << 16;
  static constexpr size_t kStarkPublicInputs = ToyAir::PUBLIC_INPUTS;
  // Degrees 5 and 6, and 7 once blown up: three combinations, the last at rate 1 only.
  static constexpr zk_pow::circuit::DegreeLimits kDegreeLimits{.min = 5, .max = 6, .max_expanded = 7};
  static constexpr std::string_view kLogTarget = "lx_test::recursion";
  static constexpr std::string_view kCommitmentTag = "T1";
};
static_assert(zk_pow::circuit::ProverVersion<TestRecursionVersion>);

}  // namespace lx_test

extern template struct zk_pow::circuit::pearl_circuit::RecursionCircuit<lx_test::TestRecursionVersion>;
