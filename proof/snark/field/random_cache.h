// The per-thread cache behind GoldilocksField::rand(): 64 elements converted from one
// 512-byte block of a byte source, handed out in order and refilled when used up.
// One object belongs to one thread; rand() keeps one per thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proof/snark/field/goldilocks_field.h"

namespace snark_field::goldilocks_field {

// Fills its argument with random bytes; also serves the redraws of words >= p.
using RandomBytesFn = void (*)(std::span<uint8_t>);

class RandomElementCache {
 public:
  explicit RandomElementCache(RandomBytesFn source) : source_(source) {}

  GoldilocksField next() {
    if (index_ == GoldilocksField::kRandomBlockElements) refill();
    return cache_[index_++];
  }

 private:
  void refill() {
    std::array<uint8_t, GoldilocksField::kRandomBlockBytes> block;
    source_(block);
    GoldilocksField::elements_from_bytes(block, cache_, [this] { return next_word(); });
    index_ = 0;
  }
  uint64_t next_word() const {
    std::array<uint8_t, 8> bytes;
    source_(bytes);
    uint64_t w = 0;
    for (size_t b = 8; b-- > 0;) w = w << 8 | bytes[b];
    return w;
  }

  RandomBytesFn source_;
  std::array<GoldilocksField, GoldilocksField::kRandomBlockElements> cache_{};
  size_t index_ = GoldilocksField::kRandomBlockElements;  // used up: the first call refills
};

}  // namespace snark_field::goldilocks_field
