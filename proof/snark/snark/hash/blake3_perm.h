// The BLAKE3-based sponge permutation over 12 Goldilocks elements and the BLAKE3 hasher
// with 27-byte digests. Elements enter BLAKE3 canonical, 8 little-endian bytes each;
// output words at or above p are skipped. Pure functions; safe on every thread at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/hash/hashing.h"

namespace snark::hash {

// Bytes of one BLAKE3 output block, read as 8 little-endian words.
inline constexpr size_t kBlake3BlockBytes = 64;

// Writes the words below p of one output block, in order and unreduced, into
// slots[filled], slots[filled + 1], ... until the slots are full or the block ends; words
// at or above p are skipped. Returns the new number of filled slots.
size_t fill_slots_from_block(std::span<const uint8_t, kBlake3BlockBytes> block, std::span<GoldilocksField> slots,
                             size_t filled);

// The sponge state whose permutation is read from the extendable BLAKE3 output of its 12
// canonical slots (96 bytes): permute refills all 12 slots, permute_n only slots 0..7
// (equal to permute's; slots 8..11 keep their values) for the proof-of-work search.
class Blake3Permutation : public SpongeState<GoldilocksField> {
 public:
  using SpongeState::SpongeState;
  void permute();
  void permute_n();
};

// The BLAKE3 hasher of Merkle trees and transcripts: 27-byte digests.
struct Blake3Hash {
  static constexpr size_t HASH_SIZE = 27;
  using Hash = BytesHash<HASH_SIZE>;
  using Permutation = Blake3Permutation;

  // The first 27 bytes of BLAKE3 of the canonical inputs (the empty list hashes the empty
  // message).
  static Hash hash_no_pad(std::span<const GoldilocksField> inputs);
  // The first 27 bytes of BLAKE3 of left's 27 bytes then right's.
  static Hash two_to_one(const Hash& left, const Hash& right);
  static Hash hash_pad(std::span<const GoldilocksField> inputs) { return hash::hash_pad<Blake3Hash>(inputs); }
  // Up to 3 elements pass unhashed (24 bytes, then 3 zero bytes).
  static Hash hash_or_noop(std::span<const GoldilocksField> inputs) { return hash::hash_or_noop<Blake3Hash>(inputs); }
};

}  // namespace snark::hash
