/*
 * Maps coset indices to field elements and back. create runs check_shape before it shifts or
 * allocates by the degree, value_at splits an index into a shift and a subgroup position, and
 * CosetIndexTable calls value_at for every index to build its sorted reverse table.
 */
#include "proof/zk_pow/circuit/circuit_utils/coset_layout.h"

#include <algorithm>
#include <bit>
#include <string>

#include "proof/platform/fatal.h"
#include "proof/snark/field/cosets.h"
#include "proof/snark/field/types.h"

namespace zk_pow::circuit::circuit_utils {

namespace {
using F = snark_field::GoldilocksField;
}  // namespace

platform::Status CosetLayout::check_shape(uint64_t degree_bits, uint64_t num_cosets) {
  if (degree_bits > F::TWO_ADICITY) {
    return platform::Error("polynomial data of 2^" + std::to_string(degree_bits) +
                           " rows: more than the field's subgroups of 2^32 hold");
  }
  // The degree check above keeps this shift defined and exact. The bound also keeps num_cosets *
  // 2^degree_bits below 2^64, which index_width_for and num_indices rely on.
  const uint64_t available = (F::ORDER - 1) >> degree_bits;
  if (num_cosets > available) {
    return platform::Error("polynomial data of " + std::to_string(num_cosets) + " sigma columns: a subgroup of 2^" +
                           std::to_string(degree_bits) + " has only " + std::to_string(available) +
                           " distinct cosets");
  }
  return platform::ok_status();
}

platform::Result<CosetLayout> CosetLayout::create(uint64_t degree_bits, uint64_t num_cosets) {
  LX_TRY_STATUS(check_shape(degree_bits, num_cosets));
  CosetLayout layout;
  layout.degree_bits_ = degree_bits;
  layout.shifts_ = snark_field::cosets::get_unique_coset_shifts(uint64_t{1} << degree_bits, num_cosets);
  layout.subgroup_ = snark_field::types::two_adic_subgroup<F>(degree_bits);
  layout.index_width_ = index_width_for(degree_bits, num_cosets);
  return layout;
}

size_t CosetLayout::index_width_for(uint64_t degree_bits, uint64_t num_cosets) {
  const uint64_t count = num_cosets << degree_bits;
  if (count <= 1) return 1;
  // Sized by the largest index, count - 1: 80 cosets of 2^13 give 655359, which has 20 bits and
  // takes 3 bytes.
  return (static_cast<size_t>(std::bit_width(count - 1)) + 7) / 8;
}

F CosetLayout::value_at(uint64_t index) const {
  const uint64_t mask = (uint64_t{1} << degree_bits_) - 1;
  // With degree_bits_ 3, index 21 is coset 2, position 5. Only the coset needs a bounds check, as
  // the mask keeps the position inside the subgroup.
  const size_t coset = platform::checked_index(index >> degree_bits_, shifts_.size());
  return shifts_[coset] * subgroup_[index & mask];
}

CosetIndexTable::CosetIndexTable(const CosetLayout& layout) {
  by_value_.reserve(layout.num_indices());
  for (uint64_t index = 0; index < layout.num_indices(); ++index) {
    by_value_.emplace_back(layout.value_at(index).to_canonical_u64(), index);
  }
  std::sort(by_value_.begin(), by_value_.end());
}

std::optional<uint64_t> CosetIndexTable::index_of(F value) const {
  const uint64_t key = value.to_canonical_u64();
  // Index 0 makes this the smallest pair for the value, so the search cannot skip its entry.
  const auto it = std::lower_bound(by_value_.begin(), by_value_.end(), std::pair<uint64_t, uint64_t>{key, 0});
  if (it == by_value_.end() || it->first != key) return std::nullopt;
  return it->second;
}

}  // namespace zk_pow::circuit::circuit_utils
