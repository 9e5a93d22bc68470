// Test helper: stage 0 of the pearl prover on a generated trace (the prover's call with
// the trace's column polynomials, its 48 public inputs and a fixed public-data digest) and
// its native check against the preprocessed columns the verifier rebuilds from the public
// parameters alone.
#pragma once

#include <vector>

#include "proof/snark/stark/prover.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "tests/proof/snark/stark/native_checker.h"
#include "tests/proof/support/pearl_stark_fixture.h"

namespace lx_test {

// A fixed digest standing in for the drivers' public-data commitment.
inline const std::vector<snark_field::GoldilocksField> kStage0Digest = {
    snark_field::GoldilocksField{0x1111}, snark_field::GoldilocksField{0x2222}, snark_field::GoldilocksField{0x3333},
    snark_field::GoldilocksField{0x4444}};

inline stark::prover::ProofAndZeta prove_stage0(const zk_pow::circuit::pearl_trace::PearlTrace& trace,
                                                const stark::StarkConfig& config,
                                                snark::util::TimingTree* timing = nullptr) {
  snark::util::TimingTree local;
  auto columns = stark::prover::trace_rows_to_poly_values<PearlLayout::kNumColumns>(trace.trace);
  auto proven = stark::prover::prove_and_get_zeta(zk_pow::circuit::pearl_stark::PearlStark{}, config,
                                                  std::move(columns), trace.public_inputs, std::nullopt,
                                                  timing ? *timing : local, kStage0Digest);
  return fixture_value(std::move(proven));
}

// What the verifier knows of a share: the degree and the preprocessed columns, rebuilt
// without the row program.
inline StarkCheckInputs stage0_inputs(const PearlShare& share) {
  StarkCheckInputs inputs;
  inputs.degree_bits = fixture_value(zk_pow::circuit::pearl_program::degree_bits(share.compiled));
  inputs.preprocessed_digest = kStage0Digest;
  auto pre = fixture_value(zk_pow::circuit::pearl_preprocess::generate_preprocessed(share.compiled));
  for (auto& [column, values] : pre.columns) inputs.preprocessed_columns.emplace_back(std::move(values));
  return inputs;
}

inline StarkCheck check_stage0(const PearlShare& share, const stark::prover::ProofAndZeta& proven,
                               const stark::StarkConfig& config) {
  return check_stark_proof(zk_pow::circuit::pearl_stark::PearlStark{}, proven.proof_with_public_inputs, config,
                           stage0_inputs(share));
}

}  // namespace lx_test
