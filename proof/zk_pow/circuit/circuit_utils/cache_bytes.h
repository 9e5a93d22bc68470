// The "PRL1" byte form of a circuit cache's verifier maps: magic, the u32 counts of first
// and second entries, then the entries, each behind its u32 chunk length. A first entry is
// its 40-byte key and circuit 1's verifier data; a second entry is its key bytes, the u32
// length and bytes of circuit 2's verifier data, then circuit 2's constants as canonical
// u64 values on H and its sigmas as B-byte coset indices (coset_layout.h). Both directions
// are pure functions of their inputs; the writer orders entries by their keys so the bytes
// never depend on map order. The byte form is a memory image: nothing stores it in a file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/circuit_utils/verifier_maps.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::circuit::circuit_utils {

inline constexpr uint8_t kCacheMagic[4] = {'P', 'R', 'L', '1'};
// Magic and the two counts; a buffer of at most this many bytes reads as an empty cache.
inline constexpr size_t kCacheHeaderBytes = 12;

// What a version's circuits look like: every circuit of an entry must have the
// configuration build_recursion_config gives under `shape` for its key's stage bits, and
// those bits must be a pair `stages` accepts. The reader refuses anything else, which also
// bounds what checking an entry's polynomials costs.
struct CacheEntryRules {
  RecursionShape shape;
  StageTable stages;
};

// The bytes of both maps. First entries in ascending (stark_degree_bits, rate_bits_0,
// pow_bits_0), then pow_bits_1 and rate_bits_1; second entries in ascending (degree bits
// of first_circuit, pow_bits_2, rate_bits_2), then the key bytes. Errors: "Failed to
// serialize first circuit", "Failed to serialize second circuit", "Failed to serialize
// first_circuit". An entry whose polynomials are not the C + R of 2^d coefficients its
// verifier data implies, or whose sigma values are not coset elements, breaks what every
// built or read entry holds and stops the writer.
platform::Result<std::vector<uint8_t>> write_cache_bytes(const FirstVerifierMap& first_verifiers,
                                                         const SecondVerifierMap& second_verifiers);

// The maps of `bytes`. At most 12 bytes give empty maps, whatever they are; otherwise the
// magic ("Invalid cache magic bytes or version mismatch. Please regenerate the cache."),
// the counts, then each entry checked in the order of its fields: "unexpected end of cache
// data", "truncated first circuit key", "Failed to deserialize first circuit", "truncated
// SecondCircuitKey", "truncated second circuit chunk", "Failed to deserialize
// first_circuit", "Failed to deserialize second circuit", "invalid field element in
// polynomial data", "unexpected end of polynomial data", "ensure_eq failed: unexpected
// trailing bytes in polynomial data || left = N, right = 0". Circuits configured against
// `rules`, a sigma index naming a coset past R, a layout check_shape refuses and
// polynomials that do not commit to the entry's constants-and-sigmas cap
// (check_constants_sigmas_polys) are refused too. A repeated key replaces the earlier
// entry; bytes after the last entry are ignored. Nothing is reserved from a count or a
// length, and nothing sized by 2^d is allocated before its bytes are known present.
platform::Result<VerifierMaps> read_cache_bytes(std::span<const uint8_t> bytes, const CacheEntryRules& rules);

}  // namespace zk_pow::circuit::circuit_utils
