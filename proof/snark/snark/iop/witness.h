// The witness stores: PartialWitness (values the prover's caller supplies), GeneratedValues
// (what one generator run produces), PartitionWitness (one optional value per copy-constraint
// partition, the working store of witness generation) and MatrixWitness (the finished wire
// matrix), with the setter and getter interfaces. Not thread-safe: a store is filled by one
// thread; a PartitionWitness may be read from many threads while nobody writes it, and
// during a replayed round also while they add the round's values (see PartitionWitness).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/iop/witness_storage.h"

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
// prover-only data's `representatives`) and, when it has one, the storage cache it came
// from: both must outlive the witness, which hands its storage back to the cache when it
// is consumed or destroyed.
//
// Replayed rounds: between begin_round and end_round, values set by set_in_round are not
// visible (a generator of a round never sees a value of its own round), and several
// threads may read the witness and call set_in_round at once. Everything else is for one
// thread at a time.
class PartitionWitness final : public Witness {
 public:
  // Every entry empty, in storage of its own (faulted in on the proof library's pool).
  PartitionWitness(uint64_t num_wires, uint64_t degree, std::span<const size_t> representatives);
  // Every entry empty, in storage taken from `cache` (kept storage is reused).
  PartitionWitness(uint64_t num_wires, uint64_t degree, std::span<const size_t> representatives,
                   const WitnessStorageCache& cache);
  // A copy has storage of its own, which goes back to no cache.
  PartitionWitness(const PartitionWitness& other);
  PartitionWitness(PartitionWitness&&) noexcept = default;
  PartitionWitness& operator=(PartitionWitness&&) noexcept;
  ~PartitionWitness() override;

  // The target's index in this circuit (wires row-major first, then virtual targets).
  uint64_t target_index(Target target) const { return target.index(num_wires_, degree_); }
  // The representative of a target index; stops when the index lies outside the map.
  size_t representative(uint64_t target_index) const {
    return representatives_[platform::checked_index(target_index, representatives_.size())];
  }

  // The readers generators call once per input, inline and without the base's indirection.
  F get_target(Target target) const override {
    const WitnessEntry& entry = entry_of(target);
    if (!visible(load_stamp(entry))) missing(target);
    return F{entry.value};
  }
  std::optional<F> try_get_target(Target target) const {
    const WitnessEntry& entry = entry_of(target);
    if (!visible(load_stamp(entry))) return std::nullopt;
    return F{entry.value};
  }
  bool contains(Target target) const { return visible(load_stamp(entry_of(target))); }
  FE get_extension_target(ExtensionTarget target) const {
    return FE(get_target(target[0]), get_target(target[1]));
  }
  F get_wire(Wire wire) const { return get_target(Target::wire(wire)); }

  // Sets the target's partition when it has no value yet and returns its representative;
  // a partition that holds the same value keeps it and the result is empty; another value
  // is the conflict error (set_twice_error: the older value, then this one).
  platform::Result<std::optional<size_t>> set_target_returning_rep(Target target, F value);

  // What set_in_round did with a value. A value that meets another in its partition (set
  // before the round, or earlier by the same block) is a conflict: the witness satisfies no
  // circuit, and the replay leaves it to the event-driven pass to name the target.
  enum class RoundWrite {
    kStored,     // the partition had no value: it has this one
    kKept,       // set before the round, to this value
    kRepeated,   // set earlier in the round by the same block, to this value
    kContested,  // set in this round by another block: settle it after the round
    kConflict,   // set before the round, or earlier by the same block, to another value
  };
  // Starts a replayed round / ends it, making the round's values visible. Blocks may
  // write one partition in the same round only with claimed writes, which cost an atomic
  // exchange each; without, every partition must get values from one block at most.
  void begin_round(bool claimed_writes);
  void end_round();
  // The value of `block` of the current round for representative `rep` (range-tested).
  RoundWrite set_in_round(size_t rep, F value, uint32_t block);
  // The conflict error for `value` meeting the partition of `target` (representative
  // `rep`), which holds another: for the thread that wrote that partition.
  platform::Error conflict_error(Target target, size_t rep, F value) const;
  // Asks for the entry of `rep` ahead of a set_in_round; a prefetch of an address outside
  // the storage does nothing. A read prefetch: the write form needs an instruction the
  // baseline target lacks, and a line nobody else holds arrives writable anyway.
  void prefetch_entry(size_t rep) const {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(entries_) + rep * sizeof(WitnessEntry)),
                       0, 3);
  }
  // After the round, for every kContested write: whether the value is the one the partition
  // got in the round (false is a conflict; the partition keeps its value either way).
  bool settle_contested(size_t rep, F value) const;
  // The largest block number set_in_round takes.
  static constexpr uint32_t kMaxRoundBlock = (uint32_t{1} << kStampBlockBits) - 1;

  // The wire matrix; a cell whose partition was never set is zero. Consumes the witness.
  MatrixWitness full_witness() &&;

  uint64_t num_wires() const { return num_wires_; }
  uint64_t degree() const { return degree_; }
  std::span<const size_t> representatives() const { return representatives_; }
  // The value of every representative index, empty where none is set: for comparisons.
  std::vector<std::optional<F>> values() const;
  // Gives representative index `rep` this value, set or not: for tests that break a
  // witness on purpose.
  void replace_value(size_t rep, F value);
  size_t size() const { return size_; }

 private:
  WitnessEntry& entry_at(size_t rep) const { return entries_[platform::checked_index(rep, size_)]; }
  WitnessEntry& entry_of(Target target) const { return entry_at(representative(target_index(target))); }
  bool visible(uint64_t stamp) const {
    const uint64_t era = stamp >> kStampBlockBits;
    return era >= base_era_ && era != round_era_;
  }
  std::optional<F> value_at(size_t rep) const;
  [[noreturn]] static void missing(Target target);
  void give_back_storage();

  std::unique_ptr<WitnessStorage> storage_;
  WitnessEntry* entries_;  // the storage's
  size_t size_;
  const WitnessStorageCache* home_ = nullptr;  // where the storage goes back, if anywhere
  std::span<const size_t> representatives_;
  uint64_t num_wires_;
  uint64_t degree_;
  uint64_t base_era_;      // entries stamped before it are empty
  uint64_t round_era_ = 0;  // the era of the replayed round under way, else 0
  bool claimed_writes_ = false;
};

// "Target {} was set twice with different values: {} != {}" (target debug form, the older
// value, the newer value).
platform::Error set_twice_error(Target target, F older, F newer);

}  // namespace snark::iop
