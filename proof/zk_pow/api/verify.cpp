/*
 * Checks a proof against the public parameters it claims, stopping at the first step that fails.
 * For a zero-knowledge proof, the preparation rebuilds the public inputs on the verifier's side
 * and pairs them with the circuit parameters; the recursion then judges the proof against both.
 * The two block drivers differ in whether circuits may be compiled into the cache first. A plain
 * proof skips the recursion: its jackpot is recomputed from the private strips and compared with
 * the target.
 */
#include "proof/zk_pow/api/verify.h"

#include <utility>

#include "proof/zk_pow/api/digest_words.h"
#include "proof/zk_pow/api/driver_steps.h"
#include "proof/zk_pow/api/sanity_checks.h"
#include "proof/zk_pow/circuit/share_check.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "proof/zk_pow/ffi/parse_proof.h"

namespace zk_pow::api::verify {

namespace {

using circuit::pearl_circuit::PearlRecursion;
using circuit::PearlVersion;

PearlVerifierPIs public_blocks(const proof::PublicProofParams& pub, const proof::CompiledPublicParams& compiled) {
  PearlVerifierPIs pis;
  // Without moe parameters the routing block keeps its default value.
  if (pub.moe) pis.moe_block = proof::digest_words(pub.moe->hash_routing);
  pis.job_key_block = proof::digest_words(compiled.job_key);
  // The noise seed of A doubles as the key of the jackpot hash.
  pis.jackpot_key_block = proof::digest_words(compiled.a_noise_seed());
  pis.hash_a_block = proof::digest_words(pub.hash_a);
  pis.hash_b_block = proof::digest_words(pub.hash_b);
  pis.jackpot_hash_block = proof::digest_words(pub.hash_jackpot);
  return pis;
}

platform::Status verify_prepared(std::pair<PearlCircuitParams, PearlVerifierPIs> prepared,
                                 const PearlCircuitCache& cache, const proof::ZKProof& proof) {
  // The bindings refer to the two halves of the pair, so moving the public inputs out leaves the
  // circuit parameters intact for the same call.
  auto& [params, pis] = prepared;
  return driver_steps::verify_recursion<PearlVersion>(params, cache, std::move(pis).into_recursion_input(),
                                                      proof.proof());
}

}  // namespace

platform::Result<std::pair<PearlCircuitParams, PearlVerifierPIs>> prepare_verification(
    const proof::PublicProofParams& public_params, const proof::ZKProof& proof, std::optional<uint32_t> nbits_override) {
  LX_TRY_STATUS(sanity_checks::public_params_sanity_check(public_params));
  LX_TRY_STATUS(sanity_checks::check_jackpot_against_nbits(public_params, nbits_override));
  LX_TRY_ASSIGN(const proof::CompiledPublicParams compiled, proof::compile(public_params));
  // The degree follows from the compiled public parameters, not from the proof; only the remaining
  // stage parameters are read from the proof.
  LX_TRY_ASSIGN(const uint64_t degree_bits, circuit::pearl_program::degree_bits(compiled));
  const PearlCircuitParams params = PearlCircuitParams::from_proof(degree_bits, proof);
  LX_TRY_STATUS(circuit::pearl_circuit::sanity_check(params, compiled));
  LX_TRY_ASSIGN(const driver_steps::FE zeta, driver_steps::extension_zeta(proof));

  PearlVerifierPIs pis = public_blocks(public_params, compiled);
  // The proof's own pow_bits and rate_bits enter the commitment, so it depends on the stage
  // parameters as well as on the public ones.
  LX_TRY_ASSIGN(pis.public_data_commitment,
                proof::public_data_commitment(public_params, params.pow_bits, params.rate_bits));
  pis.zeta = zeta.coeffs;
  LX_TRY_ASSIGN(circuit::pearl_preprocess::PreprocessedColumns preprocessed,
                circuit::pearl_preprocess::generate_preprocessed(compiled));
  // These columns are generated here from the compiled parameters, so the proof is held to the
  // verifier's own values.
  LX_TRY_ASSIGN(pis.preprocessed_polys,
                driver_steps::preprocessed_in_order(std::move(preprocessed.columns),
                                                    circuit::pearl_stark::PearlStark::preprocessed_indices()));
  return std::pair{params, std::move(pis)};
}

platform::Status verify_block(const proof::PublicProofParams& public_params, const proof::ZKProof& proof,
                              PearlCircuitCache& cache) {
  LX_TRY_ASSIGN(auto prepared, prepare_verification(public_params, proof));
  // Compilation has to precede verify_prepared, which takes the cache as const and cannot add a
  // circuit.
  LX_TRY_STATUS(PearlRecursion::compile_circuits(prepared.first, cache, false));
  return verify_prepared(std::move(prepared), cache, proof);
}

platform::Status verify_block_cached_circuits_only(const proof::PublicProofParams& public_params,
                                                   const proof::ZKProof& proof, const PearlCircuitCache& cache,
                                                   std::optional<uint32_t> nbits_override) {
  LX_TRY_ASSIGN(auto prepared, prepare_verification(public_params, proof, nbits_override));
  return verify_prepared(std::move(prepared), cache, proof);
}

platform::Status verify_plain_proof(const proof::IncompleteBlockHeader& header,
                                    const ffi::plain_proof::PlainProof& plain_proof,
                                    std::optional<uint32_t> nbits_override, proof::SeedDerivation seed_derivation) {
  LX_TRY_ASSIGN(ffi::plain_proof::ParsedProof parsed,
                ffi::plain_proof::parse_proof(plain_proof, header, seed_derivation.is_salted()));
  LX_TRY_STATUS(sanity_checks::public_params_sanity_check(parsed.public_params));
  // The range check comes before the strips are used to recompute the jackpot.
  LX_TRY_STATUS(proof::check_value_range(parsed.private_params));
  LX_TRY_ASSIGN(const proof::RecomputedJackpot jackpot,
                proof::recompute_jackpot(parsed.public_params, parsed.private_params));
  // The target check reads the hash from the public parameters, so the recomputed one must be
  // stored first; it replaces whatever parsing left there.
  parsed.public_params.hash_jackpot = jackpot.hash;
  return sanity_checks::check_jackpot_against_nbits(parsed.public_params, nbits_override);
}

}  // namespace zk_pow::api::verify
