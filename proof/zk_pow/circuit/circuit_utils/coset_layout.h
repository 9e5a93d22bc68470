// Where a circuit's sigma values lie: each is k_c·ω^r for one of the R coset shifts k_c of
// the subgroup H = (ω^0 … ω^(2^d − 1)) and one position r, and the cache stores it as the
// coset index c·2^d + r in B bytes. CosetLayout holds the shifts, H in order and B, all
// derived from (d, R); CosetIndexTable is the writer's reverse lookup. Immutable once
// built; may be read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"

namespace zk_pow::circuit::circuit_utils {

class CosetLayout {
 public:
  using F = snark_field::GoldilocksField;

  // Refuses degree bits above the field's two-adicity (32) and more cosets than the
  // (p − 1) / 2^d a subgroup of 2^d has; allocates nothing.
  static platform::Status check_shape(uint64_t degree_bits, uint64_t num_cosets);
  // B: 1 when R·2^d is at most 1, otherwise the bytes of the bit length of R·2^d − 1.
  // Needs no layout, so a reader can size the data first. For a shape check_shape accepts.
  static size_t index_width_for(uint64_t degree_bits, uint64_t num_cosets);

  // The layout of subgroup size 2^degree_bits and num_cosets shifts (get_unique_coset_shifts),
  // or check_shape's error. Allocates 2^d elements: call it once the data sized by them is
  // known to be present.
  static platform::Result<CosetLayout> create(uint64_t degree_bits, uint64_t num_cosets);

  uint64_t degree_bits() const { return degree_bits_; }
  uint64_t num_cosets() const { return shifts_.size(); }
  size_t index_width() const { return index_width_; }
  // R·2^d: every index is below it.
  uint64_t num_indices() const { return num_cosets() << degree_bits_; }
  const std::vector<F>& shifts() const { return shifts_; }
  const std::vector<F>& subgroup() const { return subgroup_; }

  // k_(index >> d)·ω^(index mod 2^d); an index of num_indices() or more is a bounds stop.
  F value_at(uint64_t index) const;

 private:
  uint64_t degree_bits_ = 0;
  std::vector<F> shifts_;
  std::vector<F> subgroup_;
  size_t index_width_ = 1;
};

// Every coset element of a layout with its index, for finding the index of a value.
class CosetIndexTable {
 public:
  explicit CosetIndexTable(const CosetLayout& layout);
  // The index of the value, or none when it is no coset element of the layout.
  std::optional<uint64_t> index_of(snark_field::GoldilocksField value) const;

 private:
  std::vector<std::pair<uint64_t, uint64_t>> by_value_;  // (canonical value, index), sorted
};

}  // namespace zk_pow::circuit::circuit_utils
