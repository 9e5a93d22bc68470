/*
 * Stores and reads circuit values, from the caller's map of inputs to the partition table that
 * generation fills and the final wire matrix. Targets joined by copy constraints share one entry,
 * found through their representative, and an entry's stamp tells whether its value counts as set.
 * Writes outside a round show at once; those inside one carry the round's era and stay hidden
 * until the round ends. Storage may be borrowed from a cache and goes back when the witness is
 * destroyed, overwritten or turned into a matrix.
 */
#include "proof/snark/snark/iop/witness.h"

#include <algorithm>
#include <atomic>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"

namespace snark::iop {
platform::Error set_twice_error(Target target, F older, F newer) {
  return platform::Error("Target " + to_string(target) + " was set twice with different values: " +
                         snark_field::goldilocks_field::to_string(older) + " != " +
                         snark_field::goldilocks_field::to_string(newer));
}

// The coefficients are set one after the other, so an error on the second leaves the first one
// set.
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
  // Only the digests both caps have are paired; surplus ones on either side are passed over
  // without an error.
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

// On a conflict the newer value stays in the map: setting 5 and then 7 returns the error "5 != 7"
// and leaves 7 stored. Setting 5 twice succeeds.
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

// Coefficient k goes to column begin + k, so columns 4 to 6 (end excluded) get coefficients 0 and
// 1. The shorter of the range and the extension degree limits the writes, and a reversed range
// writes nothing.
void GeneratedValues::set_ext_wires(uint64_t row, uint64_t begin, uint64_t end, FE value) {
  const uint64_t run = end > begin ? end - begin : 0;
  for (uint64_t k = 0; k < run && k < kExtensionDegree; ++k) {
    values_.emplace_back(Target::wire(row, begin + k), value.coeffs[k]);
  }
}

// The matrix is stored by column, so the column is looked up first and the row within it.
F MatrixWitness::get_wire(uint64_t row, uint64_t column) const {
  const std::vector<F>& values = platform::at_checked(wire_values, column);
  return platform::at_checked(values, row);
}

namespace {

// Rows of the wire matrix gathered per pool task.
constexpr size_t kRowsPerGatherTask = 512;

uint64_t era_of(uint64_t stamp) { return stamp >> kStampBlockBits; }
uint32_t block_of(uint64_t stamp) { return static_cast<uint32_t>(stamp & PartitionWitness::kMaxRoundBlock); }
// The era fills the high bits and the block the low ones. A block above kMaxRoundBlock would spill
// into the era and make the stamp belong to another round.
uint64_t stamp_of(uint64_t era, uint32_t block) { return (era << kStampBlockBits) | block; }

// The one rule for a value that meets a set partition, on every road values take into a
// witness (inputs, generated rounds, replayed rounds): it must be the value already there
// (canonically); another is a conflict, a witness that satisfies no circuit.
bool holds(const WitnessEntry& entry, F value) { return F{entry.value} == value; }

}  // namespace

// The storage has one entry per target slot, though only representatives' entries are written
// through targets. storage_ has to be initialized before entries_, size_ and base_era_, which are
// read from it.
PartitionWitness::PartitionWitness(uint64_t num_wires, uint64_t degree, std::span<const size_t> representatives)
    : storage_(std::make_unique<WitnessStorage>(representatives.size())),
      entries_(storage_->entries()),
      size_(storage_->size()),
      representatives_(representatives),
      num_wires_(num_wires),
      degree_(degree),
      base_era_(storage_->next_era()) {}

// home_ remembers where the storage must return, so the cache has to outlive this witness. Reused
// storage can carry stamps of an earlier witness, hence the new base era.
PartitionWitness::PartitionWitness(uint64_t num_wires, uint64_t degree, std::span<const size_t> representatives,
                                   const WitnessStorageCache& cache)
    : storage_(cache.take(representatives.size())),
      entries_(storage_->entries()),
      size_(storage_->size()),
      home_(&cache),
      representatives_(representatives),
      num_wires_(num_wires),
      degree_(degree),
      base_era_(storage_->next_era()) {}

// The storage is duplicated and the eras are copied with it, so the copied stamps keep their
// meaning. home_ is left out: the duplicate did not come from the cache.
PartitionWitness::PartitionWitness(const PartitionWitness& other)
    : storage_(std::make_unique<WitnessStorage>(*other.storage_)),
      entries_(storage_->entries()),
      size_(storage_->size()),
      representatives_(other.representatives_),
      num_wires_(other.num_wires_),
      degree_(other.degree_),
      base_era_(other.base_era_),
      round_era_(other.round_era_) {}

PartitionWitness& PartitionWitness::operator=(PartitionWitness&& other) noexcept {
  if (this == &other) return *this;
  // Must run before home_ is overwritten, so that the old storage returns to the cache it came
  // from.
  give_back_storage();
  storage_ = std::move(other.storage_);
  entries_ = other.entries_;
  size_ = other.size_;
  // Clearing the source's home_ leaves its destructor nothing to give back.
  home_ = std::exchange(other.home_, nullptr);
  representatives_ = other.representatives_;
  num_wires_ = other.num_wires_;
  degree_ = other.degree_;
  base_era_ = other.base_era_;
  round_era_ = other.round_era_;
  return *this;
}

PartitionWitness::~PartitionWitness() { give_back_storage(); }

void PartitionWitness::give_back_storage() {
  if (storage_ && home_) home_->keep(std::move(storage_));
  storage_.reset();
}

std::optional<F> PartitionWitness::value_at(size_t rep) const {
  const WitnessEntry& entry = entry_at(rep);
  // The stamp is tested first because an entry that is not visible may hold a leftover value.
  if (!visible(load_stamp(entry))) return std::nullopt;
  return F{entry.value};
}

void PartitionWitness::missing(Target target) { platform::fatal("no value for " + to_string(target)); }

// Returns the representative when the value is new, so the caller can wake that partition's
// watchers, and an empty optional when the same value was there already. If two targets share a
// partition, setting the first to 5 returns the representative, the second to 5 returns empty, and
// the second to 7 is an error that leaves 5 in place.
platform::Result<std::optional<size_t>> PartitionWitness::set_target_returning_rep(Target target, F value) {
  const size_t rep = representative(target_index(target));
  WitnessEntry& entry = entry_at(rep);
  if (visible(load_stamp(entry))) {
    if (!holds(entry, value)) return set_twice_error(target, F{entry.value}, value);
    return std::optional<size_t>();
  }
  entry.value = value.value;
  store_stamp(entry, stamp_of(base_era_, 0));
  return std::optional<size_t>(rep);
}

// The fresh era sets this round's writes apart from older ones. Pass false for claimed_writes only
// if no entry is written by two blocks in the round.
void PartitionWitness::begin_round(bool claimed_writes) {
  round_era_ = storage_->next_era();
  claimed_writes_ = claimed_writes;
}

// With no round era in force, the round's stamps count as set. Call it only after all blocks have
// joined: the stores are relaxed, and the join is what orders them before later reads.
void PartitionWitness::end_round() { round_era_ = 0; }

// Suppose block 3 stores 9 in an empty entry and gets kStored. Writing 9 again from block 3 gives
// kRepeated and writing 8 gives kConflict, while block 5 gets kContested whatever its value. An
// entry set before the round answers kKept or kConflict to any block.
PartitionWitness::RoundWrite PartitionWitness::set_in_round(size_t rep, F value, uint32_t block) {
  WitnessEntry& entry = entry_at(rep);
  std::atomic_ref<uint64_t> stamp(entry.stamp);
  uint64_t seen = stamp.load(std::memory_order_relaxed);
  for (;;) {
    // Set before the round (read-only now) or by this block (on this thread): readable.
    if (visible(seen)) return holds(entry, value) ? RoundWrite::kKept : RoundWrite::kConflict;
    if (era_of(seen) == round_era_) {
      // The other block may have stamped the entry without having written its value yet, so the
      // value is not read here; settle_contested compares it after the round.
      if (block_of(seen) != block) return RoundWrite::kContested;
      return holds(entry, value) ? RoundWrite::kRepeated : RoundWrite::kConflict;
    }
    // Empty: the value goes in before the stamp, and both before the round ends, which
    // orders them before every read of the value. With claimed writes, whoever stamps the
    // entry first writes the value; otherwise no other block writes this entry in the round.
    if (claimed_writes_) {
      // A failed exchange reloads seen, and the loop judges the entry afresh: the winner's stamp
      // then leads to kContested, while a spurious failure just tries again.
      if (!stamp.compare_exchange_weak(seen, stamp_of(round_era_, block), std::memory_order_relaxed)) continue;
      std::atomic_ref<uint64_t>(entry.value).store(value.value, std::memory_order_relaxed);
    } else {
      std::atomic_ref<uint64_t>(entry.value).store(value.value, std::memory_order_relaxed);
      stamp.store(stamp_of(round_era_, block), std::memory_order_relaxed);
    }
    return RoundWrite::kStored;
  }
}

// Reads the stored value as the older one, so it is for the block that got kConflict or for use
// after the round.
platform::Error PartitionWitness::conflict_error(Target target, size_t rep, F value) const {
  return set_twice_error(target, F{entry_at(rep).value}, value);
}

// Valid only once the round's blocks have joined and the claiming block's value is in place; false
// means the two values conflict.
bool PartitionWitness::settle_contested(size_t rep, F value) const { return holds(entry_at(rep), value); }

// Indexed by slot: a target's value sits at its representative, so its own slot can be empty
// although the target has a value.
std::vector<std::optional<F>> PartitionWitness::values() const {
  std::vector<std::optional<F>> values(size());
  for (size_t i = 0; i < values.size(); ++i) values[i] = value_at(i);
  return values;
}

// Skips the conflict test and changes the value for every target of the partition.
void PartitionWitness::replace_value(size_t rep, F value) {
  WitnessEntry& entry = entry_at(rep);
  entry.value = value.value;
  store_stamp(entry, stamp_of(base_era_, 0));
}

// Consumes the witness: its storage is given back at the end, so no value may be read from it
// afterwards.
MatrixWitness PartitionWitness::full_witness() && {
  MatrixWitness matrix;
  matrix.wire_values.resize(num_wires_);
  // Columns are allocated and rows gathered on the pool: the witness spans the whole table.
  platform::par::for_each_index(num_wires_, [&](size_t column) { matrix.wire_values[column].resize(degree_); });
  // Tasks cover separate rows and so write separate cells; every column must already have its full
  // length, as resizing would move the cells.
  platform::par::for_ranges(0, degree_, kRowsPerGatherTask, [&](size_t begin, size_t end) {
    for (uint64_t row = begin; row < end; ++row) {
      for (uint64_t column = 0; column < num_wires_; ++column) {
        // Wire targets are numbered by row: with 4 wires, row 2 and column 1 give index 9, whose
        // representative holds the value.
        const WitnessEntry& entry = entry_at(representative(row * num_wires_ + column));
        // A cell whose partition was never set keeps the element that resize put there.
        if (visible(load_stamp(entry))) matrix.wire_values[column][row] = F{entry.value};
      }
    }
  });
  give_back_storage();
  return matrix;
}

}  // namespace snark::iop
