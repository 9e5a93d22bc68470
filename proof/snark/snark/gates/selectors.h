// SelectorsInfo: which selector polynomial filters each gate of a circuit's sorted gate
// list, and the consecutive groups of gate positions that share one; and the functions
// that compute the gate and lookup selector columns of a circuit's rows. Plain data and
// pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/util/range.h"

namespace snark::plonk {
struct LookupTableRows;
}  // namespace snark::plonk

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

using SelectorColumn = snark_field::PolynomialValues<snark_field::GoldilocksField>;

// The gate selector columns of `rows` for `gates` (sorted by degree, then id) and their
// grouping: one column holding each row's gate position when
// |gates| + the last gate's degree - 1 <= max_degree, else greedy groups of consecutive
// gates (position in the group + degree below max_degree) with one column per group,
// NO_GATE_SELECTOR where the row's gate lies outside the group. Stops with "No gates?" for
// no gates and with "<id> has too high degree. ..." when the last gate's degree reaches
// max_degree.
std::pair<std::vector<SelectorColumn>, SelectorsInfo> selector_polynomials(std::span<const GateRef> gates,
                                                                            std::span<const GateInstance> rows,
                                                                            uint64_t max_degree);

// The lookup selector columns before the one per table.
inline constexpr uint64_t kFixedLookupSelectors = 4;

// The kFixedLookupSelectors lookup selector columns over rows.size() rows: the table rows, the lookup rows,
// the row after each table, the first lookup row of each table (ones on zeros).
std::vector<SelectorColumn> selectors_lookup(std::span<const GateRef> gates, std::span<const GateInstance> rows,
                                             std::span<const plonk::LookupTableRows> lookup_rows);
// Per table, a column with a one at its first table row.
std::vector<SelectorColumn> selector_ends_lookups(std::span<const plonk::LookupTableRows> lookup_rows,
                                                  std::span<const GateInstance> rows);

}  // namespace snark::gates
