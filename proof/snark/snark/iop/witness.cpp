#include "proof/snark/snark/iop/witness.h"

#include <algorithm>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"

namespace snark::iop {
namespace {

// Entries of a new partition witness emptied per pool task.
constexpr size_t kEntriesPerInitTask = size_t{1} << 16;

}  // namespace

platform::Error set_twice_error(Target target, F older, F newer) {
  return platform::Error("Target " + to_string(target) + " was set twice with different values: " +
                         snark_field::goldilocks_field::to_string(older) + " != " +
                         snark_field::goldilocks_field::to_string(newer));
}

platform::Status WitnessWrite::set_extension_target(ExtensionTarget target, FE value) {
  LX_TRY_STATUS(set_target(target[0], value.coeffs[0]));
  return set_target(target[1], value.coeffs[1]);
}

platform::Status WitnessWrite::set_hash_target(const hash::HashOutTarget& target, const hash::HashOut& value) {
  for (size_t i = 0; i < target.elements.size(); ++i) LX_TRY_STATUS(set_target(target.elements[i], value.elements[i]));
  return platform::ok_status();
}

platform::Status WitnessWrite::set_cap_target(const hash::MerkleCapTarget& target,
                                              const hash::MerkleCap<hash::PoseidonHash>& value) {
  const size_t pairs = std::min(target.digests.size(), value.digests.size());
  for (size_t i = 0; i < pairs; ++i) LX_TRY_STATUS(set_hash_target(target.digests[i], value.digests[i]));
  return platform::ok_status();
}

platform::Status WitnessWrite::set_target_arr(std::span<const Target> targets, std::span<const F> values) {
  platform::assert_equal(targets.size(), values.size());
  for (size_t i = 0; i < targets.size(); ++i) LX_TRY_STATUS(set_target(targets[i], values[i]));
  return platform::ok_status();
}

FE Witness::get_extension_target(ExtensionTarget target) const {
  return FE(get_target(target[0]), get_target(target[1]));
}

std::vector<F> Witness::get_targets(std::span<const Target> targets) const {
  std::vector<F> values;
  values.reserve(targets.size());
  for (Target t : targets) values.push_back(get_target(t));
  return values;
}

std::vector<F> Witness::get_wires(uint64_t row, uint64_t begin, uint64_t end) const {
  std::vector<F> values;
  for (uint64_t column = begin; column < end; ++column) values.push_back(get_target(Target::wire(row, column)));
  return values;
}

platform::Status PartialWitness::set_target(Target target, F value) {
  auto [it, inserted] = values_.try_emplace(target, value);
  if (inserted) return platform::ok_status();
  const F older = it->second;
  it->second = value;
  if (older != value) return set_twice_error(target, older, value);
  return platform::ok_status();
}

std::optional<F> PartialWitness::try_get_target(Target target) const {
  auto it = values_.find(target);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void GeneratedValues::set_ext_wires(uint64_t row, uint64_t begin, uint64_t end, FE value) {
  const uint64_t run = end > begin ? end - begin : 0;
  for (uint64_t k = 0; k < run && k < kExtensionDegree; ++k) {
    values_.emplace_back(Target::wire(row, begin + k), value.coeffs[k]);
  }
}

F MatrixWitness::get_wire(uint64_t row, uint64_t column) const {
  const std::vector<F>& values = platform::at_checked(wire_values, column);
  return platform::at_checked(values, row);
}

PartitionWitness::PartitionWitness(uint64_t num_wires, uint64_t degree, std::span<const size_t> representatives)
    : values_(representatives.size()), representatives_(representatives), num_wires_(num_wires), degree_(degree) {
  // Each task faults in and empties its own pages.
  platform::par::for_ranges(0, values_.size(), kEntriesPerInitTask, [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) ::new (static_cast<void*>(&values_[i])) std::optional<F>();
  });
}

size_t PartitionWitness::representative(uint64_t target_index) const {
  return representatives_[platform::checked_index(target_index, representatives_.size())];
}

std::optional<F> PartitionWitness::try_get_target(Target target) const {
  const size_t rep = representative(target_index(target));
  return platform::at_checked(values_, rep);
}

F PartitionWitness::get_target(Target target) const {
  const std::optional<F> value = try_get_target(target);
  if (!value.has_value()) platform::fatal("no value for " + to_string(target));
  return *value;
}

platform::Result<std::optional<size_t>> PartitionWitness::set_target_returning_rep(Target target, F value) {
  const size_t rep = representative(target_index(target));
  std::optional<F>& entry = platform::at_checked(values_, rep);
  const std::optional<F> older = entry;
  switch (enter_value(entry, value)) {
    case EntryOutcome::kSet: return std::optional<size_t>(rep);
    case EntryOutcome::kSame: return std::optional<size_t>();
    case EntryOutcome::kConflict: break;
  }
  return set_twice_error(target, *older, value);
}

MatrixWitness PartitionWitness::full_witness() && {
  MatrixWitness matrix;
  matrix.wire_values.assign(num_wires_, std::vector<F>(degree_, F::ZERO));
  for (uint64_t row = 0; row < degree_; ++row) {
    for (uint64_t column = 0; column < num_wires_; ++column) {
      const size_t rep = representative(row * num_wires_ + column);
      if (const std::optional<F>& value = platform::at_checked(values_, rep); value.has_value()) {
        matrix.wire_values[column][row] = *value;
      }
    }
  }
  values_.clear();
  return matrix;
}

}  // namespace snark::iop
