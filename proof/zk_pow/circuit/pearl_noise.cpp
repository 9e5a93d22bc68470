#include "proof/zk_pow/circuit/pearl_noise.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>

#include "proof/pearl_blake3/hasher.h"
#include "proof/platform/blake3_raw.h"
#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"

namespace zk_pow::circuit::pearl_noise {

namespace {

constexpr size_t kHashBytes = 32;
constexpr uint32_t kPairsPerHash = 8;
constexpr uint32_t kUniformWordPosition = 0;
constexpr uint32_t kPairWordPosition = 1;

Label make_label(const char* text) {
  Label l{};
  std::memcpy(l.data(), text, std::strlen(text));
  return l;
}

// Stream positions [r * rank, (r + 1) * rank), each byte x mapped to (x & 63) - 32.
api::proof::ByteRow uniform_row(const Label& label, const Seed& seed, uint64_t r, uint32_t rank) {
  api::proof::ByteRow row(rank);
  const uint64_t first = r * rank, last = first + rank;
  for (uint64_t blk = first / kHashBytes; blk * kHashBytes < last; ++blk) {
    const api::proof::Digest32 hash = get_random_hash(static_cast<uint32_t>(blk), label, seed, kUniformWordPosition);
    for (uint64_t i = 0; i < kHashBytes; ++i) {
      const uint64_t p = blk * kHashBytes + i;
      if (p >= first && p < last) row[p - first] = static_cast<uint8_t>(static_cast<int>(hash[i] & 63) - 32);
    }
  }
  return row;
}

// Pair i of a permutation hash: x & (rank - 1), and that index XOR a non-zero delta.
IndexPair pair_of_hash(const api::proof::Digest32& hash, uint64_t i, uint32_t rank) {
  const uint32_t x = static_cast<uint32_t>(hash[4 * i]) | (static_cast<uint32_t>(hash[4 * i + 1]) << 8) |
                     (static_cast<uint32_t>(hash[4 * i + 2]) << 16) | (static_cast<uint32_t>(hash[4 * i + 3]) << 24);
  const uint32_t first = x & (rank - 1);
  const uint32_t delta = 1 + static_cast<uint32_t>((static_cast<uint64_t>(x) * (rank - 1)) >> 32);
  return {first, first ^ delta};
}

// One matrix's noise: its label, seed and opened indices, its uniform rows and the noise
// rows (length k) being filled.
struct NoiseMatrix {
  Label label;
  Seed seed;
  const std::vector<uint64_t>* indices;
  std::vector<api::proof::ByteRow> uniform;
  std::vector<api::proof::ByteRow> rows;

  NoiseMatrix(const Label& l, const Seed& s, const std::vector<uint64_t>& opened)
      : label(l), seed(s), indices(&opened), uniform(opened.size()), rows(opened.size()) {}
};

constexpr uint64_t kColumnsPerTask = 512;  // 64 permutation hashes

// Columns [lo, hi) of every noise row: row c is u[first_c] - u[second_c], wrapping at 8
// bits. The pairs are drawn here, a hash at a time, and never stored. The pairs of a
// rank that is no power of two reach past the row: such a pair's reads are checked.
void noise_columns(NoiseMatrix& m, uint32_t rank, uint64_t lo, uint64_t hi) {
  if (m.rows.empty()) return;
  std::array<IndexPair, kColumnsPerTask> pairs;
  const uint64_t first_group = lo / kPairsPerHash, groups = (hi - lo + kPairsPerHash - 1) / kPairsPerHash;
  std::array<api::proof::Digest32, kColumnsPerTask / kPairsPerHash> hashes;
  random_hashes(static_cast<uint32_t>(first_group), std::span(hashes).first(groups), m.label, m.seed, kPairWordPosition);
  for (uint64_t g = 0; g < groups; ++g)
    for (uint64_t i = 0; i < kPairsPerHash && (first_group + g) * kPairsPerHash + i < hi; ++i)
      pairs[g * kPairsPerHash + i] = pair_of_hash(hashes[g], i, rank);
  const std::span<const IndexPair> used(pairs.data(), hi - lo);
  const bool inside = std::all_of(used.begin(), used.end(), [rank](const IndexPair& p) {
    return p.first < rank && p.second < rank;
  });
  for (size_t r = 0; r < m.rows.size(); ++r) {
    const api::proof::ByteRow& u = m.uniform[r];
    uint8_t* out = m.rows[r].data() + lo;
    if (inside && u.size() == rank) {
      for (size_t c = 0; c < used.size(); ++c) out[c] = static_cast<uint8_t>(u[used[c].first] - u[used[c].second]);
    } else {
      for (size_t c = 0; c < used.size(); ++c)
        out[c] = static_cast<uint8_t>(platform::at_checked(u, used[c].first) - platform::at_checked(u, used[c].second));
    }
  }
}

}  // namespace

platform::Status check_noise_rank(uint32_t rank) {
  if (rank < 2 || !std::has_single_bit(rank))
    return platform::Error("rank must be a power of two >= 2 for the noise || r=" + std::to_string(rank));
  return platform::ok_status();
}

Label label_a() { return make_label("A_tensor"); }
Label label_b() { return make_label("B_tensor"); }

namespace {
// The 64-byte block of a counter: counter + 1 as a little-endian word at the word
// position, the label in the second half.
std::array<uint8_t, 64> random_block(uint32_t counter, const Label& label, uint32_t word_position) {
  std::array<uint8_t, 64> block{};
  const uint32_t value = counter + 1;  // wraps, as the miner's generator does
  const size_t at = 4 * static_cast<size_t>(word_position & kMaxWordPosition);
  for (size_t b = 0; b < 4; ++b) block[at + b] = static_cast<uint8_t>(value >> (8 * b));
  std::memcpy(block.data() + 32, label.data(), label.size());
  return block;
}
}  // namespace

api::proof::Digest32 get_random_hash(uint32_t counter, const Label& label, const Seed& seed, uint32_t word_position) {
  const std::array<uint8_t, 64> block = random_block(counter, label, word_position);
  return pearl_blake3::hasher::blake3_digest(block, seed);
}

void random_hashes(uint32_t first_counter, std::span<api::proof::Digest32> out, const Label& label, const Seed& seed,
                   uint32_t word_position) {
  // Each block is a whole one-block input: one keyed compression that starts and ends
  // its chunk and is the root, so the library hashes a batch of them side by side.
  constexpr size_t kBatch = blake3_raw::kSimdDegree;
  uint32_t key[8];
  blake3_raw::load_words(seed.data(), key);
  std::array<std::array<uint8_t, 64>, kBatch> blocks;
  std::array<const uint8_t*, kBatch> inputs;
  for (size_t done = 0; done < out.size(); done += kBatch) {
    const size_t n = std::min(kBatch, out.size() - done);
    for (size_t i = 0; i < n; ++i) {
      blocks[i] = random_block(first_counter + static_cast<uint32_t>(done + i), label, word_position);
      inputs[i] = blocks[i].data();
    }
    blake3_hash_many(inputs.data(), n, 1, key, 0, false, blake3_raw::kKeyedHash, blake3_raw::kChunkStart,
                     static_cast<uint8_t>(blake3_raw::kChunkEnd | blake3_raw::kRoot), out[done].data());
  }
}

std::vector<api::proof::ByteRow> generate_uniform_random_matrix(const Label& label, const Seed& seed,
                                                         const std::vector<uint64_t>& indices, uint32_t rank) {
  std::vector<api::proof::ByteRow> rows(indices.size());
  platform::par::for_each_index(indices.size(), [&](size_t n) { rows[n] = uniform_row(label, seed, indices[n], rank); });
  return rows;
}

std::vector<IndexPair> generate_permutation_matrix(const Label& label, const Seed& seed, uint64_t count,
                                                   uint32_t rank) {
  std::vector<IndexPair> pairs(count);
  const uint64_t groups = (count + kPairsPerHash - 1) / kPairsPerHash;
  platform::par::for_each_index(groups, [&](size_t group) {
    const api::proof::Digest32 hash = get_random_hash(static_cast<uint32_t>(group), label, seed, kPairWordPosition);
    for (uint64_t i = 0; i < kPairsPerHash && group * kPairsPerHash + i < count; ++i)
      pairs[group * kPairsPerHash + i] = pair_of_hash(hash, i, rank);
  });
  return pairs;
}

MMSlice compute_noise_for_indices(uint32_t k, uint32_t rank, const std::array<uint8_t, 64>& seeds,
                                  const std::vector<uint64_t>& a_indices, const std::vector<uint64_t>& b_indices) {
  Seed seed_b{}, seed_a{};
  std::memcpy(seed_b.data(), seeds.data(), 32);
  std::memcpy(seed_a.data(), seeds.data() + 32, 32);
  // Two parallel passes over both matrices: the uniform rows (each with the noise row it
  // feeds allocated beside it), then the noise by column ranges.
  std::array<NoiseMatrix, 2> m{NoiseMatrix(label_a(), seed_a, a_indices), NoiseMatrix(label_b(), seed_b, b_indices)};
  const size_t a_rows = a_indices.size();
  platform::par::for_each_index(a_rows + b_indices.size(), [&](size_t n) {
    NoiseMatrix& mat = m[n < a_rows ? 0 : 1];
    const size_t r = n < a_rows ? n : n - a_rows;
    mat.uniform[r] = uniform_row(mat.label, mat.seed, (*mat.indices)[r], rank);
    mat.rows[r].resize(k);
  });
  const uint64_t tasks = (uint64_t{k} + kColumnsPerTask - 1) / kColumnsPerTask;
  const auto columns_of_task = [&](size_t t) {
    const uint64_t lo = (t % tasks) * kColumnsPerTask;
    noise_columns(m[t / tasks], rank, lo, std::min<uint64_t>(lo + kColumnsPerTask, k));
  };
  // Only a rank that is no power of two draws pairs past the row, and then a read stops
  // the process: run such a rank in column order, so the stop names the first bad pair
  // whatever the thread count, instead of whichever task reaches one first.
  if (std::has_single_bit(rank)) {
    platform::par::for_each_index(2 * tasks, columns_of_task);
  } else {
    for (size_t t = 0; t < 2 * tasks; ++t) columns_of_task(t);
  }
  MMSlice slice;
  slice.a = std::move(m[0].rows);
  slice.b = std::move(m[1].rows);
  return slice;
}

MMSlice compute_noise(const api::proof::CompiledPublicParams& params) {
  return compute_noise_for_indices(params.k, params.rank, params.commitment_hash, params.a_rows_indices,
                                   params.b_cols_indices);
}

}  // namespace zk_pow::circuit::pearl_noise
