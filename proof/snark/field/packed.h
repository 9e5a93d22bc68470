// The packed view of a field. Every field packs as itself, one element per packed value,
// so packed slices are the element slices and packed evaluation runs element by element.
// Pure functions.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"

namespace snark_field::packed {

template <types::Field F>
struct PackedField {
  using Scalar = F;
  using Packed = F;
  static constexpr size_t WIDTH = 1;

  static std::span<const F> pack_slice(std::span<const F> xs) { return xs; }
  static std::span<F> pack_slice_mut(std::span<F> xs) { return xs; }
  // The first element; an empty slice is a bounds stop.
  static F from_slice(std::span<const F> xs) { return xs[platform::checked_index(0, xs.size())]; }
  // Only block length 1 exists at width 1: the two values come back unchanged.
  static std::pair<F, F> interleave(F a, F b, size_t block_len) {
    if (block_len != 1) platform::fatal("unsupported block length");
    return {a, b};
  }
};

}  // namespace snark_field::packed
