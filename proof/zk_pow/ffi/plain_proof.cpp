// Reading and writing the plain proof's compact byte form.
#include "proof/zk_pow/ffi/plain_proof.h"

#include <sstream>

namespace zk_pow::ffi::plain_proof {
namespace {

using platform::Error;
using platform::encoding::Reader;
using platform::encoding::Writer;

Result<std::vector<uint64_t>> read_u64_list(Reader& r) {
  // The count sizes the vector before any element is read, so whatever limit get_len applies for
  // 8-byte elements is what bounds the allocation.
  LX_TRY_ASSIGN(size_t n, r.get_len(sizeof(uint64_t)));
  std::vector<uint64_t> v(n);
  for (uint64_t& x : v) {
    LX_TRY_ASSIGN(x, r.get<uint64_t>());
  }
  return v;
}

Result<std::vector<uint32_t>> read_u32_list(Reader& r) {
  LX_TRY_ASSIGN(size_t n, r.get_len(sizeof(uint32_t)));
  std::vector<uint32_t> v(n);
  for (uint32_t& x : v) {
    LX_TRY_ASSIGN(x, r.get<uint32_t>());
  }
  return v;
}

Result<MoEProofParams> read_moe(Reader& r) {
  MoEProofParams moe;
  // Field order and widths mirror write_moe exactly: 8 bytes each for e and top_k, 2 for
  // expert_idx, then 4-byte offsets and 8-byte indices. A change on one side needs the same change
  // on the other.
  LX_TRY_ASSIGN(moe.e, r.get<uint64_t>());
  LX_TRY_ASSIGN(moe.top_k, r.get<uint64_t>());
  LX_TRY_ASSIGN(moe.expert_idx, r.get<uint16_t>());
  LX_TRY_ASSIGN(moe.routing_end_offsets, read_u32_list(r));
  LX_TRY_ASSIGN(moe.inner_indices, read_u64_list(r));
  LX_TRY_ASSIGN(moe.routing_proof, MerkleProof::decode(r));
  return moe;
}

void write_moe(Writer& w, const MoEProofParams& moe) {
  w.put<uint64_t>(moe.e);
  w.put<uint64_t>(moe.top_k);
  w.put<uint16_t>(moe.expert_idx);
  w.put_len(moe.routing_end_offsets.size());
  for (uint32_t x : moe.routing_end_offsets) w.put<uint32_t>(x);
  w.put_len(moe.inner_indices.size());
  for (uint64_t x : moe.inner_indices) w.put<uint64_t>(x);
  moe.routing_proof.encode(w);
}

Result<PlainProof> read_fields(Reader& r) {
  PlainProof p;
  LX_TRY_ASSIGN(p.m, r.get<uint64_t>());
  LX_TRY_ASSIGN(p.n, r.get<uint64_t>());
  LX_TRY_ASSIGN(p.k, r.get<uint64_t>());
  LX_TRY_ASSIGN(p.rank, r.get<uint64_t>());
  LX_TRY_ASSIGN(p.a, decode_matrix_proof(r));
  LX_TRY_ASSIGN(p.bt, decode_matrix_proof(r));
  LX_TRY_ASSIGN(uint8_t tag, r.get<uint8_t>());
  // Tag 0 leaves p.moe empty. Any value but 0 and 1 is an error, so the tag cannot vary between
  // byte forms of one proof.
  if (tag == 1) {
    LX_TRY_ASSIGN(p.moe, read_moe(r));
  } else if (tag != 0) {
    return Error("invalid value: integer `" + std::to_string(tag) + "`, expected option tag 0 or 1");
  }
  // Bytes left over are refused: a proof with tag 0 and one further byte fails here even though
  // all its fields were read.
  if (!r.empty()) return Error("trailing bytes after struct PlainProof");
  return p;
}

}  // namespace

void encode_matrix_proof(Writer& w, const MerkleProof& proof, const std::vector<uint64_t>& row_indices) {
  proof.encode(w);
  w.put_len(row_indices.size());
  for (uint64_t x : row_indices) w.put<uint64_t>(x);
}

Result<MatrixMerkleProof> decode_matrix_proof(Reader& r) {
  MatrixMerkleProof p;
  LX_TRY_ASSIGN(p.proof, MerkleProof::decode(r));
  LX_TRY_ASSIGN(p.row_indices, read_u64_list(r));
  return p;
}

std::string debug_string(const MatrixMerkleProof& p) {
  std::ostringstream out;
  auto list = [&](const auto& v) {
    out << "[";
    // The unary plus promotes each element to an integer type of at least int size, so a root byte
    // of 65 prints as 65 and not as the letter A.
    for (size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << +v[i];
    out << "]";
  };
  out << "MatrixMerkleProof { leaf_indices: ";
  list(p.proof.leaf_indices);
  out << ", row_indices: ";
  list(p.row_indices);
  out << ", root: ";
  list(p.proof.root);
  out << ", leaf_count: " << p.proof.leaf_data.size() << ", sibling_count: " << p.proof.siblings.size()
      << " }";
  return out.str();
}

namespace {
// The common prefix of both byte forms. For a proof without MoE data, serialize() yields these
// bytes plus a single 0, and serialize_legacy() yields them alone.
void write_six_fields(Writer& w, const PlainProof& p) {
  w.put<uint64_t>(p.m);
  w.put<uint64_t>(p.n);
  w.put<uint64_t>(p.k);
  w.put<uint64_t>(p.rank);
  encode_matrix_proof(w, p.a.proof, p.a.row_indices);
  encode_matrix_proof(w, p.bt.proof, p.bt.row_indices);
}
}  // namespace

// Leaves moe out even when it is set, so only a proof without MoE data comes back equal through
// deserialize_compat.
std::vector<uint8_t> PlainProof::serialize_legacy() const {
  Writer w;
  write_six_fields(w, *this);
  return w.take();
}

std::vector<uint8_t> PlainProof::serialize() const {
  Writer w;
  write_six_fields(w, *this);
  w.put<uint8_t>(moe ? 1 : 0);
  if (moe) write_moe(w, *moe);
  return w.take();
}

Result<PlainProof> PlainProof::deserialize(const std::vector<uint8_t>& bytes) {
  Reader r(bytes);
  return read_fields(r);
}

Result<PlainProof> PlainProof::deserialize_compat(const std::vector<uint8_t>& bytes) {
  if (auto current = deserialize(bytes); current.ok()) return current;
  std::vector<uint8_t> legacy = bytes;
  // In the first attempt a legacy input of N bytes runs out at the option tag. With the 0
  // appended, the tag reads as "absent" and all N + 1 bytes are used up, which satisfies the
  // trailing-bytes check.
  legacy.push_back(0);
  auto second = deserialize(legacy);
  if (second.ok()) return second;
  return std::move(second).error().context("not a valid PlainProof (tried current and legacy V1 formats)");
}

}  // namespace zk_pow::ffi::plain_proof
