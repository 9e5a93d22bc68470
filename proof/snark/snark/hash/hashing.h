// The sponge-state interface every permutation offers, and the sponge constructions
// built on a permutation: hashing n elements to m, two-to-one compression, padded
// hashing, and hashing that lets short inputs through. Pure functions and plain values;
// called concurrently from the thread pool without locks.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/hash/hash_types.h"

namespace snark::hash {

// The 12 slots of a sponge state over values T (field elements natively; circuit
// variables in circuits) and the slot operations shared by every permutation. A
// permutation derives from it and adds permute() and permute_n().
template <class T>
class SpongeState {
 public:
  using Value = T;
  static constexpr size_t WIDTH = SPONGE_WIDTH;
  static constexpr size_t RATE = hash::RATE;

  // Every slot value-initialised (zero for field elements).
  SpongeState() = default;
  // Every slot set to `fill`: the state a sponge starts from.
  explicit SpongeState(const T& fill) { state_.fill(fill); }
  explicit SpongeState(const std::array<T, WIDTH>& slots) : state_(slots) {}

  // Slot idx := x; idx >= 12 is a checked stop.
  void set_elt(const T& x, size_t idx) { state_[platform::checked_index(idx, WIDTH)] = x; }
  // Slots start.. := the elements in order; start + len > 12 is a checked stop.
  void set_from_slice(std::span<const T> elements, size_t start) {
    platform::check_range(start, start + elements.size(), WIDTH);
    std::copy(elements.begin(), elements.end(), state_.begin() + static_cast<std::ptrdiff_t>(start));
  }
  // Slots start, start + 1, ... := successive items until the state or the items end;
  // start > 12 is a checked stop.
  template <class It, class End>
  void set_from_iter(It first, End last, size_t start) {
    platform::check_range(start, WIDTH, WIDTH);
    for (size_t i = start; i < WIDTH && first != last; ++i, ++first) state_[i] = *first;
  }
  // Read-only view of slots 0..7.
  std::span<const T, RATE> squeeze() const { return std::span<const T, RATE>(state_.data(), RATE); }
  // All 12 slots.
  const std::array<T, WIDTH>& as_array() const { return state_; }

  friend bool operator==(const SpongeState&, const SpongeState&) = default;

 protected:
  std::array<T, WIDTH> state_{};
};

// A native sponge permutation: the slot interface plus permute (all 12 slots replaced)
// and permute_n (the proof-of-work variant; at least slots 0..7 replaced, equal to
// permute's).
template <class P>
concept SpongePermutation =
    std::derived_from<P, SpongeState<GoldilocksField>> && std::default_initializable<P> && requires(P p) {
      p.permute();
      p.permute_n();
    };

// The state after absorbing `inputs` in overwrite mode from twelve zeros: each chunk of
// 8 (the last may be shorter) overwrites slots 0.. and is followed by one permutation.
// An empty input is never permuted.
template <SpongePermutation P>
P absorb_no_pad(std::span<const GoldilocksField> inputs) {
  P perm;
  for (size_t start = 0; start < inputs.size(); start += RATE) {
    perm.set_from_slice(inputs.subspan(start, std::min(RATE, inputs.size() - start)), 0);
    perm.permute();
  }
  return perm;
}

// The unpadded sponge hash of `inputs` to `num_outputs` (>= 1) elements: slots 0..7 of
// the absorbed state, permuting again after every 8 outputs.
template <SpongePermutation P>
std::vector<GoldilocksField> hash_n_to_m_no_pad(std::span<const GoldilocksField> inputs, size_t num_outputs) {
  platform::assert_that(num_outputs >= 1, "num_outputs >= 1");
  P perm = absorb_no_pad<P>(inputs);
  std::vector<GoldilocksField> outputs;
  outputs.reserve(num_outputs);
  for (;;) {
    for (const GoldilocksField& x : perm.squeeze()) {
      outputs.push_back(x);
      if (outputs.size() == num_outputs) return outputs;
    }
    perm.permute();
  }
}

// Two-to-one compression: permute (x, y, 0, 0, 0, 0) once and keep slots 0..3. The
// order matters: compress(x, y) != compress(y, x).
template <SpongePermutation P>
HashOut compress(const HashOut& x, const HashOut& y) {
  P perm;
  perm.set_from_slice(x.elements, 0);
  perm.set_from_slice(y.elements, NUM_HASH_OUT_ELTS);
  perm.permute();
  HashOut out;
  std::copy_n(perm.squeeze().begin(), NUM_HASH_OUT_ELTS, out.elements.begin());
  return out;
}

// The hasher's unpadded hash of the inputs padded with ONE, zeros and ONE to the
// smallest multiple of 8 that is at least n + 2.
template <class H>
typename H::Hash hash_pad(std::span<const GoldilocksField> inputs) {
  std::vector<GoldilocksField> padded(inputs.begin(), inputs.end());
  padded.push_back(GoldilocksField::ONE);
  while ((padded.size() + 1) % RATE != 0) padded.push_back(GoldilocksField::ZERO);
  padded.push_back(GoldilocksField::ONE);
  return H::hash_no_pad(padded);
}

// Merkle-leaf hashing: inputs whose 8 bytes per element fit in the digest (8·n <= digest
// bytes) pass unhashed, canonical, zero-filled to the digest size; longer ones are
// hashed with the hasher's hash_no_pad.
template <class H>
typename H::Hash hash_or_noop(std::span<const GoldilocksField> inputs) {
  using Hash = typename H::Hash;
  if (inputs.size() * 8 > Hash::kBytes) return H::hash_no_pad(inputs);
  std::array<uint8_t, Hash::kBytes> bytes{};
  for (size_t i = 0; i < inputs.size(); ++i) {
    const uint64_t w = inputs[i].to_canonical_u64();
    for (size_t b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<uint8_t>(w >> (8 * b));
  }
  return Hash::from_bytes(bytes);
}

}  // namespace snark::hash
