// The proof builders behind the flat entry points: which rows a tile opens and
// the job key, proofs from host matrices and of an all-zero matrix (with the
// process-wide cache of its block sub-roots), and the error-text helper every
// entry point uses. Thread-safe: the only shared state is the mutex-guarded cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "proof/ffi/plain_proof.h"
#include "proof/ffi/witness.h"
#include "proof/pearl_blake3/merkle.h"
#include "proof/platform/error.h"

namespace lx_proof_ffi {

using pearl_blake3::merkle::Bytes;
using pearl_blake3::merkle::Cv;
using pearl_blake3::merkle::Key;
using platform::Result;

// The largest rank the 16-bit field of the mining configuration holds.
inline constexpr int64_t kMaxRank = 0xFFFF;

struct ProofRows {
  std::vector<uint64_t> a_rows;   // t_rows plus each row offset, in layout order
  Key job_key{};                  // BLAKE3(header || 52 configuration bytes)
  std::vector<uint64_t> bt_rows;  // t_cols plus each column offset, in layout order
};

// Checks the configuration against the layout, k and rank and the origin against
// the layout's anchors, and yields the opened rows and the job key.
Result<ProofRows> proof_rows(const uint8_t* header, size_t header_len, const uint8_t* config,
                             size_t config_len, int32_t k, int32_t rank, int32_t t_rows,
                             int32_t t_cols, int32_t tile_layout);

// Block b of a matrix as a device hands it over: 262144 bytes, zero past the end.
std::vector<uint8_t> padded_block(Bytes matrix, uint64_t block);

// The proof of `row_list` of a host matrix of `rows` rows of k bytes.
Result<MatrixMerkleProof> build_matrix_proof(Bytes matrix, uint64_t rows, uint64_t k,
                                             const Key& job_key,
                                             const std::vector<uint64_t>& row_list);

// The proof of `row_list` of the all-zero rows x k matrix; its block sub-roots
// are cached for the last (job key, rows, k).
Result<MatrixMerkleProof> build_zero_matrix_proof(uint64_t rows, uint64_t k, const Key& job_key,
                                                  const std::vector<uint64_t>& row_list);

// The sub-roots of every block of the all-zero rows x k matrix, hashed on the pool.
std::vector<Cv> zero_subroots(uint64_t rows, uint64_t k, const Key& job_key);

// One cached set of all-zero sub-roots.
struct ZeroSubroots {
  std::vector<Cv> sub_roots;
  Key key{};
  uint64_t rows = 0;
  uint64_t cols = 0;
};

// The process-wide one-entry cache; `mu` guards `entry` and is held for a whole
// zero-matrix proof. `computations` counts fills (for tests and benchmarks).
struct ZeroSubrootCache {
  std::mutex mu;
  std::optional<ZeroSubroots> entry;  // guarded by mu
  uint64_t computations = 0;          // guarded by mu
};
extern ZeroSubrootCache ZERO_SUBROOTS;

// Copies min(cap - 1, len) bytes of `text` and a NUL into err; nothing with a
// null err or cap 0.
void write_error_text(char* err, size_t err_cap, const std::string& text);

// The text of an error as the entry points report it: its outermost message.
std::string error_text(const platform::Error& e);

}  // namespace lx_proof_ffi
