// PeriodicPattern: the row or column offsets of a hash tile as three nested
// levels of (step, count), with its canonical 6-byte form. Plain value; safe to
// copy between threads. All offset arithmetic is 32-bit unsigned with wrap-around.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/platform/error.h"

namespace zk_pow::api::proof {

struct PatternLevel {
  uint32_t step = 1;
  uint32_t count = 1;
  bool operator==(const PatternLevel&) const = default;
};

struct PeriodicPattern {
  static constexpr size_t kBytes = 6;
  static constexpr size_t kLevels = 3;
  // Largest period (and largest span of the two inner levels) the byte form carries.
  static constexpr uint32_t kMaxPeriod = 1u << 24;

  // Level 0 innermost.
  std::array<PatternLevel, kLevels> levels{};

  bool operator==(const PeriodicPattern&) const = default;

  // Reads the canonical 6-byte form; refuses every non-canonical or oversized one.
  static platform::Result<PeriodicPattern> from_bytes(const uint8_t* data, size_t len);
  static platform::Result<PeriodicPattern> from_bytes(const std::vector<uint8_t>& bytes) {
    return from_bytes(bytes.data(), bytes.size());
  }
  // The pattern that expands to exactly `offsets` (ascending, starting at 0).
  static platform::Result<PeriodicPattern> from_list(const std::vector<uint32_t>& offsets);

  // One byte per value, each stored minus one and cut to 8 bits. Meant for valid
  // patterns; a zero inner span divides as 0 instead of trapping, which then
  // fails the round trip.
  std::array<uint8_t, kBytes> to_bytes() const;
  // The offsets, j2 slowest and j0 fastest; ascending for a valid pattern.
  std::vector<uint32_t> to_list() const;
  std::vector<uint32_t> indices_with_offset(uint32_t offset) const;

  bool is_valid() const;
  uint32_t size() const;
  uint32_t period() const;
  // The largest offset; for a valid pattern the last element of to_list().
  uint32_t max() const;
  // Whether `x` is the origin of one of the tiles the pattern divides the index space into.
  bool offset_is_valid(uint32_t x) const;
};

}  // namespace zk_pow::api::proof

namespace zk_pow::api::proof_utils {

// The levels peeled from an offset list, shared by every reader of offset lists;
// each reader maps the outcome to its own error texts and validity test.
enum class PeelOutcome { kOk, kEmpty, kNotAscending, kNotFromZero, kNotPeriodic, kTooManyLevels };

struct PeeledPattern {
  PeelOutcome outcome = PeelOutcome::kOk;
  proof::PeriodicPattern pattern;  // meaningful only with kOk
};

// Checks the list (non-empty, strictly ascending over its whole length, from 0),
// peels the levels from the outside with the smallest period, innermost first, and
// pads with trivial levels to three.
PeeledPattern peel_pattern_levels(const std::vector<uint32_t>& offsets);

}  // namespace zk_pow::api::proof_utils
