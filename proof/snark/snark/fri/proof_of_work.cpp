#include "proof/snark/snark/fri/proof_of_work.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <string>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/snark/hash/hash_types.h"

namespace snark::fri {
namespace {

using snark_field::GoldilocksField;

// Candidates a worker claims at once (at least one chunk): each claim updates a counter
// every worker writes, a transfer of its cache line between cores; a thousand
// permutations a claim make that far below a percent of the search.
constexpr uint64_t kCandidatesPerClaim = 1024;
// The slot of the permuted state whose zero bits are counted: the challenge drawn next.
constexpr size_t kResponseSlot = 7;
// Apart by this much, two variables share neither a cache line nor the line pair that
// x86 cores prefetch together.
constexpr size_t kFalseSharingBytes = 128;

// What the workers of one search share. The claim counter is written on every claim and
// the found flag read before every chunk: on one cache line, each claim would evict the
// flag from every other core and cost each of them a miss (a tenth of the BLAKE3 search
// rate at 64 candidates a claim). The flag's line is written only once a witness turns up.
struct SharedSearch {
  alignas(kFalseSharingBytes) std::atomic<uint64_t> next_chunk{0};
  alignas(kFalseSharingBytes) std::atomic<bool> found{false};
  std::atomic<uint64_t> witness{0};
  std::atomic<uint64_t> tested{0};
};

}  // namespace

uint32_t leading_zeros(GoldilocksField x) { return static_cast<uint32_t>(std::countl_zero(x.to_canonical_u64())); }

template <plonk::GenericConfig C>
PowSearchResult search_pow_witness(const typename C::Permutation& state, size_t position, uint32_t bits) {
  if (bits > kMaxProofOfWorkBits) {
    platform::fatal("proof_of_work_bits " + std::to_string(bits) + " can never be met: a challenge has " +
                    std::to_string(kMaxProofOfWorkBits) + " bits");
  }
  platform::checked_index(position, hash::SPONGE_WIDTH);
  const uint32_t chunk_bits = bits >= kPowChunkFreeBits ? bits - kPowChunkFreeBits : 0;
  const uint64_t num_chunks = kPowCandidateBound >> chunk_bits;
  const uint64_t chunk_len = uint64_t{1} << chunk_bits;
  const uint64_t chunks_per_claim = std::max<uint64_t>(1, kCandidatesPerClaim >> chunk_bits);

  SharedSearch shared;
  auto accepts = [&](uint64_t candidate) {
    typename C::Permutation s = state;
    s.set_elt(GoldilocksField::from_canonical_u64(candidate), position);
    s.permute_n();
    return meets_proof_of_work(s.as_array()[kResponseSlot], bits);
  };
  // True when the chunk holds a witness; `count` grows by the candidates tried.
  auto search_chunk = [&](uint64_t chunk, uint64_t& count) {
    const uint64_t first = chunk << chunk_bits;
    for (uint64_t j = 0; j < chunk_len; ++j) {
      ++count;
      if (!accepts(first + j)) continue;
      if (!shared.found.exchange(true, std::memory_order_relaxed))
        shared.witness.store(first + j, std::memory_order_relaxed);
      return true;
    }
    return false;
  };
  auto search_claims = [&](uint64_t& count) {
    while (!shared.found.load(std::memory_order_relaxed)) {
      const uint64_t first = shared.next_chunk.fetch_add(chunks_per_claim, std::memory_order_relaxed);
      if (first >= num_chunks) return;
      const uint64_t last = std::min(num_chunks, first + chunks_per_claim);
      for (uint64_t chunk = first; chunk < last; ++chunk) {
        if (chunk != first && shared.found.load(std::memory_order_relaxed)) return;
        if (search_chunk(chunk, count)) return;
      }
    }
  };
  auto worker = [&](size_t) {
    uint64_t count = 0;
    search_claims(count);
    shared.tested.fetch_add(count, std::memory_order_relaxed);
  };
  platform::par::for_each_index(platform::par::thread_count(), worker);
  if (!shared.found.load()) platform::fatal("Proof of work failed. This is highly unlikely!");
  return {GoldilocksField::from_canonical_u64(shared.witness.load()), shared.tested.load()};
}

#define LX_PROOF_OF_WORK_INSTANCE(C)              \
  template PowSearchResult search_pow_witness<C>( \
    const C::Permutation&, size_t, uint32_t);
LX_FOR_EACH_HASH_CONFIG(LX_PROOF_OF_WORK_INSTANCE)
#undef LX_PROOF_OF_WORK_INSTANCE

}  // namespace snark::fri
