// The proof builders and the flat entry points lx_proof_build,
// lx_proof_build_witness and lx_proof_witness_blocks.
#include "proof/ffi/lib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "proof/ffi/lx_proof.h"
#include "proof/ffi/mining_config.h"
#include "proof/pearl_blake3/hasher.h"
#include "proof/platform/par.h"

namespace lx_proof_ffi {
namespace {

using pearl_blake3::hasher::Blake3Hasher;
using pearl_blake3::merkle::CHUNK_LEN;
using platform::Error;
using witness::kBlockBytes;
using witness::kChunksPerBlock;
using witness::MatrixWitness;

// Builds a text proof that opens chosen rows of two matrices, A and B^T, against their BLAKE3
// commitments. Both builders check their arguments, use proof_rows to match the configuration with
// the layout and to derive the job key and row lists, prove each matrix, and let finish encode the
// result. Host matrices are first turned into a witness of blocks and sub-roots, the form a device
// supplies, so all matrix proofs go through witness::build_matrix_proof_witness. Sub-roots of a
// zero B^T are kept in ZERO_SUBROOTS, which calls share under its lock.
constexpr int32_t kLayoutCount = mining_config::kTileLayoutCount;

Error prefixed(const char* prefix, const Error& e) { return Error(prefix + e.message()); }

template <class T>
Result<T> with_prefix(const char* prefix, Result<T> r) {
  if (r.ok()) return r;
  return prefixed(prefix, r.error());
}

// The sum is made in 64 bits, so origin 2147483647 with offset 1 gives row 2147483648 instead of
// overflowing.
std::vector<uint64_t> shifted(int32_t origin, const std::vector<uint32_t>& offsets) {
  std::vector<uint64_t> rows;
  rows.reserve(offsets.size());
  // Sign-extended origin: a negative one wraps to a huge row that the range check refuses.
  for (uint32_t off : offsets) rows.push_back(static_cast<uint64_t>(int64_t{origin} + int64_t{off}));
  return rows;
}

// The bytes of block b that its sub-root covers: min(W - 256b, 256) chunks, the
// last chunk zero-padded when the matrix ends inside it.
Cv block_subroot(const Blake3Hasher& h, Bytes matrix, const witness::Geometry& g, uint64_t b) {
  // b must be below g.blocks, or the chunk subtraction wraps. With 300 chunks, block 1 starts at
  // byte 262144 and covers 44 chunks. The start is passed on because BLAKE3 mixes each chunk's
  // position into its hash.
  const uint64_t start = b * kBlockBytes;
  const uint64_t len = std::min(g.chunks - b * kChunksPerBlock, kChunksPerBlock) * CHUNK_LEN;
  if (start + len <= matrix.size()) return h.subtree_cv(matrix.subspan(start, len), start);
  std::vector<uint8_t> tail(len, 0);
  std::memcpy(tail.data(), matrix.data() + start, matrix.size() - start);
  return h.subtree_cv(tail, start);
}

MatrixMerkleProof paired(pearl_blake3::merkle::MerkleProof proof, const std::vector<uint64_t>& rows) {
  return MatrixMerkleProof{std::move(proof), rows};
}

Result<std::string> finish(const PlainProof& proof, char* out_b64, size_t out_cap) {
  LX_TRY_ASSIGN(std::string text, encode_plain_proof(proof));
  // The terminator needs a byte too: 100 characters require a capacity of 101. On refusal out_b64
  // is left unwritten.
  if (text.size() >= out_cap) {
    return Error("out_b64 too small: need " + std::to_string(text.size() + 1) + " bytes, cap " +
                 std::to_string(out_cap));
  }
  std::memcpy(out_b64, text.data(), text.size());
  out_b64[text.size()] = '\0';
  return text;
}

Error invalid_layout(int32_t layout) {
  // The list of values is fixed text and does not follow kLayoutCount; change both together.
  return Error("invalid tile_layout " + std::to_string(layout) + " (expected 0, 1, 2, 3, 4, or 5)");
}

// Turns the outcome of an entry point into its result code and error text.
int32_t report(const platform::Status& s, char* err, size_t err_cap) {
  if (s.ok()) return 0;
  write_error_text(err, err_cap, error_text(s.error()));
  return -1;
}

// The entry points never unwind into C callers: an internal fault ends the process.
template <class F>
int32_t guarded(F&& f) {
  // This covers allocation failures as well: they abort rather than return -1.
  try {
    return f();
  } catch (...) {
    std::abort();
  }
}

// Borrows the caller's header and configuration pointers, so it must not outlive the entry point's
// call.
struct BuildArgs {
  const uint8_t* header;
  size_t header_len;
  const uint8_t* config;
  size_t config_len;
  int32_t m, n, k, rank, t_rows, t_cols, tile_layout;
};

platform::Status build_from_host(const BuildArgs& a, const int8_t* amat, const int8_t* bt, char* out_b64,
                                 size_t out_cap) {
  if (a.header == nullptr || a.config == nullptr || amat == nullptr || out_b64 == nullptr)
    return Error("null pointer");
  // Must come before the casts to uint64_t below, which would turn a negative dimension into a
  // huge one.
  if (a.m <= 0 || a.n <= 0 || a.k <= 0 || a.rank <= 0) return Error("invalid dimensions");
  if (a.tile_layout < 0 || a.tile_layout >= kLayoutCount) return invalid_layout(a.tile_layout);
  LX_TRY_ASSIGN(const ProofRows rows, proof_rows(a.header, a.header_len, a.config, a.config_len, a.k, a.rank,
                                                 a.t_rows, a.t_cols, a.tile_layout));
  LX_TRY_ASSIGN(const witness::Geometry ga, witness::geometry(uint64_t(a.m), uint64_t(a.k)));
  // The caller passes no length, so the view's size comes from m and k alone; amat must really
  // hold ga.bytes bytes. The same holds for bt with n and k.
  const Bytes a_bytes(reinterpret_cast<const uint8_t*>(amat), ga.bytes);
  PlainProof proof{uint64_t(a.m), uint64_t(a.n), uint64_t(a.k), uint64_t(a.rank), {}, {}, std::nullopt};
  LX_TRY_ASSIGN(proof.a, with_prefix("A: ", build_matrix_proof(a_bytes, uint64_t(a.m), uint64_t(a.k),
                                                               rows.job_key, rows.a_rows)));
  // A null bt is valid input and stands for an all-zero B^T, which is proved without a buffer.
  if (bt != nullptr) {
    LX_TRY_ASSIGN(const witness::Geometry gb, witness::geometry(uint64_t(a.n), uint64_t(a.k)));
    const Bytes bt_bytes(reinterpret_cast<const uint8_t*>(bt), gb.bytes);
    LX_TRY_ASSIGN(proof.bt, with_prefix("B^T: ", build_matrix_proof(bt_bytes, uint64_t(a.n), uint64_t(a.k),
                                                                   rows.job_key, rows.bt_rows)));
  } else {
    LX_TRY_ASSIGN(proof.bt, with_prefix("B^T: ", build_zero_matrix_proof(uint64_t(a.n), uint64_t(a.k),
                                                                        rows.job_key, rows.bt_rows)));
  }
  LX_TRY_STATUS(finish(proof, out_b64, out_cap));
  return platform::ok_status();
}

Result<MatrixMerkleProof> bt_from_witness(const BuildArgs& a, const ProofRows& rows, const MatrixWitness& w) {
  const uint64_t n = uint64_t(a.n), k = uint64_t(a.k);
  // A witness with neither a block map nor sub-roots means an all-zero B^T. Its sub-roots are
  // computed here instead of being supplied.
  if (!w.blocks && w.sub_roots.empty()) {
    LX_TRY_ASSIGN(MatrixMerkleProof zero, build_zero_matrix_proof(n, k, rows.job_key, rows.bt_rows));
    // If the device sent a root, it must equal the zero matrix's root under this job key;
    // otherwise the proof would open a different commitment.
    if (w.root && *w.root != zero.proof.root) return Error("zero-matrix root does not match device commitment");
    return zero;
  }
  LX_TRY_ASSIGN(auto proof, witness::build_matrix_proof_witness(n, k, rows.job_key, rows.bt_rows, w));
  return paired(std::move(proof), rows.bt_rows);
}

platform::Status build_from_witness(const BuildArgs& a, const lx_matrix_witness* aw,
                                    const lx_matrix_witness* bw, char* out_b64, size_t out_cap) {
  // Unlike bt in build_from_host, bw may not be null: a zero B^T is expressed by an empty witness.
  if (a.header == nullptr || a.config == nullptr || aw == nullptr || bw == nullptr || out_b64 == nullptr)
    return Error("null pointer");
  if (a.m <= 0 || a.n <= 0 || a.k <= 0 || a.rank <= 0 || a.t_rows < 0 || a.t_cols < 0)
    return Error("invalid dimensions");
  if (a.tile_layout < 0 || a.tile_layout >= kLayoutCount) return invalid_layout(a.tile_layout);
  LX_TRY_ASSIGN(const MatrixWitness a_wit, with_prefix("A: ", witness::matrix_witness_from_c(*aw)));
  LX_TRY_ASSIGN(const MatrixWitness bt_wit, with_prefix("B^T: ", witness::matrix_witness_from_c(*bw)));
  LX_TRY_ASSIGN(const ProofRows rows, proof_rows(a.header, a.header_len, a.config, a.config_len, a.k, a.rank,
                                                 a.t_rows, a.t_cols, a.tile_layout));
  PlainProof proof{uint64_t(a.m), uint64_t(a.n), uint64_t(a.k), uint64_t(a.rank), {}, {}, std::nullopt};
  LX_TRY_ASSIGN(auto a_proof, with_prefix("A: ", witness::build_matrix_proof_witness(
                                                     uint64_t(a.m), uint64_t(a.k), rows.job_key, rows.a_rows, a_wit)));
  proof.a = paired(std::move(a_proof), rows.a_rows);
  LX_TRY_ASSIGN(proof.bt, with_prefix("B^T: ", bt_from_witness(a, rows, bt_wit)));
  LX_TRY_STATUS(finish(proof, out_b64, out_cap));
  return platform::ok_status();
}

int32_t witness_blocks(int32_t tile_layout, int32_t is_bt, int32_t t_origin, int32_t dim, int32_t k,
                       uint32_t* out_indices, size_t out_cap) {
  // Tells a caller which blocks to supply for a later witness proof. To get the rows that
  // proof_rows derives, pass m and t_rows for A, or n and t_cols with is_bt set for B^T. Failures
  // give -1 without a text.
  const auto layout = mining_config::tile_layout(tile_layout);
  if (!layout) return -1;
  if (out_indices == nullptr || k <= 0 || dim <= 0 || t_origin < 0) return -1;
  const std::vector<uint64_t> rows = shifted(t_origin, is_bt ? layout->col_offsets : layout->row_offsets);
  for (uint64_t r : rows) {
    if (r >= uint64_t(dim)) return -1;
  }
  // The u32 check below looks at the last entry alone, so it relies on this list being in
  // ascending order.
  const std::vector<uint64_t> blocks = witness::needed_blocks(uint64_t(dim), uint64_t(k), rows);
  // Tested before the first write, so a refused call leaves out_indices untouched.
  if (blocks.size() > out_cap) return -1;
  // A block index must fit the u32 it is written as; refuse rather than truncate.
  if (!blocks.empty() && blocks.back() > UINT32_MAX) return -1;
  for (size_t i = 0; i < blocks.size(); ++i) out_indices[i] = static_cast<uint32_t>(blocks[i]);
  return static_cast<int32_t>(blocks.size());
}

}  // namespace

// Holds a single entry for the whole process. Read or replace it only with its mutex held, as
// build_zero_matrix_proof does.
ZeroSubrootCache ZERO_SUBROOTS;

void write_error_text(char* err, size_t err_cap, const std::string& text) {
  if (err == nullptr || err_cap == 0) return;
  // One byte is kept for the terminator and longer text is cut: "null pointer" with a capacity of
  // 8 becomes "null po".
  const size_t n = std::min(err_cap - 1, text.size());
  std::memcpy(err, text.data(), n);
  err[n] = '\0';
}

std::string error_text(const platform::Error& e) { return e.message(); }

Result<ProofRows> proof_rows(const uint8_t* header, size_t header_len, const uint8_t* config, size_t config_len,
                             int32_t k, int32_t rank, int32_t t_rows, int32_t t_cols, int32_t tile_layout) {
  // The length is settled first, because the comparison below reads config without a bound of its
  // own.
  if (config_len != mining_config::kConfigBytes)
    return Error("mining_config must be 52 bytes, got " + std::to_string(config_len));
  const auto layout = mining_config::tile_layout(tile_layout);
  if (!layout) return invalid_layout(tile_layout);
  LX_TRY_STATUS(mining_config::validate_tile_anchor(layout->row_offsets, layout->col_offsets,
                                                    static_cast<uint32_t>(t_rows), static_cast<uint32_t>(t_cols)));
  // The configuration holds 16 bits of rank: a larger rank would match by its low
  // bits alone and be proved as a different rank, so it is refused.
  if (rank < 0 || rank > kMaxRank) return Error("rank " + std::to_string(rank) + " does not fit 16 bits");
  LX_TRY_ASSIGN(const auto expected, mining_config::mining_config_bytes(static_cast<uint32_t>(k),
                                                                        static_cast<uint32_t>(rank),
                                                                        layout->row_offsets, layout->col_offsets));
  // The configuration is rebuilt from k, rank and the layout and must match byte for byte.
  // Otherwise the job key, which hashes the caller's bytes, would belong to other parameters than
  // the rows being opened.
  if (std::memcmp(expected.data(), config, expected.size()) != 0)
    return Error("mining_config bytes do not match tile_layout row/col patterns");
  ProofRows rows;
  // The job key is the digest of header followed by configuration; changing the order or either
  // part changes every commitment made under it.
  std::vector<uint8_t> keyed_input(header, header + header_len);
  keyed_input.insert(keyed_input.end(), config, config + config_len);
  rows.job_key = pearl_blake3::hasher::blake3_digest(keyed_input);
  rows.a_rows = shifted(t_rows, layout->row_offsets);
  rows.bt_rows = shifted(t_cols, layout->col_offsets);
  return rows;
}

std::vector<uint8_t> padded_block(Bytes matrix, uint64_t block) {
  // Always the full 262144 bytes, zero past the matrix's end, so the last block
  // of any matrix size reads like a device block.
  std::vector<uint8_t> out(kBlockBytes, 0);
  // For a matrix of 300000 bytes, block 1 copies 37856 bytes and leaves zeros after them. Block 2
  // starts past the end and stays all zero; without the test below, its size subtraction would
  // wrap.
  const uint64_t start = block * kBlockBytes;
  if (start < matrix.size()) {
    std::memcpy(out.data(), matrix.data() + start, std::min<uint64_t>(kBlockBytes, matrix.size() - start));
  }
  return out;
}

Result<MatrixMerkleProof> build_matrix_proof(Bytes matrix, uint64_t rows, uint64_t k, const Key& job_key,
                                             const std::vector<uint64_t>& row_list) {
  LX_TRY_ASSIGN(const witness::Geometry g, witness::geometry(rows, k));
  if (matrix.size() != g.bytes)
    return Error("matrix is " + std::to_string(matrix.size()) + " bytes, need " + std::to_string(g.bytes));
  // Also stops the wrapped rows that shifted makes from a negative origin, before blocks are
  // looked up for them.
  for (uint64_t r : row_list) {
    if (r >= rows) return Error("proof row index out of range (rows=" + std::to_string(rows) + ")");
  }
  // The needed blocks, padded as a device would hand them over.
  const std::vector<uint64_t> needed = witness::needed_blocks(rows, k, row_list);
  // Owns the padded copies. The witness holds only views into them, so storage must live until the
  // proof is built.
  std::vector<std::vector<uint8_t>> storage;
  storage.reserve(needed.size());
  MatrixWitness w;
  auto& blocks = w.blocks.emplace();
  for (uint64_t b : needed) {
    storage.push_back(padded_block(matrix, b));
    blocks[b] = Bytes(storage.back());
  }
  // Opening a few rows still needs the hashes of the blocks left out, so the sub-roots cover the
  // whole matrix. A matrix of one block has no others, and its list stays empty.
  if (g.blocks >= 2) {
    const Blake3Hasher h = Blake3Hasher::with_key(job_key);
    // Sized before the parallel loop so that each task writes just its own slot and needs no lock.
    w.sub_roots.resize(g.blocks);
    platform::par::for_each_index(g.blocks, [&](size_t b) { w.sub_roots[b] = block_subroot(h, matrix, g, b); });
  }
  LX_TRY_ASSIGN(auto proof, witness::build_matrix_proof_witness(rows, k, job_key, row_list, w));
  return paired(std::move(proof), row_list);
}

std::vector<Cv> zero_subroots(uint64_t rows, uint64_t k, const Key& job_key) {
  const auto g = witness::geometry(rows, k);
  // Bad dimensions give an empty list, not an error; build_zero_matrix_proof checks them
  // beforehand.
  if (!g.ok()) return {};
  static const std::vector<uint8_t> zeros(kBlockBytes, 0);
  const Blake3Hasher h = Blake3Hasher::with_key(job_key);
  std::vector<Cv> out(g->blocks);
  // Zero blocks do not share one sub-root, because the byte offset enters the hash, so each is
  // computed. With 300 chunks, block 0 hashes 256 chunks at offset 0 and block 1 hashes 44 at
  // 262144.
  platform::par::for_each_index(g->blocks, [&](size_t b) {
    const uint64_t chunks = std::min(g->chunks - b * kChunksPerBlock, kChunksPerBlock);
    out[b] = h.subtree_cv(Bytes(zeros.data(), chunks * CHUNK_LEN), b * kBlockBytes);
  });
  return out;
}

Result<MatrixMerkleProof> build_zero_matrix_proof(uint64_t rows, uint64_t k, const Key& job_key,
                                                  const std::vector<uint64_t>& row_list) {
  // Checked before the cache is touched, so an invalid size cannot push out a usable entry.
  LX_TRY_STATUS(witness::geometry(rows, k));
  // Held until the function returns, so entry cannot be replaced while in use; concurrent
  // zero-matrix proofs therefore run one after another.
  std::lock_guard<std::mutex> lock(ZERO_SUBROOTS.mu);
  auto& entry = ZERO_SUBROOTS.entry;
  // Sub-roots depend on the key and both dimensions, so a change in any of them replaces the
  // entry. Callers alternating between two sizes recompute each time.
  if (!entry || entry->key != job_key || entry->rows != rows || entry->cols != k) {
    entry = ZeroSubroots{zero_subroots(rows, k, job_key), job_key, rows, k};
    ++ZERO_SUBROOTS.computations;
  }
  MatrixWitness w;  // no block map: every block reads as zeros
  // A copy, which leaves the cached list intact for the next call.
  w.sub_roots = entry->sub_roots;
  LX_TRY_ASSIGN(auto proof, witness::build_matrix_proof_witness(rows, k, job_key, row_list, w));
  return paired(std::move(proof), row_list);
}

}  // namespace lx_proof_ffi

using lx_proof_ffi::BuildArgs;

// Returns 0 with a terminated text in out_b64, or -1 with the reason in err. err may be null if
// the caller does not want it.
extern "C" int32_t lx_proof_build(const uint8_t* header, size_t header_len, const uint8_t* mining_config,
                                  size_t mining_config_len, const int8_t* a, const int8_t* bt, int32_t m,
                                  int32_t n, int32_t k, int32_t rank, int32_t t_rows, int32_t t_cols,
                                  int32_t tile_layout, char* out_b64, size_t out_cap, char* err,
                                  size_t err_cap) {
  return lx_proof_ffi::guarded([&] {
    const BuildArgs args{header, header_len, mining_config, mining_config_len, m, n, k, rank, t_rows, t_cols,
                         tile_layout};
    return lx_proof_ffi::report(lx_proof_ffi::build_from_host(args, a, bt, out_b64, out_cap), err, err_cap);
  });
}

extern "C" int32_t lx_proof_build_witness(const uint8_t* header, size_t header_len, const uint8_t* mining_config,
                                          size_t mining_config_len, const lx_matrix_witness* a_witness,
                                          const lx_matrix_witness* bt_witness, int32_t m, int32_t n, int32_t k,
                                          int32_t rank, int32_t t_rows, int32_t t_cols, int32_t tile_layout,
                                          char* out_b64, size_t out_cap, char* err, size_t err_cap) {
  return lx_proof_ffi::guarded([&] {
    const BuildArgs args{header, header_len, mining_config, mining_config_len, m, n, k, rank, t_rows, t_cols,
                         tile_layout};
    return lx_proof_ffi::report(lx_proof_ffi::build_from_witness(args, a_witness, bt_witness, out_b64, out_cap),
                                err, err_cap);
  });
}

// Returns the number of indices written, or -1.
extern "C" int32_t lx_proof_witness_blocks(int32_t tile_layout, int32_t is_bt, int32_t t_origin, int32_t dim,
                                           int32_t k, uint32_t* out_indices, size_t out_cap) {
  return lx_proof_ffi::guarded(
      [&] { return lx_proof_ffi::witness_blocks(tile_layout, is_bt, t_origin, dim, k, out_indices, out_cap); });
}
