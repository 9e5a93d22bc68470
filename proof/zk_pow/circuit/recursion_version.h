// The version trait of the pearl recursion: what sets one prover version apart from
// another (the current one, the legacy one, the tests' small one) as compile-time facts of
// one type per version. The circuit cache, the recursion circuits and the drivers are
// templates over such a type, each instantiated per version in that version's own .cpp,
// so a version's cache, circuits and proofs never mix with another's. Two levels: what a
// cache needs (RecursionVersion) and what proving and verifying need beside it, the STARK
// and its limits (ProverVersion). Declarations only.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/proof_circuit.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"

namespace zk_pow::circuit {

// A stage's accepted (rate_bits, pow_bits) pair.
struct StagePair {
  uint64_t rate_bits = 0;
  uint64_t pow_bits = 0;
  friend bool operator==(const StagePair&, const StagePair&) = default;
};

// Per stage (0 the STARK, 1 and 2 the recursion circuits), the accepted pairs in list order.
using StageTable = std::array<std::span<const StagePair>, 3>;

inline bool accepts(const StageTable& stages, uint64_t stage, uint64_t rate_bits, uint64_t pow_bits) {
  if (stage >= stages.size()) return false;
  for (const StagePair& pair : stages[stage]) {
    if (pair.rate_bits == rate_bits && pair.pow_bits == pow_bits) return true;
  }
  return false;
}

// The target of recursion circuit 1's STARK proof slot in a version that only reads
// caches (no recursion is proved or verified with it): it holds nothing.
struct NoStarkProofTarget {};

// The trace sizes a version's verifiers accept: stark_degree_bits from min to max, and
// stark_degree_bits + rate_bits[0] at most max_expanded.
struct DegreeLimits {
  uint64_t min = 0;
  uint64_t max = 0;
  uint64_t max_expanded = 0;
};

// What a version states:
//   StarkProofTarget      the type circuit 1 allocates for the STARK proof it verifies
//   kShape                the fixed part of every stage's configuration (security bits too)
//   kStages               the accepted (rate_bits, pow_bits) pairs of each stage
//   kPreprocessedColumns  the STARK columns that follow from the public parameters alone
//   kMaxTraceRows         the row count above which sanity_check refuses a share
//   kLogTarget            the target of the recursion's log lines
//   kCommitmentTag        the tag that opens the hashed public data
template <class V>
concept RecursionVersion = requires {
  typename V::StarkProofTarget;
  { V::kShape } -> std::convertible_to<circuit_utils::RecursionShape>;
  { V::kStages } -> std::convertible_to<StageTable>;
  { V::kPreprocessedColumns } -> std::convertible_to<std::span<const size_t>>;
  { V::kMaxTraceRows } -> std::convertible_to<uint64_t>;
  { V::kLogTarget } -> std::convertible_to<std::string_view>;
  { V::kCommitmentTag } -> std::convertible_to<std::string_view>;
};

// A version the recursion proves and verifies with:
//   Stark               the AIR of stage 0 (default-constructed: the constraints alone),
//                       with its constraints in circuit; StarkProofTarget is the
//                       framework's proof target
//   kStarkPublicInputs  the public inputs circuit 1 expects the STARK proof to carry
//   kDegreeLimits       the trace sizes sanity_check and fill_verifier_cache accept
template <class V>
concept ProverVersion = RecursionVersion<V> && stark::CircuitStark<typename V::Stark> &&
                        std::same_as<typename V::StarkProofTarget, stark::StarkProofWithPublicInputsTarget> && requires {
  { V::kStarkPublicInputs } -> std::convertible_to<size_t>;
  { V::kDegreeLimits } -> std::convertible_to<DegreeLimits>;
};

}  // namespace zk_pow::circuit
