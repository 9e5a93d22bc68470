// Share witnesses: the block geometry of a matrix's chunk tree, the blocks a
// tile's rows need, the library's view of an lx_matrix_witness, and the Merkle
// proof rebuilt (and checked) from a witness. Pure functions over borrowed
// witness bytes; safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "proof/ffi/lx_proof.h"
#include "proof/pearl_blake3/merkle.h"
#include "proof/platform/error.h"

namespace lx_proof_ffi::witness {

using pearl_blake3::merkle::Bytes;
using pearl_blake3::merkle::Cv;
using pearl_blake3::merkle::Key;
using pearl_blake3::merkle::MerkleProof;
using platform::Result;
using platform::Status;

inline constexpr uint64_t kBlockBytes = LX_PROOF_BLOCK_BYTES;  // 2^18
inline constexpr uint64_t kChunksPerBlock = kBlockBytes / pearl_blake3::merkle::CHUNK_LEN;
// Reductions from the chunks of a block up to its sub-root.
inline constexpr unsigned kBlockLevels = 8;
static_assert((uint64_t{1} << kBlockLevels) == kChunksPerBlock);
// Chunks one matrix proof may open: far above any tile (16 rows of 4 chunks),
// low enough that a hostile row length cannot make the builder allocate gigabytes.
inline constexpr uint64_t kMaxProofLeaves = 65536;

// W chunks and X blocks of a matrix of `rows` rows of k bytes, zero-padded.
struct Geometry {
  uint64_t bytes = 0;   // R * k
  uint64_t chunks = 0;  // W = ceil(R * k / 1024)
  uint64_t blocks = 0;  // X = ceil(W / 256)
};
// Fails when R * k does not fit 64 bits.
Result<Geometry> geometry(uint64_t rows, uint64_t k);

// Ascending distinct indices of the blocks that the given rows touch (rows below R, k >= 1).
std::vector<uint64_t> needed_blocks(uint64_t rows, uint64_t k, const std::vector<uint64_t>& row_list);
// An upper bound of the chunks the rows touch (their sum over rows), without listing them.
uint64_t opened_chunk_bound(uint64_t k, const std::vector<uint64_t>& row_list);

// One matrix's witness. The block bytes are borrowed from the caller and must
// outlive the witness.
struct MatrixWitness {
  std::optional<std::map<uint64_t, Bytes>> blocks;  // none: every block reads as zeros
  std::vector<Cv> sub_roots;                        // by block index; may be empty
  std::optional<Cv> root;                           // the device's commitment
};

// Reads an lx_matrix_witness by the boundary's rules (a repeated block index:
// the later block wins).
Result<MatrixWitness> matrix_witness_from_c(const lx_matrix_witness& c);

// The 262144 bytes of block `index`: from the witness's map, or zeros without one.
Result<Bytes> block_slice(const MatrixWitness& w, uint64_t index);

// Nothing when the witness has no root or `rebuilt` equals it.
Status check_root(const Cv& rebuilt, const MatrixWitness& w);

// The multi-leaf proof of every chunk the rows touch, rebuilt from the witness:
// only the needed blocks are hashed (each checked against its sub-root), the
// upper layers come from the sub-roots, and the root is checked against the
// witness's root when it has one.
Result<MerkleProof> build_matrix_proof_witness(uint64_t rows, uint64_t k, const Key& job_key,
                                               const std::vector<uint64_t>& row_list,
                                               const MatrixWitness& w);

}  // namespace lx_proof_ffi::witness
