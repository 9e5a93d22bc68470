// Four-lane AVX2 quantus hash: the processor test, the range search that picks
// the four-lane or the scalar road, and the two parity self-tests. All reentrant. The public functions run on any
// x86-64 (they check the processor first); the detail:: entry points execute
// AVX2 instructions and must only be called after cpu_has_avx2() said yes.
#pragma once

#include <cstdint>

#include "host/quantus/miner.h"

namespace qpow {

// True when the processor and the operating system support AVX2.
bool cpu_has_avx2();

// Tries `count` consecutive nonces from `start`; isa 0 or 2 hands the call to
// the four-lane search when the processor has AVX2.
SearchResult search_range(const std::uint8_t mining_hash[kMiningHashBytes],
                          const std::uint8_t start[kNonceBytes], std::uint64_t count,
                          const std::uint8_t target[kTargetBytes], Isa isa);

// Same arguments and record as search_range; the scalar search without AVX2.
SearchResult search_range_avx2(const std::uint8_t mining_hash[kMiningHashBytes],
                               const std::uint8_t start[kNonceBytes], std::uint64_t count,
                               const std::uint8_t target[kTargetBytes]);

// Mismatch counts of the vector code against the scalar code; 0 without AVX2.
int test_avx2_field();
int test_avx2_hash_parity();

namespace detail {
SearchResult avx2_search_range(const std::uint8_t mining_hash[kMiningHashBytes],
                               const std::uint8_t start[kNonceBytes], std::uint64_t count,
                               const std::uint8_t target[kTargetBytes]);
int avx2_test_field();
int avx2_test_hash_parity();
// Finishes four nonces (tails = bytes 32..63 of each) from one midstate.
// A lane rejected on its first 32 bytes gets 0xff in output bytes 32..63.
void avx2_hash4(const std::uint64_t midstate[kWidth], const std::uint8_t tails[4 * 32],
                const std::uint8_t target[kTargetBytes], std::uint8_t outputs[4 * kHashBytes]);
}  // namespace detail

}  // namespace qpow
