// The compiled public parameters, and the prover-side checks of PublicProofParams that run
// the BLAKE3 commitment program.
#include "proof/zk_pow/circuit/compiled_public_params.h"

#include <cstring>
#include <string>

namespace zk_pow::api::proof {

using platform::Error;
using platform::Result;
using std::to_string;

// Compares messages before chaining values, so when both lists have the wrong length the error
// names external_msgs.
platform::Status check_external_counts(const circuit::chip::blake3::BlakeProgram& prog,
                                       const PrivateProofParams& priv) {
  if (priv.external_msgs.size() != prog.num_external_msgs)
    return platform::ensure_eq_failed("external_msgs length mismatch expected=" + to_string(prog.num_external_msgs) +
                                          ", found=" + to_string(priv.external_msgs.size()),
                                      prog.num_external_msgs, priv.external_msgs.size());
  if (priv.external_cvs.size() != prog.num_external_cvs)
    return platform::ensure_eq_failed("external_cvs length mismatch expected=" + to_string(prog.num_external_cvs) +
                                          ", found=" + to_string(priv.external_cvs.size()),
                                      prog.num_external_cvs, priv.external_cvs.size());
  return platform::ok_status();
}

// Returns the roots without comparing them to anything; sanity_check_private_params does that
// against the public hashes.
Result<std::pair<Digest32, Digest32>> private_params_roots(const circuit::chip::blake3::BlakeProgram& program,
                                                           const Digest32& job_key, const PrivateProofParams& priv,
                                                           const std::optional<Digest32>& routing) {
  // The lengths are settled before evaluation, so a mismatch is reported as a count error and the
  // program is not run on lists of the wrong size.
  LX_TRY_STATUS(check_external_counts(program, priv));
  return program.evaluate_blake(circuit::chip::blake3::key_words_from_bytes(job_key), priv, routing);
}

// Changes the caller's record in place: earlier external entries are discarded, and the zero
// entries stay there even if the evaluation fails.
Result<std::pair<Digest32, Digest32>> placeholder_roots(const circuit::chip::blake3::BlakeProgram& program,
                                                        const Digest32& job_key, PrivateProofParams& priv,
                                                        const std::optional<Digest32>& routing) {
  // Sizing both lists from the program's own counts makes check_external_counts hold by
  // construction, which is why it is not called here.
  priv.external_msgs.assign(program.num_external_msgs, Block64{});
  priv.external_cvs.assign(program.num_external_cvs, Digest32{});
  return program.evaluate_blake(circuit::chip::blake3::key_words_from_bytes(job_key), priv, routing);
}

// Recompiles the parameters on each call, then recomputes both roots from the private record and
// compares them with the stored hashes. The object itself is left unchanged.
platform::Status PublicProofParams::sanity_check_private_params(const PrivateProofParams& priv) const {
  LX_TRY_ASSIGN(CompiledPublicParams compiled, compile(*this));
  // Stays empty without mixture-of-experts parameters, which tells the program that there is no
  // routing hash.
  std::optional<Digest32> routing;
  if (moe) routing = moe->hash_routing;
  LX_TRY_ASSIGN(auto hashes, private_params_roots(compiled.program, compiled.job_key, priv, routing));
  // The computed root is passed first and the stated one second; hash_a is compared first, so it
  // is the one reported if both differ.
  if (hashes.first != hash_a)
    return platform::ensure_eq_failed("hash_a mismatch", platform::byte_list_text(hashes.first), platform::byte_list_text(hash_a));
  if (hashes.second != hash_b)
    return platform::ensure_eq_failed("hash_b mismatch", platform::byte_list_text(hashes.second), platform::byte_list_text(hash_b));
  return platform::ok_status();
}

// Overwrites this object's hash_a and hash_b, so the public record and the returned private record
// must be used as a pair. The argument is a copy, and the caller has to take the return value to
// get the zero-filled lists.
Result<PrivateProofParams> PublicProofParams::fill_dummy_merkle_proof(PrivateProofParams priv) {
  LX_TRY_ASSIGN(CompiledPublicParams compiled, compile(*this));
  std::optional<Digest32> routing;
  if (moe) routing = moe->hash_routing;
  LX_TRY_ASSIGN(auto hashes, placeholder_roots(compiled.program, compiled.job_key, priv, routing));
  // Reached only after both compilation and evaluation succeed, so a failure leaves the old hashes
  // in place.
  hash_a = hashes.first;
  hash_b = hashes.second;
  return priv;
}

Digest32 CompiledPublicParams::a_noise_seed() const {
  Digest32 seed{};
  // Skips the first 32 bytes of the commitment hash and copies the next 32.
  std::memcpy(seed.data(), commitment_hash.data() + 32, 32);
  return seed;
}

Result<CompiledPublicParams> CompiledPublicParams::from(const PublicProofParams& params) { return compile(params); }

// Builds the program first, since that step can fail, and then fills in the derived fields.
Result<CompiledPublicParams> compile(const PublicProofParams& params) {
  CompiledPublicParams c;
  LX_TRY_ASSIGN(c.program, circuit::chip::blake3::BlakeProgram::create(params));
  // Sets the job key before the commitment hash, which is computed from it.
  fill_compiled_common(c, params);
  // Without these parameters the offset stays 0 and a_inner_indices stays empty, so readers must
  // test the optional before using it.
  if (params.moe) {
    c.expert_start_offset = params.moe->expert_start_offset();
    c.a_inner_indices = params.a_inner_indices();
  }
  return c;
}

}  // namespace zk_pow::api::proof
