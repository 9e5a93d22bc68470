// SelectorsInfo: which selector polynomial filters each gate of a circuit's sorted gate
// list, and the consecutive groups of gate positions that share one. Plain data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proof/snark/snark/util/range.h"

namespace snark::gates {

// The selector value of a row in a selector column whose group does not hold the row's
// gate (2^32 - 1): it never equals a gate position.
inline constexpr uint64_t NO_GATE_SELECTOR = 4294967295u;

struct SelectorsInfo {
  // Per gate position, the index of the group (and selector polynomial) that filters it.
  std::vector<uint64_t> selector_indices;
  // Consecutive, disjoint ranges of gate positions covering the whole list.
  std::vector<::snark::util::IndexRange> groups;

  // The number of selector polynomials.
  uint64_t num_selectors() const { return groups.size(); }
  bool operator==(const SelectorsInfo&) const = default;
};

// Debug form: "SelectorsInfo { selector_indices: [0, 0, 1], groups: [0..2, 2..3] }".
std::string to_string(const SelectorsInfo& info);

}  // namespace snark::gates
