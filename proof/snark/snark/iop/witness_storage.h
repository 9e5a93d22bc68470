// The entries behind a PartitionWitness, and the cache in which a circuit's prover data
// keeps them from one witness to the next, with what replays found out about the rounds
// of its schedule. A witness spans every target of its circuit (141 MB for 2^16 rows of
// 135 wires), so a fresh one costs as much in page faults as a whole replay; kept storage
// is made empty again by advancing its era instead of clearing. A storage belongs to one
// witness at a time; the cache is safe from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "proof/snark/snark/hash/merkle_tree.h"

namespace snark::iop {

// One partition's value and its stamp. The stamp's high bits are the era in which the
// value was set, its low kStampBlockBits bits the block of a replayed round that set it
// (0 outside rounds). An entry stamped in an era before its witness's first is empty.
struct WitnessEntry {
  uint64_t value;
  uint64_t stamp;
};

inline constexpr unsigned kStampBlockBits = 16;

// Stamps are read and written atomically: during a replayed round other threads stamp
// entries that a reader may look at (and then leaves alone, as they are not visible yet).
inline uint64_t load_stamp(const WitnessEntry& entry) {
  return std::atomic_ref<const uint64_t>(entry.stamp).load(std::memory_order_relaxed);
}
inline void store_stamp(WitnessEntry& entry, uint64_t stamp) {
  std::atomic_ref<uint64_t>(entry.stamp).store(stamp, std::memory_order_relaxed);
}

class WitnessStorage {
 public:
  // `size` empty entries, faulted in and emptied on the proof library's pool.
  explicit WitnessStorage(size_t size);

  size_t size() const { return entries_.size(); }
  WitnessEntry* entries() { return entries_.data(); }
  const WitnessEntry* entries() const { return entries_.data(); }
  // A new era, later than every stamp in the entries.
  uint64_t next_era() { return next_era_++; }

 private:
  std::vector<WitnessEntry, hash::UninitializedAllocator<WitnessEntry>> entries_;
  uint64_t next_era_ = 1;
};

// What a replay found out about one round of a schedule: a hash of the round's generator
// list, and whether every partition got its values from one generator only. A round with
// the same list writes the same targets the next time (generators write fixed targets),
// so its blocks can then write without claiming entries.
struct RoundFacts {
  uint64_t list_hash = 0;
  bool one_writer_per_partition = false;

  friend bool operator==(const RoundFacts&, const RoundFacts&) = default;
};

// Keeps one storage between witnesses, and what the last replay found out about its
// schedule's rounds. A moved-from cache keeps nothing.
class WitnessStorageCache {
 public:
  WitnessStorageCache();
  WitnessStorageCache(WitnessStorageCache&&) noexcept = default;
  WitnessStorageCache& operator=(WitnessStorageCache&&) noexcept = default;

  // The kept storage when it has `size` entries, else a new one. Two witnesses alive at
  // once get two storages.
  std::unique_ptr<WitnessStorage> take(size_t size) const;
  // Keeps `storage` for the next witness, in place of any storage kept before.
  void keep(std::unique_ptr<WitnessStorage> storage) const;

  std::vector<RoundFacts> round_facts() const;
  void keep_round_facts(std::vector<RoundFacts> facts) const;

 private:
  struct Slot {
    std::mutex mutex;
    std::unique_ptr<WitnessStorage> storage;  // guarded by mutex
    std::vector<RoundFacts> round_facts;      // guarded by mutex
  };
  std::unique_ptr<Slot> slot_;
};

}  // namespace snark::iop
