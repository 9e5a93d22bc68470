// The circuit forms of the Poseidon permutation: the layer policy over extension targets
// (the same layer descriptions as the field forms, one builder operation per step), the
// four circuit layers, and the permutation interface on targets, which only
// PoseidonHash::permute_swapped (one gate row) may serve. Everything here extends the
// builder it is given: one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "proof/snark/snark/hash/hashing.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::hash::poseidon {

inline constexpr const char* kPermuteTargetsMessage = "Call `permute_swapped()` instead of `permute()`";

// Targets cannot be permuted without a gate row: always stops with kPermuteTargetsMessage.
[[noreturn]] State<iop::Target> permute(const State<iop::Target>& input);

}  // namespace snark::hash::poseidon

namespace snark::hash {

// The sponge state over targets. Its permute and permute_n stop: circuits permute with
// PoseidonHash::permute_swapped.
class PoseidonPermutationTarget : public SpongeState<iop::Target> {
 public:
  using SpongeState::SpongeState;
  [[noreturn]] void permute() { poseidon::permute(state_); }
  [[noreturn]] void permute_n() { poseidon::permute(state_); }
};

}  // namespace snark::hash
