// Byte form, expansion and list parsing of periodic tile patterns.
#include "proof/zk_pow/api/periodic_pattern.h"

#include "proof/zk_pow/api/proof_utils.h"

namespace zk_pow::api::proof {
namespace {

using platform::Error;
using platform::Result;

constexpr const char* kNonCanonical = "Using non-canonical representation";
constexpr const char* kBrokenStride = "A single stride must not be broken";
constexpr const char* kPeriodTooLarge = "Pattern must have period <= 2^24";

// Quotient that stays defined for a zero divisor (which only invalid patterns have).
uint32_t div_or_zero(uint32_t a, uint32_t b) { return b == 0 ? 0 : a / b; }
uint32_t mod_or_zero(uint32_t a, uint32_t b) { return b == 0 ? 0 : a % b; }

}  // namespace

// Bytes come in pairs per level, innermost first: the step in units of the span below it, then the
// count, both minus one. For 0, 1, 1, 1, 0, 0 level 0 is (1, 2), level 1 is (1 * 2 * 2, 2) = (4,
// 2) and level 2 is the trivial (8, 1), which expands to 0, 1, 4, 5.
Result<PeriodicPattern> PeriodicPattern::from_bytes(const uint8_t* data, size_t len) {
  if (len != kBytes) return proof_utils::length_mismatch(kBytes, len);
  const uint32_t b0 = data[0], b1 = data[1], b2 = data[2], b3 = data[3], b4 = data[4],
                 b5 = data[5];
  // A level with a single element is written with step 1.
  if (b0 != 0 && b1 == 0) return Error(kNonCanonical);
  // Level 1 exists only above a non-trivial level 0; a stride that continues
  // level 0 without a gap belongs in level 0.
  if (b1 != 0 && b3 != 0) {
    // Levels (1, 2) and (2, 2) would expand to 0, 1, 2, 3, which the single level (1, 4) already
    // describes.
    if (b2 == 0) return Error(kBrokenStride);
  } else if (b2 != 0 || b3 != 0) {
    return Error(kNonCanonical);
  }
  const uint32_t step0 = b0 + 1, count0 = b1 + 1;
  // Dividing the limit avoids a product that could wrap: four factors of 256 make 2^32, which is 0
  // in 32 bits. Each side alone is at most 65536.
  if (step0 * count0 > kMaxPeriod / ((b2 + 1) * (b3 + 1))) return Error(kPeriodTooLarge);
  // The same rule one level up: level 2 may repeat only when levels 0 and 1 both do, so trivial
  // levels sit on the outside.
  if (b1 != 0 && b3 != 0 && b5 != 0) {
    if (b4 == 0) return Error(kBrokenStride);
  } else if (b4 != 0 || b5 != 0) {
    return Error(kNonCanonical);
  }
  // The check above bounds step1 * count1 by 2^24, so neither this product nor the next comparison
  // can wrap.
  const uint32_t step1 = step0 * count0 * (b2 + 1), count1 = b3 + 1;
  if (step1 * count1 > kMaxPeriod / ((b4 + 1) * (b5 + 1))) return Error(kPeriodTooLarge);

  PeriodicPattern p;
  p.levels = {PatternLevel{step0, count0}, PatternLevel{step1, count1},
              PatternLevel{step1 * count1 * (b4 + 1), b5 + 1}};
  const auto written = p.to_bytes();
  for (size_t i = 0; i < kBytes; ++i) {
    if (written[i] != data[i]) return proof_utils::round_trip_mismatch("PeriodicPattern");
  }
  return p;
}

std::array<uint8_t, PeriodicPattern::kBytes> PeriodicPattern::to_bytes() const {
  const auto& [l0, l1, l2] = levels;
  const uint32_t values[kBytes] = {
      l0.step - 1,
      l0.count - 1,
      div_or_zero(l1.step, l0.step * l0.count) - 1,
      l1.count - 1,
      div_or_zero(l2.step, l1.step * l1.count) - 1,
      l2.count - 1,
  };
  std::array<uint8_t, kBytes> out{};
  for (size_t i = 0; i < kBytes; ++i) out[i] = static_cast<uint8_t>(values[i]);
  return out;
}

std::vector<uint32_t> PeriodicPattern::to_list() const {
  // Starts from the single offset 0 and repeats the list once per count: levels (1, 2) and (4, 2)
  // give {0}, then {0, 1}, then {0, 1, 4, 5}. A zero count at any level leaves the list empty.
  std::vector<uint32_t> list{0};
  for (const PatternLevel& level : levels) {
    std::vector<uint32_t> next;
    next.reserve(static_cast<size_t>(list.size()) * level.count);
    for (uint32_t j = 0; j < level.count; ++j) {
      const uint32_t shift = j * level.step;
      for (uint32_t x : list) next.push_back(x + shift);
    }
    list = std::move(next);
  }
  return list;
}

std::vector<uint32_t> PeriodicPattern::indices_with_offset(uint32_t offset) const {
  std::vector<uint32_t> list = to_list();
  for (uint32_t& x : list) x += offset;
  return list;
}

bool PeriodicPattern::is_valid() const {
  // Only the two inner spans act as divisors in to_bytes, so only they are tested here. A zero
  // count in level 2 is written as 255 and read back as 256, which the comparison below refuses.
  if (levels[0].step * levels[0].count == 0 || levels[1].step * levels[1].count == 0) return false;
  const auto bytes = to_bytes();
  auto back = from_bytes(bytes.data(), bytes.size());
  return back.ok() && back.value() == *this;
}

uint32_t PeriodicPattern::size() const {
  return levels[0].count * levels[1].count * levels[2].count;
}

uint32_t PeriodicPattern::period() const { return levels[2].step * levels[2].count; }

uint32_t PeriodicPattern::max() const {
  uint32_t m = 0;
  // Adds the last repeat of each level: (1, 2), (4, 2), (8, 1) give 1 + 4 + 0 = 5.
  for (const PatternLevel& level : levels) m += (level.count - 1) * level.step;
  return m;
}

// Takes x down from the outermost level; at each one the remainder must fall in the first repeat,
// or x lies inside another origin's tile. For offsets 0, 1, 4, 5 with period 8, x = 2 passes and
// starts the tile 2, 3, 6, 7, while 1 and 4 fail.
bool PeriodicPattern::offset_is_valid(uint32_t x) const {
  const auto& [l0, l1, l2] = levels;
  const uint32_t r2 = mod_or_zero(x, l2.step * l2.count);
  if (r2 >= l2.step) return false;
  const uint32_t r1 = mod_or_zero(r2, l1.step * l1.count);
  if (r1 >= l1.step) return false;
  return mod_or_zero(r1, l0.step * l0.count) < l0.step;
}

Result<PeriodicPattern> PeriodicPattern::from_list(const std::vector<uint32_t>& offsets) {
  using proof_utils::PeelOutcome;
  proof_utils::PeeledPattern peeled = proof_utils::peel_pattern_levels(offsets);
  switch (peeled.outcome) {
    case PeelOutcome::kOk:
      break;
    case PeelOutcome::kEmpty:
      return Error("Pattern cannot be empty");
    case PeelOutcome::kNotAscending:
      return Error("Pattern must be sorted and have no duplicates");
    case PeelOutcome::kNotFromZero:
      return Error("Pattern must start at 0");
    case PeelOutcome::kNotPeriodic:
      return Error("Pattern is not periodic");
    case PeelOutcome::kTooManyLevels:
      return Error("Pattern needs more than three levels");
  }
  // Peeling does not know the byte limits: {0, 300} peels to (300, 2), but its step byte 299 is
  // cut to 43 and reads back as 44, so the list is refused here.
  if (!peeled.pattern.is_valid()) return Error("Constructed pattern is not valid");
  return peeled.pattern;
}

}  // namespace zk_pow::api::proof

namespace zk_pow::api::proof_utils {

namespace {

// The smallest j (a divisor of n, 1 <= j < n) with list[j + i] == list[i] + list[j]
// for every i, or 0 when the first n elements have no such period.
size_t smallest_period(const std::vector<uint32_t>& list, size_t n) {
  // Trying the shortest period first gives the longest run: 0, 1, 2, 3 becomes one level (1, 4),
  // not two levels that would break a stride.
  for (size_t j = 1; j < n; ++j) {
    if (n % j != 0) continue;
    bool periodic = true;
    for (size_t i = 0; i + j < n && periodic; ++i) periodic = list[j + i] == list[i] + list[j];
    if (periodic) return j;
  }
  return 0;
}

}  // namespace

PeeledPattern peel_pattern_levels(const std::vector<uint32_t>& offsets) {
  PeeledPattern result;
  if (offsets.empty()) {
    result.outcome = PeelOutcome::kEmpty;
    return result;
  }
  for (size_t i = 1; i < offsets.size(); ++i) {
    if (offsets[i - 1] >= offsets[i]) {
      result.outcome = PeelOutcome::kNotAscending;
      return result;
    }
  }
  if (offsets[0] != 0) {
    result.outcome = PeelOutcome::kNotFromZero;
    return result;
  }

  // Outermost level first.
  std::vector<proof::PatternLevel> peeled;
  for (size_t n = offsets.size(); n > 1;) {
    // For 0, 1, 4, 5 the first pass finds j = 2 and peels (4, 2); the next looks at the first two
    // elements and peels (1, 2). j is below n, so the loop ends.
    const size_t j = smallest_period(offsets, n);
    if (j == 0) {
      result.outcome = PeelOutcome::kNotPeriodic;
      return result;
    }
    if (peeled.size() == proof::PeriodicPattern::kLevels) {
      result.outcome = PeelOutcome::kTooManyLevels;
      return result;
    }
    peeled.push_back({offsets[j], static_cast<uint32_t>(n / j)});
    n = j;
  }
  std::vector<proof::PatternLevel> levels(peeled.rbegin(), peeled.rend());
  while (levels.size() < proof::PeriodicPattern::kLevels) {
    // A padding level steps by the whole span below it, so its gap byte is written as 0, the
    // canonical form; the list {0} becomes three levels of (1, 1).
    const uint32_t span = levels.empty() ? 1 : levels.back().step * levels.back().count;
    levels.push_back({span, 1});
  }
  for (size_t i = 0; i < proof::PeriodicPattern::kLevels; ++i) result.pattern.levels[i] = levels[i];
  return result;
}

}  // namespace zk_pow::api::proof_utils
