/*
 * Derives the v1 parameters from a plain proof, then replays both matrix roots to confirm them.
 * The row lists become patterns, which together with k and rank fix the strip length and the
 * BLAKE3 program; the program then determines which message blocks and chaining values are drawn
 * from the trees. Leaf counts and strip totals are compared before compiling, and the record is
 * returned only if both replayed roots equal the claimed ones.
 */
#include "proof/zk_pow/v1/api/plain_proof.h"

#include <string>
#include <vector>

#include "proof/zk_pow/v1/circuit/chip/blake3/program.h"

namespace zk_pow::v1::api::plain_proof {

namespace ffi = zk_pow::ffi::plain_proof;
using platform::Error;
using platform::Result;
using platform::Status;
using std::to_string;

namespace {

constexpr uint64_t kChunkLen = 1024;
constexpr const char* kLogTarget = "zk_pow::v1::api::plain_proof";

std::vector<uint32_t> low_words(const std::vector<uint64_t>& v) {
  std::vector<uint32_t> out;
  out.reserve(v.size());
  // Keeps the low 32 bits, so 2^32 + 5 becomes 5. Only the patterns are made from these words; the
  // strips are cut at the full 64-bit indices.
  for (uint64_t x : v) out.push_back(static_cast<uint32_t>(x));
  return out;
}

// The strips of `count` rows of d bytes must lie in the opened leaves; checked before the
// program is built, since the program's size follows d.
Status check_strips_fit(const ffi::MerkleProof& tree, uint64_t count, uint64_t d) {
  // The products are taken in 128 bits so they cannot wrap. Only totals are compared: 8 rows of
  // 1000 bytes need 8000 bytes, so 8 leaves (8192) pass and 7 (7168) fail.
  if (static_cast<unsigned __int128>(count) * d > static_cast<unsigned __int128>(tree.leaf_data.size()) * kChunkLen)
    return Error("Not all required bytes covered by leaves").context("Failed to extract strip");
  return platform::ok_status();
}

}  // namespace

Result<ParsedProof> parse_plain_proof(const proof::IncompleteBlockHeader& header, const PlainProof& p) {
  LX_TRY_ASSIGN(const auto rows, list_to_pattern(low_words(p.a.row_indices)));
  LX_TRY_ASSIGN(const auto cols, list_to_pattern(low_words(p.bt.row_indices)));
  ParsedProof out;
  ffi::fill_public_from_proof(out.public_params, p, header, rows, cols);
  const proof::PublicProofParams& pub = out.public_params;

  LX_TRY_STATUS(ffi::check_leaf_count("A", p.a.proof, p.m, p.k));
  LX_TRY_STATUS(ffi::check_leaf_count("B^T", p.bt.proof, p.n, p.k));
  const uint64_t d = pub.dot_product_length();
  LX_TRY_STATUS(check_strips_fit(p.a.proof, pub.h(), d));
  LX_TRY_STATUS(check_strips_fit(p.bt.proof, pub.w(), d));
  LX_TRY_ASSIGN(const proof::CompiledPublicParams compiled, pub.compile());
  const auto& program = compiled.program;

  proof::PrivateProofParams& priv = out.private_params;
  // Rows lie p.k bytes apart, but only the first d bytes of each are taken: with k = 1000 and rank
  // = 64, d is 960 and the last 40 bytes stay out of the strip.
  LX_TRY_ASSIGN(priv.s_a, ffi::extract_strips(p.a.proof, p.a.row_indices, p.k, d));
  LX_TRY_ASSIGN(priv.s_b, ffi::extract_strips(p.bt.proof, p.bt.row_indices, p.k, d));
  LX_TRY_ASSIGN(priv.external_msgs, ffi::extract_external_messages(p, program));
  const proof::Digest32 key = pub.job_key();
  LX_TRY_ASSIGN(const uint64_t padded_a, ffi::padded_tree_bytes(p.m, p.k));
  LX_TRY_ASSIGN(const uint64_t padded_bt, ffi::padded_tree_bytes(p.n, p.k));
  LX_TRY_ASSIGN(priv.external_cvs,
                ffi::compute_external_cvs(p, program, key, {padded_a, padded_bt, 0},
                                          {ffi::CvNotInProofWarning::When::kNoExactRange, kLogTarget}));

  // The key is derived from the header and the configuration, so a proof whose trees were hashed
  // under another header ends in a root mismatch here. Until this point hash_a and hash_b are
  // merely the proof's own claims.
  LX_TRY_ASSIGN(const auto roots, v1::circuit::chip::blake3::evaluate_blake(
                                      program, v1::circuit::chip::blake3::key_words_from_bytes(key), priv));
  if (roots.first != p.a.proof.root) return ffi::root_mismatch("A", key, roots.first, p.a.proof.root);
  if (roots.second != p.bt.proof.root) return ffi::root_mismatch("B", key, roots.second, p.bt.proof.root);
  return out;
}

}  // namespace zk_pow::v1::api::plain_proof
