/*
 * Converts the v1 configuration and public parameters to and from their fixed byte forms, and
 * derives the tile indices, job key, commitment seeds and compiled program from them. The
 * configuration's bytes feed the job key, which in turn keys the program's roots. Both methods
 * that take a private record start from compile(): one compares the resulting roots with the
 * stored hashes, the other stores them. Readers return a record only after their checks pass.
 */
#include "proof/zk_pow/v1/api/proof_utils.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "proof/platform/encoding.h"
#include "proof/zk_pow/api/public_params_core.h"
#include "proof/zk_pow/v1/circuit/chip/blake3/program.h"

namespace zk_pow::v1::api::proof {

using platform::Error;
using platform::Result;

std::array<uint8_t, MiningConfiguration::kBytes> MiningConfiguration::to_bytes() const {
  platform::encoding::Writer w;
  zk_pow::api::proof::write_configuration_head(w, k, rank, rows_pattern, cols_pattern);
  w.put_bytes(reserved.data(), reserved.size());
  std::array<uint8_t, kBytes> out{};
  // The copy is as long as the writer's content, so that content must not exceed the array: a
  // 20-byte head and 32 reserved bytes fill the 52 exactly.
  std::copy(w.bytes().begin(), w.bytes().end(), out.begin());
  return out;
}

Result<MiningConfiguration> MiningConfiguration::from_bytes(const uint8_t* data, size_t len) {
  LX_TRY_ASSIGN(auto head, zk_pow::api::proof::read_configuration_head(data, len));
  // This scan runs up to data + kBytes, so it depends on read_configuration_head having dealt with
  // a shorter len first.
  if (!std::all_of(data + kReservedOffset, data + kBytes, [](uint8_t b) { return b == 0; }))
    return Error("Reserved field must be all zeros");
  // The reserved block is not copied, because its default of all zeros is what the check above has
  // just established.
  MiningConfiguration c;
  c.k = head.k;
  c.rank = head.rank;
  c.rows_pattern = head.rows_pattern;
  c.cols_pattern = head.cols_pattern;
  return c;
}

std::array<uint8_t, PublicProofParams::kBytes> PublicProofParams::to_bytes() const {
  platform::encoding::Writer w;
  zk_pow::api::proof::put_core_wire(w, *this);
  std::array<uint8_t, kBytes> out{};
  std::copy(w.bytes().begin(), w.bytes().end(), out.begin());
  return out;
}

Result<PublicProofParams> PublicProofParams::from_bytes(const IncompleteBlockHeader& header, const uint8_t* data,
                                                        size_t len) {
  // The caller of the byte-level verifier checks this too; a direct caller must not
  // make the reader run past its input.
  if (len != kBytes)
    return Error("v1 public_data must be " + std::to_string(kBytes) + " bytes, got " + std::to_string(len));
  PublicProofParams p;
  // The configuration is the first part of the record, so its own size is passed here and not len,
  // which counts the whole record.
  LX_TRY_ASSIGN(p.mining_config, MiningConfiguration::from_bytes(data, MiningConfiguration::kBytes));
  zk_pow::api::proof::read_core_wire_fields(data, p);
  // The origins can be checked only now, after the pattern and the core fields have both been read
  // into p.
  LX_TRY_STATUS(zk_pow::api::proof::check_tile_origin(p.mining_config.rows_pattern, p.t_rows,
                                                      p.mining_config.cols_pattern, p.t_cols));
  p.header = header;
  return p;
}

std::vector<uint32_t> PublicProofParams::a_rows_indices() const {
  return mining_config.rows_pattern.indices_with_offset(t_rows);
}

std::vector<uint32_t> PublicProofParams::b_cols_indices() const {
  return mining_config.cols_pattern.indices_with_offset(t_cols);
}

Digest32 PublicProofParams::job_key() const {
  // The reserved bytes enter the key as stored, so a record built in memory with a nonzero
  // reserved byte gets a different job key.
  return zk_pow::api::proof_utils::job_key(header, mining_config.to_bytes());
}

CommitmentSeeds PublicProofParams::commitment_hash(const Digest32& key) const {
  const Digest32 d1 = zk_pow::api::proof_utils::hash_pair(key, hash_b);
  // Hashing d1 into d2 makes d2 depend on the key and both roots, while d1 depends on the key and
  // hash_b alone. Swapping the roots would change both seeds.
  const Digest32 d2 = zk_pow::api::proof_utils::hash_pair(d1, hash_a);
  CommitmentSeeds seeds{};
  std::memcpy(seeds.data(), d1.data(), d1.size());
  std::memcpy(seeds.data() + d1.size(), d2.data(), d2.size());
  return seeds;
}

Result<CompiledPublicParams> PublicProofParams::compile() const {
  CompiledPublicParams c;
  LX_TRY_ASSIGN(c.program, v1::circuit::chip::blake3::build_blake_program(*this));
  zk_pow::api::proof::fill_compiled_common(c, *this);
  return c;
}

platform::Status PublicProofParams::sanity_check_private_params(const PrivateProofParams& priv) const {
  // Compiles afresh on each call, so a caller that also parses or proves the share pays for that
  // compilation again.
  LX_TRY_ASSIGN(const CompiledPublicParams compiled, compile());
  LX_TRY_ASSIGN(const auto roots,
                zk_pow::api::proof::private_params_roots(compiled.program, compiled.job_key, priv, std::nullopt));
  if (roots.first != hash_a)
    return platform::ensure_eq_failed("hash_a mismatch", platform::byte_list_text(hash_a),
                                      platform::byte_list_text(roots.first));
  if (roots.second != hash_b)
    return platform::ensure_eq_failed("hash_b mismatch", platform::byte_list_text(hash_b),
                                      platform::byte_list_text(roots.second));
  return platform::ok_status();
}

Result<PrivateProofParams> PublicProofParams::fill_dummy_merkle_proof(PrivateProofParams priv) {
  LX_TRY_ASSIGN(const CompiledPublicParams compiled, compile());
  LX_TRY_ASSIGN(const auto roots,
                zk_pow::api::proof::placeholder_roots(compiled.program, compiled.job_key, priv, std::nullopt));
  // The job key does not cover the roots, so it stays valid after they are replaced. The
  // commitment hash does cover them, so the form compiled above is out of date from here on and
  // the parameters must be compiled again before proving.
  hash_a = roots.first;
  hash_b = roots.second;
  return priv;
}

}  // namespace zk_pow::v1::api::proof
