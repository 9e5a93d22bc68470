/*
 * Checks v1 shares in two ways. For a zero-knowledge proof, prepare_verification derives the
 * circuit parameters and public inputs from the claimed public parameters and the proof's header,
 * and verify_prepared hands them to the recursion with the cache. For a plain proof, the jackpot
 * hash is recomputed from the strips and no circuit is involved. Both ways run the v1 limits
 * before compiling the parameters and end or begin with the same difficulty test.
 */
#include "proof/zk_pow/v1/api/verify.h"

#include <utility>

#include "proof/zk_pow/api/digest_words.h"
#include "proof/zk_pow/api/driver_steps.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/pearl_preprocess_v1.h"
#include "proof/zk_pow/circuit/pearl_program_v1.h"
#include "proof/zk_pow/circuit/share_check.h"
#include "proof/zk_pow/v1/api/plain_proof.h"
#include "proof/zk_pow/v1/api/sanity_checks.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "proof/zk_pow/v1/circuit/pearl_stark.h"

namespace zk_pow::v1::api::verify {

namespace {

namespace driver_steps = zk_pow::api::driver_steps;
using zk_pow::api::proof::digest_words;

// Fills only the five key and hash blocks; the commitment, zeta and the preprocessed columns are
// still unset on return, and prepare_verification must add them before the inputs reach the
// recursion.
PearlVerifierPIs public_blocks(const proof::PublicProofParams& pub, const proof::CompiledPublicParams& compiled) {
  PearlVerifierPIs pis;
  pis.job_key_block = digest_words(compiled.job_key);
  // The A noise seed doubles as the jackpot key, the same seed verify_plain_proof passes to
  // compute_jackpot_hash.
  pis.jackpot_key_block = digest_words(compiled.a_noise_seed());
  pis.hash_a_block = digest_words(pub.hash_a);
  pis.hash_b_block = digest_words(pub.hash_b);
  pis.jackpot_hash_block = digest_words(pub.hash_jackpot);
  return pis;
}

// Takes the pair by value because the public inputs are consumed: they are moved into the
// recursion's input, while the parameters are only read.
platform::Status verify_prepared(std::pair<PearlCircuitParams, PearlVerifierPIs> prepared,
                                 const PearlCircuitCache& cache, const proof::ZKProof& proof) {
  auto& [params, pis] = prepared;
  return driver_steps::verify_recursion<circuit::PearlVersion>(params, cache, std::move(pis).into_recursion_input(),
                                                               proof.proof());
}

}  // namespace

platform::Result<std::pair<PearlCircuitParams, PearlVerifierPIs>> prepare_verification(
    const proof::PublicProofParams& public_params, const proof::ZKProof& proof, std::optional<uint32_t> nbits_override) {
  LX_TRY_STATUS(sanity_checks::public_params_sanity_check(public_params));
  // A hash that misses the target is refused here, before the parameters are compiled or the
  // preprocessed columns built.
  LX_TRY_STATUS(sanity_checks::check_jackpot_difficulty_with_nbits(public_params, nbits_override));
  LX_TRY_ASSIGN(const proof::CompiledPublicParams compiled, public_params.compile());
  LX_TRY_ASSIGN(const uint64_t degree_bits, zk_pow::circuit::pearl_program_v1::degree_bits(compiled));
  // The degree comes from the compiled public parameters and only the stage settings from the
  // proof, so a proof cannot state a degree of its own.
  const PearlCircuitParams params = PearlCircuitParams::from_proof(degree_bits, proof);
  LX_TRY_STATUS(circuit::pearl_circuit::sanity_check(params, compiled));
  LX_TRY_ASSIGN(const driver_steps::FE zeta, driver_steps::extension_zeta(proof));

  PearlVerifierPIs pis = public_blocks(public_params, compiled);
  // The commitment takes the same stage bits that sanity_check has just accepted, so other bits in
  // the proof's header give another commitment.
  pis.public_data_commitment = proof::public_data_commitment(public_params, params.pow_bits, params.rate_bits);
  pis.zeta = zeta.coeffs;
  // The columns are regenerated from the compiled parameters; nothing in them is read from the
  // proof.
  LX_TRY_ASSIGN(zk_pow::circuit::pearl_preprocess::PreprocessedColumns preprocessed,
                zk_pow::circuit::pearl_preprocess_v1::generate_preprocessed(compiled));
  LX_TRY_ASSIGN(pis.preprocessed_polys,
                driver_steps::preprocessed_in_order(std::move(preprocessed.columns),
                                                    circuit::pearl_stark::PearlStark::preprocessed_indices()));
  return std::pair{params, std::move(pis)};
}

platform::Status verify_block(const proof::PublicProofParams& public_params, const proof::ZKProof& proof,
                              PearlCircuitCache& cache) {
  LX_TRY_ASSIGN(auto prepared, prepare_verification(public_params, proof));
  // Must precede verify_prepared, which sees the cache as const and cannot add a circuit; false
  // asks for no prover data.
  LX_TRY_STATUS(circuit::pearl_circuit::PearlRecursion::compile_circuits(prepared.first, cache, false));
  return verify_prepared(std::move(prepared), cache, proof);
}

platform::Status verify_block_cached_circuits_only(const proof::PublicProofParams& public_params,
                                                   const proof::ZKProof& proof, const PearlCircuitCache& cache,
                                                   std::optional<uint32_t> nbits_override) {
  LX_TRY_ASSIGN(auto prepared, prepare_verification(public_params, proof, nbits_override));
  return verify_prepared(std::move(prepared), cache, proof);
}

// Rebuilds the jackpot hash from the parsed strips, step by step, and tests that result against
// the target, so acceptance rests on the strips and not on a claimed hash.
platform::Status verify_plain_proof(const proof::IncompleteBlockHeader& header,
                                    const zk_pow::ffi::plain_proof::PlainProof& proof,
                                    std::optional<uint32_t> nbits_override) {
  LX_TRY_ASSIGN(plain_proof::ParsedProof parsed, plain_proof::parse_plain_proof(header, proof));
  proof::PublicProofParams& pub = parsed.public_params;
  LX_TRY_STATUS(sanity_checks::public_params_sanity_check(pub));
  // The strip values are range-checked before compute_jackpot does arithmetic on them.
  LX_TRY_STATUS(zk_pow::api::proof::check_value_range(parsed.private_params));
  LX_TRY_ASSIGN(const proof::CompiledPublicParams compiled, pub.compile());
  LX_TRY_ASSIGN(const auto noise, v1::circuit::pearl_noise::compute_noise(compiled));
  const auto words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(compiled, parsed.private_params.s_a,
                                                                            parsed.private_params.s_b, noise);
  // Overwrites whatever hash the parsed parameters held; the difficulty test below reads this
  // field, so the assignment has to come first.
  pub.hash_jackpot = proof_utils::compute_jackpot_hash(words, compiled.a_noise_seed());
  return sanity_checks::check_jackpot_difficulty_with_nbits(pub, nbits_override);
}

}  // namespace zk_pow::v1::api::verify
