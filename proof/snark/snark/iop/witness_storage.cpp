/*
 * Allocates witness entry arrays and recycles one of them at a time through a mutex-guarded slot.
 * take moves the kept storage out when its size matches and otherwise builds a new one, and keep
 * puts a storage back for a later take. The round facts share that slot and lock but are copied
 * out, so they stay for the next reader.
 */
#include "proof/snark/snark/iop/witness_storage.h"

#include <utility>

#include "proof/platform/par.h"

namespace snark::iop {
namespace {

// Entries of a new storage emptied per pool task.
constexpr size_t kEntriesPerInitTask = size_t{1} << 16;

}  // namespace

WitnessStorage::WitnessStorage(size_t size) : entries_(size) {
  // Each task faults in and empties its own pages.
  platform::par::for_ranges(0, entries_.size(), kEntriesPerInitTask, [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) entries_[i] = WitnessEntry{0, 0};
  });
}

WitnessStorageCache::WitnessStorageCache() : slot_(std::make_unique<Slot>()) {}

std::unique_ptr<WitnessStorage> WitnessStorageCache::take(size_t size) const {
  if (slot_) {
    const std::lock_guard<std::mutex> lock(slot_->mutex);
    if (slot_->storage && slot_->storage->size() == size) return std::move(slot_->storage);
  }
  return std::make_unique<WitnessStorage>(size);
}

void WitnessStorageCache::keep(std::unique_ptr<WitnessStorage> storage) const {
  if (!slot_) return;
  // Declared outside the locked scope, so a replaced storage is freed after the mutex is released
  // and other threads do not wait for it.
  std::unique_ptr<WitnessStorage> dropped;
  {
    const std::lock_guard<std::mutex> lock(slot_->mutex);
    dropped = std::exchange(slot_->storage, std::move(storage));
  }
}

std::vector<RoundFacts> WitnessStorageCache::round_facts() const {
  if (!slot_) return {};
  const std::lock_guard<std::mutex> lock(slot_->mutex);
  return slot_->round_facts;
}

void WitnessStorageCache::keep_round_facts(std::vector<RoundFacts> facts) const {
  if (!slot_) return;
  const std::lock_guard<std::mutex> lock(slot_->mutex);
  slot_->round_facts = std::move(facts);
}

}  // namespace snark::iop
