// The witness stores: PartialWitness (values the prover's caller supplies), GeneratedValues
// (what one generator run produces), PartitionWitness (one optional value per copy-constraint
// partition, the working store of witness generation) and MatrixWitness (the finished wire
// matrix), with the setter and getter interfaces. Not thread-safe: a store is filled by one
// thread; a PartitionWitness may be read from many threads while nobody writes it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::iop {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The abstract setter interface. Every structured setter is expressed through set_target,
// so its behaviour on conflicts is that of the store it writes to; the structured setters
// stop at the first error and leave what they set so far in place.
class WitnessWrite {
 public:
  virtual ~WitnessWrite() = default;

  virtual platform::Status set_target(Target target, F value) = 0;

  platform::Status set_wire(Wire wire, F value) { return set_target(Target::wire(wire), value); }
  platform::Status set_bool_target(BoolTarget target, bool value) {
    return set_target(target.target, F::from_bool(value));
  }
  // Component 0, then component 1.
  platform::Status set_extension_target(ExtensionTarget target, FE value);
  // Elements 0, 1, 2, 3 in order.
  platform::Status set_hash_target(const hash::HashOutTarget& target, const hash::HashOut& value);
  // The digests paired in order; only the pairs of the shorter list are set.
  platform::Status set_cap_target(const hash::MerkleCapTarget& target, const hash::MerkleCap<hash::PoseidonHash>& value);
  // Element by element, in order; the lists must have the same length.
  platform::Status set_target_arr(std::span<const Target> targets, std::span<const F> values);
};

// The abstract getter interface.
class Witness {
 public:
  virtual ~Witness() = default;

  // The value of the target; stops when it has none.
  virtual F get_target(Target target) const = 0;

  FE get_extension_target(ExtensionTarget target) const;
  std::vector<F> get_targets(std::span<const Target> targets) const;
  // The values of the wires of `row` in [begin, end), in column order.
  std::vector<F> get_wires(uint64_t row, uint64_t begin, uint64_t end) const;
  F get_wire(Wire wire) const { return get_target(Target::wire(wire)); }
};

// The caller's values, one per target. Setting a target again replaces its value; a value
// that differs canonically from the old one is reported as an error (the new value stays).
class PartialWitness final : public WitnessWrite {
 public:
  PartialWitness() = default;

  platform::Status set_target(Target target, F value) override;
  std::optional<F> try_get_target(Target target) const;

  // Every (target, value) entry, in the map's iteration order.
  const std::unordered_map<Target, F>& target_values() const { return values_; }
  size_t size() const { return values_.size(); }

 private:
  std::unordered_map<Target, F> values_;
};

// The values one generator run pushes, in push order; pushing never fails and never checks
// for duplicates.
class GeneratedValues final : public WitnessWrite {
 public:
  static GeneratedValues empty() { return GeneratedValues(); }

  platform::Status set_target(Target target, F value) override {
    push(target, value);
    return platform::ok_status();
  }
  // set_target without the setter interface's indirection, for generators on hot paths.
  void push(Target target, F value) { values_.emplace_back(target, value); }
  // Room for n more pushes. Growth stays geometric, so that generators that call it on
  // every run into one round's buffer do not reallocate on every run.
  void reserve_more(size_t n) {
    if (values_.capacity() - values_.size() < n) values_.reserve(std::max(values_.size() + n, 2 * values_.capacity()));
  }
  // The components of `value` to the first min(2, end - begin) wires of `row` from column
  // `begin`: component 0 to the first wire, component 1 to the second.
  void set_ext_wires(uint64_t row, uint64_t begin, uint64_t end, FE value);

  const std::vector<std::pair<Target, F>>& target_values() const { return values_; }
  size_t size() const { return values_.size(); }
  bool is_empty() const { return values_.empty(); }
  void clear() { values_.clear(); }

 private:
  std::vector<std::pair<Target, F>> values_;
};

// The finished wire matrix: num_wires columns of `degree` values, column-major.
struct MatrixWitness {
  std::vector<std::vector<F>> wire_values;

  // The value at (row, column); both indices are range-tested, the column first.
  F get_wire(uint64_t row, uint64_t column) const;
};

// One optional value per partition representative. Borrows the representative map (the
// prover-only data's `representatives`): the map must outlive the witness.
class PartitionWitness final : public Witness {
 public:
  // Sized without a serial fill, then emptied in parallel: a witness spans every target.
  using Values = std::vector<std::optional<F>, hash::UninitializedAllocator<std::optional<F>>>;

  // Every entry empty. The entries are initialised on the proof library's pool.
  PartitionWitness(uint64_t num_wires, uint64_t degree, std::span<const size_t> representatives);

  // The target's index in this circuit (wires row-major first, then virtual targets).
  uint64_t target_index(Target target) const { return target.index(num_wires_, degree_); }
  // The representative of a target index; stops when the index lies outside the map.
  size_t representative(uint64_t target_index) const;

  F get_target(Target target) const override;
  std::optional<F> try_get_target(Target target) const;
  bool contains(Target target) const { return try_get_target(target).has_value(); }

  // Sets the target's partition when it has no value yet and returns its representative;
  // a partition that holds the same value keeps it and the result is empty; another value
  // is the conflict error (set_twice_error: the older value, then this one).
  platform::Result<std::optional<size_t>> set_target_returning_rep(Target target, F value);

  // The wire matrix; a cell whose partition was never set is zero. Consumes the witness.
  MatrixWitness full_witness() &&;

  uint64_t num_wires() const { return num_wires_; }
  uint64_t degree() const { return degree_; }
  std::span<const size_t> representatives() const { return representatives_; }
  // One entry per representative index; writers of generation own the entries they set.
  Values& values() { return values_; }
  const Values& values() const { return values_; }

 private:
  Values values_;
  std::span<const size_t> representatives_;
  uint64_t num_wires_;
  uint64_t degree_;
};

// "Target {} was set twice with different values: {} != {}" (target debug form, the older
// value, the newer value).
platform::Error set_twice_error(Target target, F older, F newer);

// How a value meets a partition's entry, the one rule of every road by which values enter a
// partition witness (inputs, generated values, replayed rounds): an empty entry takes the
// value, an entry of the same canonical value keeps it, any other value is a conflict, a
// witness that no circuit satisfies.
enum class EntryOutcome { kSet, kSame, kConflict };
inline EntryOutcome enter_value(std::optional<F>& entry, F value) {
  if (!entry.has_value()) {
    entry = value;
    return EntryOutcome::kSet;
  }
  return *entry == value ? EntryOutcome::kSame : EntryOutcome::kConflict;
}

}  // namespace snark::iop
