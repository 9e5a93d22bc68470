// The proof-of-work grind of a FRI proof: the search for a witness whose absorption
// makes the next challenge start with enough zero bits. The search runs on the proof
// library's pool from a private copy of the sponge state; both hash configurations are
// instantiated in proof_of_work.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/config.h"

namespace snark::fri {

// A challenge has 64 bits: no response can have more leading zeros.
inline constexpr uint32_t kMaxProofOfWorkBits = 64;
// Below this difficulty every chunk of the search holds one candidate; above it a chunk
// holds 2^(bits - kPowChunkFreeBits), so about 2^16 chunks are searched at any difficulty.
inline constexpr uint32_t kPowChunkFreeBits = 16;
// Chunk k holds the 2^s candidates from k·2^s on, for k below this bound shifted right by
// s (s the chunk bits): for s up to 32 every candidate below p - 1.
inline constexpr uint64_t kPowCandidateBound = 0xffffffff00000000ull;

// Leading zero bits of the canonical value, 64 for zero.
uint32_t leading_zeros(snark_field::GoldilocksField x);

// True when the response has at least `bits` leading zero bits.
inline bool meets_proof_of_work(snark_field::GoldilocksField response, uint32_t bits) {
  return leading_zeros(response) >= bits;
}

struct PowSearchResult {
  snark_field::GoldilocksField witness;
  // Candidates tested by all workers together (for measuring the search's rate).
  uint64_t candidates_tested = 0;
};

// Searches for a candidate x that, written at `position` of `state` and followed by
// permute_n, leaves slot 7 with at least `bits` leading zero bits; returns the first one
// found, not necessarily the smallest. Workers take chunk numbers from one shared
// counter and test the found flag before each chunk, so the search ends within one chunk
// per worker after a witness turns up. Stops: bits above 64 (never met), a position of
// 12 or more, and "Proof of work failed. This is highly unlikely!" when no candidate
// passes.
template <plonk::GenericConfig C>
PowSearchResult search_pow_witness(const typename C::Permutation& state, size_t position, uint32_t bits);

}  // namespace snark::fri
