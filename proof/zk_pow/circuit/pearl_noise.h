// Noise of the opened rows and columns only: uniform rows and permutation pairs
// drawn from keyed BLAKE3 blocks, combined into the low-rank noise rows that the
// miner added to A and B^T. Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"

namespace zk_pow::api::proof {
struct CompiledPublicParams;
}

namespace zk_pow::circuit::pearl_noise {

using Label = std::array<uint8_t, 32>;
using Seed = std::array<uint8_t, 32>;
using IndexPair = std::pair<uint32_t, uint32_t>;

inline constexpr uint32_t kMaxWordPosition = 15;

// "A_tensor" / "B_tensor" followed by zero bytes to 32.
Label label_a();
Label label_b();

// The three strip lists (A, B^T, routing) of opened rows or of their noise.
struct MMSlice {
  std::vector<api::proof::ByteRow> a;
  std::vector<api::proof::ByteRow> b;
  std::vector<api::proof::ByteRow> routing;
};

// Pair indices are drawn under a mask of rank - 1, so they stay inside a uniform row
// only for a power of two: "rank must be a power of two >= 2 for the noise || r=…"
// for any other rank.
platform::Status check_noise_rank(uint32_t rank);

api::proof::Digest32 get_random_hash(uint32_t counter, const Label& label, const Seed& seed, uint32_t word_position);
// get_random_hash of counters first_counter, first_counter + 1, … (wrapping) into out,
// a SIMD batch at a time.
void random_hashes(uint32_t first_counter, std::span<api::proof::Digest32> out, const Label& label, const Seed& seed,
                   uint32_t word_position);

// One row of `rank` values in [-32, 31] per index, in list order (bytes hold the
// two's-complement pattern).
std::vector<api::proof::ByteRow> generate_uniform_random_matrix(const Label& label, const Seed& seed,
                                                         const std::vector<uint64_t>& indices, uint32_t rank);

// `count` index pairs below `rank`; the two indices of a pair always differ. rank: a power of two >= 2.
std::vector<IndexPair> generate_permutation_matrix(const Label& label, const Seed& seed, uint64_t count,
                                                   uint32_t rank);

// Noise rows (length k) of the A rows and B^T rows. seeds: B seed, then A seed.
MMSlice compute_noise_for_indices(uint32_t k, uint32_t rank, const std::array<uint8_t, 64>& seeds,
                                  const std::vector<uint64_t>& a_indices, const std::vector<uint64_t>& b_indices);

MMSlice compute_noise(const api::proof::CompiledPublicParams& params);

}  // namespace zk_pow::circuit::pearl_noise
