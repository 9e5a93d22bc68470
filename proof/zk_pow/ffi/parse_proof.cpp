/*
 * Turns a plain proof and a block header into the public and private parameters of the circuit, or
 * an error naming the first check that failed. parse_proof drives the work: it bounds the fields,
 * reads the periodic patterns from the opened indices, applies the parameter limits and checks the
 * shape of each Merkle proof before it compiles a program. That program then dictates which
 * routing strips, message blocks and CVs are pulled out of the trees, and in what order.
 * Evaluating it over this data recomputes the roots of A and B, which must equal those the proof
 * carries. With experts, the routing tree is verified separately at the end.
 */
#include "proof/zk_pow/ffi/parse_proof.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "proof/platform/log.h"
#include "proof/zk_pow/api/periodic_pattern.h"
#include "proof/zk_pow/api/sanity_checks.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"

namespace zk_pow::ffi::plain_proof {

using api::proof::Block64;
using api::proof::ByteRow;
using api::proof::Digest32;
using api::proof::PeriodicPattern;
using circuit::chip::blake3::BlakeProgram;
using platform::byte_list_text;
using platform::Error;
using platform::Result;
using platform::Status;
using std::to_string;

namespace {

// Leaf size of the trees: a tree's leaf count is its padded length divided by this.
constexpr uint64_t kChunkLen = 1024;
constexpr uint64_t kRoutingEntryBytes = 4;
// Routing data reaches the circuit in rows of this size, each holding 16 entries of 4 bytes.
constexpr uint64_t kRoutingRowBytes = 64;
// Matrix ids below this are cast to ProofSource and also index the per-tree arrays, so the enum
// values and array sizes must stay in step with it.
constexpr size_t kSources = 3;
// The limits are exclusive: 65535 passes a 16-bit check and 65536 fails.
constexpr uint64_t kU32Limit = uint64_t{1} << 32;
constexpr uint64_t kU16Limit = uint64_t{1} << 16;

// 1025 becomes 2048, while 0 and 1024 stay as they are. The addition wraps for lengths near 2^64,
// so the caller bounds len first, as padded_tree_bytes does.
uint64_t round_up_to_chunk(uint64_t len) { return (len + kChunkLen - 1) / kChunkLen * kChunkLen; }

// Fields used at a narrower width are refused when they do not fit, never cut.
Status check_width(const char* field, uint64_t value, uint64_t limit, int bits) {
  if (value >= limit)
    return Error("plain proof field " + std::string(field) + "=" + to_string(value) + " does not fit in " +
                 to_string(bits) + " bits");
  return platform::ok_status();
}

// Runs first in parse_proof, so that the later casts of e and top_k to 16 bits lose nothing.
Status check_field_widths(const PlainProof& p) {
  LX_TRY_STATUS(check_width("m", p.m, kU32Limit, 32));
  LX_TRY_STATUS(check_width("n", p.n, kU32Limit, 32));
  LX_TRY_STATUS(check_width("k", p.k, kU32Limit, 32));
  LX_TRY_STATUS(check_width("rank", p.rank, kU16Limit, 16));
  if (p.moe) {
    LX_TRY_STATUS(check_width("e", p.moe->e, kU16Limit, 16));
    LX_TRY_STATUS(check_width("top_k", p.moe->top_k, kU16Limit, 16));
  }
  return platform::ok_status();
}

// Keeps order and duplicates, and stops at the first value that does not fit; what names the list
// in the error.
Result<std::vector<uint32_t>> narrow_list(const char* what, const std::vector<uint64_t>& values) {
  std::vector<uint32_t> out;
  out.reserve(values.size());
  for (uint64_t v : values) {
    if (v >= kU32Limit) return Error(std::string(what) + " " + to_string(v) + " does not fit in 32 bits");
    out.push_back(static_cast<uint32_t>(v));
  }
  return out;
}

// The rows and row length of each tree: A m rows of k bytes, B^T n rows (per expert) of k
// bytes, routing 4-byte entries, m * top_k of them.
std::pair<uint64_t, uint64_t> tree_shape(const PlainProof& p, ProofSource source) {
  switch (source) {
    case ProofSource::kA: return {p.m, p.k};
    case ProofSource::kBt: {
      uint64_t rows = 0;
      // An overflowing product is replaced by the largest 64-bit value, which padded_tree_bytes
      // then refuses for any non-zero row length, so a wrapped row count cannot pass as a small
      // tree. Without experts the factor is 1.
      if (__builtin_mul_overflow(p.n, p.moe ? p.moe->e : 1, &rows)) rows = ~uint64_t{0};
      return {rows, p.k};
    }
    case ProofSource::kRouting: {
      uint64_t entries = 0;
      // Without MoE data the product is never taken and the tree has no entries.
      if (p.moe && __builtin_mul_overflow(p.m, p.moe->top_k, &entries)) entries = ~uint64_t{0};
      return {entries, kRoutingEntryBytes};
    }
  }
  return {0, 0};
}

// A Merkle proof is read only when its leaves are sorted, distinct, paired with
// their data and inside its tree, and when the tree has exactly the chunks of its
// matrix: any other leaf count would be one more byte form of the same proof.
Status check_merkle_proof(const char* name, const PlainProof& p, ProofSource source) {
  LX_TRY_ASSIGN(const MerkleProof* proof, proof_for(p, source));
  // Comes first because it establishes that the leaves are sorted, distinct and paired with their
  // data; the loop below adds only the upper bound.
  if (auto s = proof->sanity_check(); !s.ok()) return Error(std::string(name) + " Merkle proof: " + s.error().message());
  for (uint64_t leaf : proof->leaf_indices)
    if (leaf >= proof->total_leaves)
      return Error(std::string(name) + " Merkle proof: leaf index " + to_string(leaf) + " out of range for " +
                   to_string(proof->total_leaves) + " leaves");
  const auto [rows, row_len] = tree_shape(p, source);
  return check_leaf_count(name, *proof, rows, row_len);
}

Status check_merkle_proofs(const PlainProof& p) {
  LX_TRY_STATUS(check_merkle_proof("A", p, ProofSource::kA));
  LX_TRY_STATUS(check_merkle_proof("B^T", p, ProofSource::kBt));
  // Guarded because proof_for returns an error when asked for the routing tree of a proof without
  // MoE data.
  if (p.moe) LX_TRY_STATUS(check_merkle_proof("routing", p, ProofSource::kRouting));
  return platform::ok_status();
}

// Callers run this on a slot's matrix_id before using the same id as an array index, so the bound
// protects those accesses as well as the cast.
Result<ProofSource> source_of(uint8_t matrix_id) {
  if (matrix_id >= kSources) return Error("unknown matrix id " + to_string(matrix_id));
  return static_cast<ProofSource>(matrix_id);
}

// The lists list_to_pattern reads. Without experts they are the opened row indices themselves;
// with experts, rows holds positions within the expert's routing list and cols holds B^T rows
// counted from the expert's first row.
struct PatternLists {
  std::vector<uint32_t> rows;
  std::vector<uint32_t> cols;
};

// Steps that check the MoE data and pick the index lists the patterns are read from.
Result<PatternLists> pattern_lists(const PlainProof& p, const std::vector<uint32_t>& a_rows,
                                   const std::vector<uint32_t>& b_rows) {
  // Nothing to translate without experts.
  if (!p.moe) return PatternLists{a_rows, b_rows};
  const MoEProofParams& moe = *p.moe;
  if (moe.expert_idx >= moe.e)
    return platform::condition_failed("(moe.expert_idx as usize) < moe.e", moe.expert_idx, moe.e);
  // One end offset per expert is required, so that the expert index checked above also falls
  // inside the offsets.
  if (moe.e != moe.routing_end_offsets.size())
    return platform::condition_failed("moe.e == moe.routing_end_offsets.len()", moe.e, moe.routing_end_offsets.size());
  // Each expert owns n consecutive rows of B^T. With n = 100, expert 2 owns rows 200 to 299, and
  // opened row 205 becomes column 5. The product is taken in 64 bits because it can exceed 32.
  const uint64_t lo = static_cast<uint64_t>(moe.expert_idx) * p.n, hi = lo + p.n;
  for (uint32_t r : b_rows)
    if (r < lo || r >= hi)
      return Error("B column index " + to_string(r) + " out of range for expert " + to_string(moe.expert_idx) +
                   " (expected [" + to_string(lo) + ", " + to_string(hi) + "))");
  if (b_rows.size() >= p.n)
    return Error("B^T row indices length " + to_string(b_rows.size()) + " is not less than n_e " + to_string(p.n));
  if (moe.e > api::proof::PublicProofParams::kMaxNumExperts)
    return Error("number of experts " + to_string(moe.e) + " exceeds maximum " +
                 to_string(api::proof::PublicProofParams::kMaxNumExperts));
  PatternLists lists;
  LX_TRY_ASSIGN(lists.rows, narrow_list("inner index", moe.inner_indices));
  // The range check above guarantees r >= lo, so the subtraction cannot wrap, and the result is
  // below n.
  for (uint32_t r : b_rows) lists.cols.push_back(static_cast<uint32_t>(r - lo));
  return lists;
}

// Both lists must form valid patterns before anything is filled in. The salted flag and the MoE
// part are set after fill_public_from_proof, on top of what it wrote.
Result<PublicProofParams> public_params_of(const PlainProof& p, const api::proof::IncompleteBlockHeader& header,
                                           bool salted, const std::vector<uint32_t>& a_rows,
                                           const PatternLists& lists) {
  PublicProofParams pub;
  LX_TRY_ASSIGN(const auto rows, list_to_pattern(lists.rows));
  LX_TRY_ASSIGN(const auto cols, list_to_pattern(lists.cols));
  fill_public_from_proof(pub, p, header, rows, cols);
  pub.salted = salted;
  if (p.moe) {
    pub.mining_config.moe = api::proof::MoeConfig{static_cast<uint16_t>(p.moe->e), static_cast<uint16_t>(p.moe->top_k)};
    api::proof::MoEParams moe;
    moe.expert_idx = p.moe->expert_idx;
    moe.routing_offsets = p.moe->routing_end_offsets;
    // This is the root the proof claims. It is taken on trust here and recomputed from the opened
    // leaves in verify_moe_routing.
    moe.hash_routing = p.moe->routing_proof.root;
    moe.outer_indices = a_rows;
    pub.moe = std::move(moe);
  }
  return pub;
}

Result<std::vector<ByteRow>> routing_strips(const PlainProof& p, const PublicProofParams& pub,
                                            const BlakeProgram& program) {
  const std::vector<uint32_t> inner = pub.a_inner_indices();
  // The inner indices are those derived from the public parameters, and each must stand for one
  // opened row of A.
  if (inner.size() != p.a.row_indices.size())
    return platform::ensure_eq_failed("inner A indices and outer row count must match", inner.size(),
                                      p.a.row_indices.size());
  const auto rows = circuit::chip::blake3::routing_blake_hotspot_rows(pub.moe->expert_start_offset(), inner);
  std::vector<ByteRow> strips;
  strips.reserve(rows.size());
  for (uint32_t r : rows) {
    // Rows are numbered over the whole routing tree, so row 3 starts at byte 192.
    const uint64_t start = kRoutingRowBytes * r;
    auto bytes = p.moe->routing_proof.extract_bytes(start, kRoutingRowBytes);
    if (!bytes.ok()) return std::move(bytes).error().context("routing strip: extract 64 bytes at row_start=" + to_string(start));
    strips.push_back(std::move(bytes).value());
  }
  // The program was compiled for a fixed number of strips, so a different count could not be fed
  // to it.
  if (strips.size() != program.num_routing_strips)
    return platform::ensure_eq_failed("MoE s_routing strips must match num_routing_strips", strips.size(),
                                      program.num_routing_strips);
  return strips;
}

}  // namespace

// In the message, left is the root computed here and right is the one the proof carries.
platform::Error root_mismatch(const char* which, const Digest32& key, const Digest32& computed, const Digest32& root) {
  return Error("ensure_eq failed: Hash " + std::string(which) + " mismatch, job_key=" + byte_list_text(key) +
               " || left = " + byte_list_text(computed) + ", right = " + byte_list_text(root));
}

// Length of a tree's data after zero padding: 100 rows of 64 bytes are 6400 bytes, padded to 7168,
// or 7 chunks. The second half of the condition keeps the rounding itself from wrapping.
Result<uint64_t> padded_tree_bytes(uint64_t rows, uint64_t row_len) {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(rows, row_len, &bytes) || bytes > ~uint64_t{0} - (kChunkLen - 1))
    return Error("plain proof tree of " + to_string(rows) + " rows of " + to_string(row_len) +
                 " bytes does not fit in 64 bits");
  return round_up_to_chunk(bytes);
}

// Compares for equality, not as an upper bound: a tree of 7 chunks is refused with 6 leaves and
// with 8.
Status check_leaf_count(const char* name, const MerkleProof& proof, uint64_t rows, uint64_t row_len) {
  LX_TRY_ASSIGN(const uint64_t padded, padded_tree_bytes(rows, row_len));
  if (proof.total_leaves != padded / kChunkLen)
    return Error(std::string(name) + " Merkle proof: total_leaves " + to_string(proof.total_leaves) +
                 " does not match " + to_string(padded / kChunkLen) + " chunks of " + to_string(rows) + " rows of " +
                 to_string(row_len) + " bytes");
  return platform::ok_status();
}

Result<uint64_t> padded_length(const PlainProof& proof, ProofSource source) {
  // Zero instead of an error lets parse_proof fill its array for every source, with or without
  // experts.
  if (source == ProofSource::kRouting && !proof.moe) return uint64_t{0};
  const auto [rows, row_len] = tree_shape(proof, source);
  return padded_tree_bytes(rows, row_len);
}

// The pointer refers into the proof passed in and is valid only as long as that proof lives and
// keeps its MoE data.
Result<const MerkleProof*> proof_for(const PlainProof& proof, ProofSource source) {
  switch (source) {
    case ProofSource::kA: return &proof.a.proof;
    case ProofSource::kBt: return &proof.bt.proof;
    case ProofSource::kRouting:
      if (!proof.moe) return Error("ProofSource::Routing requested on a non-MoE PlainProof");
      return &proof.moe->routing_proof;
  }
  return Error("ProofSource::Routing requested on a non-MoE PlainProof");
}

// Splits an index list into an origin and a pattern of offsets from it: 5, 7, 13, 15 gives origin
// 5 and offsets 0, 2, 8, 10. The pattern is then built from the offsets alone, and the origin is
// checked against it.
Result<std::pair<PeriodicPattern, uint32_t>> list_to_pattern(const std::vector<uint32_t>& list) {
  if (list.empty()) return Error("pattern parsing error: Empty indices");
  // Strict order rules out duplicates and also ensures that v - origin below cannot wrap.
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i] <= list[i - 1]) return Error("pattern parsing error: Indices not strictly increasing");
  const uint32_t origin = list[0];
  std::vector<uint32_t> offsets;
  offsets.reserve(list.size());
  for (uint32_t v : list) offsets.push_back(v - origin);
  auto pattern = PeriodicPattern::from_list(offsets);
  if (!pattern.ok()) return std::move(pattern).error().context("pattern parsing error");
  if (!pattern->offset_is_valid(origin))
    return Error("pattern parsing error: offset " + to_string(origin) + " is not valid for pattern");
  return std::make_pair(pattern.value(), origin);
}

// Reads the first len bytes of each listed row, and returns them in the order of rows. A row whose
// bytes cannot be extracted from the proof's leaves fails the whole call.
Result<std::vector<ByteRow>> extract_strips(const MerkleProof& proof, const std::vector<uint64_t>& rows,
                                            uint64_t row_len, uint64_t len) {
  std::vector<ByteRow> strips;
  strips.reserve(rows.size());
  for (uint64_t r : rows) {
    uint64_t offset = 0;
    // Without this check a wrapped offset could point at a different row near the start of the
    // tree.
    if (__builtin_mul_overflow(r, row_len, &offset))
      return Error("row " + to_string(r) + " of " + to_string(row_len) + " bytes lies beyond 64 bits")
          .context("Failed to extract strip");
    auto bytes = proof.extract_bytes(offset, len);
    if (!bytes.ok()) return std::move(bytes).error().context("Failed to extract strip");
    strips.push_back(std::move(bytes).value());
  }
  return strips;
}

// Results follow the order of the program's slots, which is how the evaluation pairs them up; a
// slot names its tree by matrix id and its place by byte offset.
Result<std::vector<Block64>> extract_external_messages(const PlainProof& proof, const BlakeProgram& program) {
  std::vector<Block64> msgs;
  msgs.reserve(program.external_msg_slots.size());
  for (const auto& slot : program.external_msg_slots) {
    LX_TRY_ASSIGN(ProofSource source, source_of(slot.matrix_id));
    LX_TRY_ASSIGN(const MerkleProof* tree, proof_for(proof, source));
    // Asks for exactly one block, because the copy below writes as many bytes as come back.
    LX_TRY_ASSIGN(std::vector<uint8_t> bytes, tree->extract_bytes(slot.offset, sizeof(Block64)));
    Block64 block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    msgs.push_back(block);
  }
  return msgs;
}

// Computes one CV per slot of the program, in slot order. The warning setting affects only what is
// logged, never the result.
Result<std::vector<Digest32>> compute_external_cvs(const PlainProof& proof, const BlakeProgram& program,
                                                   const Digest32& key, const std::array<uint64_t, kSources>& padded_lengths,
                                                   const CvNotInProofWarning& warning) {
  std::array<std::optional<std::vector<pearl_blake3::merkle::SiblingRange>>, kSources> ranges;
  std::vector<Digest32> cvs;
  cvs.reserve(program.aux_cv_slots.size());
  for (const auto& slot : program.aux_cv_slots) {
    LX_TRY_ASSIGN(ProofSource source, source_of(slot.matrix_id));
    LX_TRY_ASSIGN(const MerkleProof* tree, proof_for(proof, source));
    // Sibling ranges depend on the tree and not on the slot, so they are computed at the first
    // slot of each matrix and reused for the later ones.
    auto& tree_ranges = ranges[slot.matrix_id];
    if (!tree_ranges) tree_ranges = tree->compute_sibling_ranges(padded_lengths[slot.matrix_id]);
    // Either warns only when the tree has no sibling ranges at all, or whenever none of them has
    // exactly the slot's start and end.
    const bool warn = warning.when == CvNotInProofWarning::When::kEmptyRangeList
                          ? tree_ranges->empty()
                          : std::none_of(tree_ranges->begin(), tree_ranges->end(), [&](const auto& r) {
                              return r.start == slot.start && r.end == slot.end;
                            });
    if (warn) platform::log_message(platform::LogLevel::kWarn, warning.target, "CV not in proof, computing recursively");
    auto cv = tree->compute_cv(slot.start, slot.end, *tree_ranges, key);
    if (!cv.ok()) return std::move(cv).error().context("Failed to compute CV");
    cvs.push_back(cv.value());
  }
  return cvs;
}

// Shows that the opened rows of A are the ones the routing assigns to this expert. The root is
// recomputed first, because entries read from the leaves mean nothing until those leaves are tied
// to the root used as hash_routing.
Status verify_moe_routing(const MoEProofParams& moe, const std::vector<uint64_t>& a_rows, const Digest32& key) {
  const auto root = moe.routing_proof.compute_root(key);
  if (!root) return Error("routing Merkle proof has no leaves");
  if (*root != moe.routing_proof.root)
    return platform::ensure_eq_failed(
        "routing Merkle membership proof failed: computed root does not match hash_routing", byte_list_text(*root),
        byte_list_text(moe.routing_proof.root));
  // An expert's entries begin where the previous expert's end: with end offsets 3, 8 and 12,
  // expert 1 starts at entry 3. Expert 0 has no predecessor and starts at 0.
  const uint64_t start =
      (moe.expert_idx == 0 || moe.expert_idx > moe.routing_end_offsets.size()) ? 0
                                                                               : moe.routing_end_offsets[moe.expert_idx - 1];
  for (size_t i = 0; i < moe.inner_indices.size() && i < a_rows.size(); ++i) {
    // Inner indices count from the expert's first entry, so start is added before scaling to
    // bytes: inner index 2 with start 3 is entry 5, at byte 20.
    const uint64_t offset = kRoutingEntryBytes * (moe.inner_indices[i] + start);
    auto bytes = moe.routing_proof.extract_bytes(offset, kRoutingEntryBytes);
    if (!bytes.ok())
      return std::move(bytes).error().context("failed to extract routing entry at inner_idx=" + to_string(i) +
                                              " (byte_offset=" + to_string(offset) + ")");
    // Reads the little-endian form that the routing tree stores. Each byte is widened to unsigned
    // 32 bits before its shift, so a high top byte cannot reach a sign bit.
    const uint32_t entry = static_cast<uint32_t>((*bytes)[0]) | (static_cast<uint32_t>((*bytes)[1]) << 8) |
                           (static_cast<uint32_t>((*bytes)[2]) << 16) | (static_cast<uint32_t>((*bytes)[3]) << 24);
    if (entry != a_rows[i])
      return platform::ensure_eq_failed("routing mismatch: routing[" + to_string(moe.expert_idx) + "][" +
                                            to_string(moe.inner_indices[i]) + "] = " + to_string(entry) +
                                            " but outer_indices[" + to_string(i) + "] = " + to_string(a_rows[i]),
                                        entry, a_rows[i]);
  }
  return platform::ok_status();
}

// The steps depend on their order: widths before casts, limits and tree shapes before compilation,
// and compilation before extraction, since the program lists the slots to read.
Result<ParsedProof> parse_proof(const PlainProof& p, const api::proof::IncompleteBlockHeader& header, bool salted) {
  LX_TRY_STATUS(check_field_widths(p));
  // Row indices of A must lie below m; with experts these same values are later compared with the
  // routing entries.
  for (uint64_t r : p.a.row_indices)
    if (r >= p.m) return Error("routing entry " + to_string(r) + " out of range for t=" + to_string(p.m));
  LX_TRY_ASSIGN(std::vector<uint32_t> a_rows, narrow_list("A row index", p.a.row_indices));
  LX_TRY_ASSIGN(std::vector<uint32_t> b_rows, narrow_list("B^T row index", p.bt.row_indices));
  LX_TRY_ASSIGN(PatternLists lists, pattern_lists(p, a_rows, b_rows));
  LX_TRY_ASSIGN(PublicProofParams pub, public_params_of(p, header, salted, a_rows, lists));

  // The limits come before anything divides by the rank, sizes a tree or reads a
  // leaf: a proof's bytes choose k, rank and the dimensions.
  LX_TRY_STATUS(pub.sanity_check());
  LX_TRY_STATUS(check_merkle_proofs(p));

  LX_TRY_ASSIGN(api::proof::CompiledPublicParams compiled, api::proof::compile(pub));
  const BlakeProgram& program = compiled.program;
  // The largest multiple of the rank within k: k = 1000 and rank 64 give 960. The remaining bytes
  // of each opened row are left out of the strips.
  const uint64_t strip_len = p.k - p.k % p.rank;

  PrivateProofParams priv;
  if (p.moe) {
    LX_TRY_ASSIGN(priv.s_routing, routing_strips(p, pub, program));
  }
  // Rows are spaced k bytes apart in the tree although only strip_len bytes of each are read, so
  // both lengths are passed.
  LX_TRY_ASSIGN(priv.s_a, extract_strips(p.a.proof, p.a.row_indices, p.k, strip_len));
  LX_TRY_ASSIGN(priv.s_b, extract_strips(p.bt.proof, p.bt.row_indices, p.k, strip_len));
  LX_TRY_ASSIGN(priv.external_msgs, extract_external_messages(p, program));
  const Digest32 key = pub.job_key();
  std::array<uint64_t, kSources> padded{};
  for (size_t source = 0; source < kSources; ++source) {
    LX_TRY_ASSIGN(padded[source], padded_length(p, static_cast<ProofSource>(source)));
  }
  LX_TRY_ASSIGN(priv.external_cvs, compute_external_cvs(p, program, key, padded));

  std::optional<Digest32> routing;
  if (pub.moe) routing = pub.moe->hash_routing;
  // Recomputes the roots of A and B from the strips, messages and CVs gathered above. This
  // comparison is what ties the extracted private data to the roots in the proof.
  LX_TRY_ASSIGN(auto roots, program.evaluate_blake(circuit::chip::blake3::key_words_from_bytes(key), priv, routing));
  if (roots.first != p.a.proof.root) return root_mismatch("A", key, roots.first, p.a.proof.root);
  if (roots.second != p.bt.proof.root) return root_mismatch("B", key, roots.second, p.bt.proof.root);
  // The evaluation returns roots for A and B only, so the routing root and entries are checked
  // here.
  if (p.moe) LX_TRY_STATUS(verify_moe_routing(*p.moe, p.a.row_indices, key));
  return ParsedProof{std::move(pub), std::move(priv)};
}

}  // namespace zk_pow::ffi::plain_proof
