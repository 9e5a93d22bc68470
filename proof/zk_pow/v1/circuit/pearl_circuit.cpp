/*
 * Flattens the five digest blocks into the STARK's public inputs, passes a verifier record on to
 * the recursion, and checks stage parameters against the row count that the compiled parameters
 * imply. It also holds the recursion template's instantiation, which the header declares extern.
 */
#include "proof/zk_pow/v1/circuit/pearl_circuit.h"

#include <utility>

#include "proof/zk_pow/circuit/pearl_program_v1.h"

namespace zk_pow::v1::circuit::pearl_circuit {

std::vector<F> PearlVerifierPIs::stark_public_inputs() const {
  std::vector<F> out;
  out.reserve(PearlVersion::kStarkPublicInputs);
  // The order fixes the indices: two eight-word keys come first, so hash_a starts at 16.
  for (const DigestBlock* block : {&job_key_block, &jackpot_key_block, &hash_a_block, &hash_b_block,
                                   &jackpot_hash_block}) {
    out.insert(out.end(), block->begin(), block->end());
  }
  return out;
}

RecursionVerifierInput PearlVerifierPIs::into_recursion_input() && {
  // Consumes the record: the column values are moved out, not copied.
  return RecursionVerifierInput{stark_public_inputs(), std::move(preprocessed_polys), public_data_commitment, zeta};
}

platform::Status sanity_check(const PearlCircuitParams& params, const api::proof::CompiledPublicParams& compiled) {
  LX_TRY_ASSIGN(const uint64_t rows, zk_pow::circuit::pearl_program_v1::expected_num_rows(compiled));
  return shared::sanity_check<PearlVersion>(params, rows);
}

}  // namespace zk_pow::v1::circuit::pearl_circuit

namespace zk_pow::circuit::pearl_circuit {
template struct RecursionCircuit<v1::circuit::PearlVersion>;
}  // namespace zk_pow::circuit::pearl_circuit
