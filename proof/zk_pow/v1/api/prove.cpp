/*
 * Takes a v1 share from plain proof to serialized ZK proof, and warms the circuit cache with a
 * placeholder share. Both paths meet in prove_block, which checks limits, generates the trace,
 * compiles the circuits and runs the recursive prover. It also writes the jackpot hash into the
 * caller's public parameters, so they must be serialized after it returns. The caller owns the
 * cache and hands it to each call.
 */
#include "proof/zk_pow/v1/api/prove.h"

#include <memory>
#include <span>

#include "proof/snark/snark/util/timing.h"
#include "proof/zk_pow/api/digest_words.h"
#include "proof/zk_pow/api/driver_steps.h"
#include "proof/zk_pow/circuit/pearl_program_v1.h"
#include "proof/zk_pow/circuit/share_check.h"
#include "proof/zk_pow/v1/api/plain_proof.h"
#include "proof/zk_pow/v1/api/sanity_checks.h"
#include "proof/zk_pow/v1/circuit/pearl_layout.h"
#include "proof/zk_pow/v1/circuit/pearl_stark.h"
#include "proof/zk_pow/v1/circuit/pearl_trace.h"

namespace zk_pow::v1::api::prove {

namespace {

namespace driver_steps = zk_pow::api::driver_steps;
using circuit::pearl_circuit::PearlCircuitParams;
using circuit::pearl_circuit::PearlProverInput;
using circuit::pearl_circuit::PearlRecursion;
using circuit::pearl_layout::PearlLayout;

// What prove_block runs before it lays out the row program: the tile, the v1 public
// limits, then the stage parameters of the compiled share, then the private parameters'
// shapes and values (a trace of 2^20 rows would need tens of GiB, and no verifier takes it).
platform::Result<std::pair<proof::CompiledPublicParams, PearlCircuitParams>> checked_share(
    const proof::PublicProofParams& pub, const proof::PrivateProofParams& priv) {
  const proof::MiningConfiguration& config = pub.mining_config;
  // The tile and public limits come before compile(), because the size of the program follows the
  // configuration. The private shapes come after it, because they are compared with the compiled
  // form.
  LX_TRY_STATUS(driver_steps::check_tile_limits(config.rows_pattern, config.cols_pattern, config.k, config.rank));
  LX_TRY_STATUS(sanity_checks::public_params_sanity_check(pub));
  LX_TRY_ASSIGN(proof::CompiledPublicParams compiled, pub.compile());
  LX_TRY_ASSIGN(const uint64_t degree_bits, zk_pow::circuit::pearl_program_v1::degree_bits(compiled));
  // The stage parameters follow from the trace's degree alone, so shares with equal degree_bits
  // get the same ones.
  const PearlCircuitParams params = circuit::pearl_circuit::prover_params(degree_bits);
  LX_TRY_STATUS(circuit::pearl_circuit::sanity_check(params, compiled));
  LX_TRY_STATUS(circuit::pearl_trace::check_private_shapes(compiled, priv));
  LX_TRY_STATUS(zk_pow::api::proof::check_value_range(priv));
  return std::pair{std::move(compiled), params};
}

}  // namespace

platform::Result<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> zk_prove_plain_proof(
    const proof::IncompleteBlockHeader& header, const zk_pow::ffi::plain_proof::PlainProof& plain_proof,
    PearlCircuitCache& cache, bool check_private) {
  LX_TRY_ASSIGN(plain_proof::ParsedProof parsed, plain_proof::parse_plain_proof(header, plain_proof));
  // Must run before prove_block, which takes the private parameters by move. Parsing has already
  // replayed both roots with the v1 evaluator; this optional pass computes them again through the
  // shared private_params_roots.
  if (check_private) LX_TRY_STATUS(parsed.public_params.sanity_check_private_params(parsed.private_params));
  LX_TRY_ASSIGN(const proof::ZKProof zk_proof,
                prove_block(parsed.public_params, std::move(parsed.private_params), cache));
  // Parsing left the jackpot hash as all 0xFF bytes. The value serialized here is the one
  // prove_block wrote through its reference parameter.
  return proof::serialize(zk_proof, parsed.public_params);
}

platform::Result<proof::ZKProof> prove_block(proof::PublicProofParams& public_params,
                                             proof::PrivateProofParams private_params, PearlCircuitCache& cache) {
  LX_TRY_ASSIGN(auto share, checked_share(public_params, private_params));
  auto& [compiled, params] = share;
  // Moves the compiled form out of share, so compiled must not be read after this; params is
  // untouched and still used below.
  LX_TRY_ASSIGN(circuit::pearl_stark::PearlStarkConfig config,
                circuit::pearl_stark::PearlStarkConfig::from_compiled(std::move(compiled)));

  circuit::pearl_stark::PearlStark stark;
  stark.config = std::make_shared<const circuit::pearl_stark::PearlStarkConfig>(std::move(config));
  snark::util::TimingTree timing;
  LX_TRY_ASSIGN(circuit::pearl_trace::PearlTrace trace,
                stark.generate_trace(public_params, std::move(private_params), timing));
  stark.config.reset();  // the row program is not needed past the trace
  // Has to precede public_data_commitment, which takes these public parameters; otherwise the
  // commitment would be made over the placeholder hash.
  public_params.hash_jackpot = zk_pow::api::proof::words_digest(
      std::span(trace.public_inputs).subspan<PearlLayout::kPiJackpotHash, PearlLayout::kDigestWords>());

  // Placed after trace generation, so a share whose trace fails returns without compiling
  // circuits. The same params and cache then go to prove.
  LX_TRY_STATUS(PearlRecursion::compile_circuits(params, cache, true));
  const circuit::pearl_circuit::Commitment commitment =
      proof::public_data_commitment(public_params, params.pow_bits, params.rate_bits);
  // Only the trace member is moved out, so reading trace.public_inputs in the same initializer is
  // still valid.
  return PearlRecursion::prove(params, cache, PearlProverInput{std::move(trace.trace), trace.public_inputs, commitment});
}

platform::Status warmup_prove(const proof::MiningConfiguration& config, PearlCircuitCache& cache) {
  LX_TRY_STATUS(driver_steps::check_tile_limits(config.rows_pattern, config.cols_pattern, config.k, config.rank));
  auto pub = driver_steps::warmup_public_params<proof::PublicProofParams>(config);
  // Checked here as well as in prove_block, because fill_dummy_merkle_proof compiles the
  // parameters before prove_block sees them.
  LX_TRY_STATUS(sanity_checks::public_params_sanity_check(pub));
  // Strips of the length a share's plain proof opens: k less its remainder by the rank.
  proof::PrivateProofParams priv = driver_steps::warmup_private_params(pub.h(), pub.w(), config.dot_product_length());
  // Sets pub's roots to match the placeholder lists, so it must come before pub goes to
  // prove_block.
  LX_TRY_ASSIGN(priv, pub.fill_dummy_merkle_proof(std::move(priv)));
  // Runs a complete proof and drops the result; only a failure is passed on, and the lasting
  // effect is what the cache now holds.
  LX_TRY_STATUS(prove_block(pub, std::move(priv), cache));
  return platform::ok_status();
}

}  // namespace zk_pow::v1::api::prove
