/*
 * Computes columns of field values that mark which gate, or which part of a lookup table, each row
 * belongs to. selector_polynomials maps rows to gate positions first, then fills either one shared
 * column or one column per greedy group; both ways write the position in the whole list, not in
 * the group. The degree checks read the last gate alone, so they rely on the list being sorted by
 * degree. The lookup functions work from row ranges and use rows for its length only.
 */
#include "proof/snark/snark/gates/selectors.h"

#include <string_view>
#include <unordered_map>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::gates {
namespace {

using F = snark_field::GoldilocksField;

constexpr const char* kNoGatesMessage = "No gates?";
constexpr const char* kTooHighDegree = " has too high degree. Consider increasing `quotient_degree_factor`.";
constexpr const char* kUnknownGate = "a row's gate is not in the circuit's gate list";

// The position of each row's gate in the gate list, found by id (one map built once, with
// the rows' shared gate objects remembered so most rows cost one pointer lookup).
std::vector<uint64_t> row_gate_positions(std::span<const GateRef> gates, std::span<const GateInstance> rows) {
  std::unordered_map<std::string_view, uint64_t> by_id;
  for (uint64_t g = 0; g < gates.size(); ++g) by_id.emplace(gates[g]->id(), g);
  std::unordered_map<const Gate*, uint64_t> by_object;
  std::vector<uint64_t> positions;
  positions.reserve(rows.size());
  for (const GateInstance& row : rows) {
    const Gate* gate = row.gate_handle.get();
    auto known = by_object.find(gate);
    if (known == by_object.end()) {
      const auto found = by_id.find(gate->id());
      if (found == by_id.end()) platform::fatal(kUnknownGate);
      known = by_object.emplace(gate, found->second).first;
    }
    positions.push_back(known->second);
  }
  return positions;
}

// Extends a group while its size so far plus the next gate's degree stays below max_degree.
// Degrees 1, 2, 3 with max_degree 4 pass 0 + 1 and 1 + 2 but fail 2 + 3, giving 0..2 and 2..3.
// Every degree must be below max_degree; otherwise size stays 0 and the loop never advances.
std::vector<::snark::util::IndexRange> greedy_groups(std::span<const GateRef> gates, uint64_t max_degree) {
  std::vector<::snark::util::IndexRange> groups;
  uint64_t start = 0;
  while (start < gates.size()) {
    uint64_t size = 0;
    while (start + size < gates.size() && size + gates[start + size]->degree() < max_degree) ++size;
    groups.push_back({start, start + size});
    start += size;
  }
  return groups;
}

void set_ones(SelectorColumn& column, uint64_t first, uint64_t last_inclusive) {
  for (uint64_t r = first; r <= last_inclusive; ++r) platform::at_checked(column.values, r) = F::ONE;
}

}  // namespace

std::string to_string(const SelectorsInfo& info) {
  std::string text = "SelectorsInfo { selector_indices: [";
  for (size_t i = 0; i < info.selector_indices.size(); ++i) {
    text += (i ? ", " : "") + std::to_string(info.selector_indices[i]);
  }
  text += "], groups: [";
  for (size_t i = 0; i < info.groups.size(); ++i) text += (i ? ", " : "") + ::snark::util::to_string(info.groups[i]);
  return text + "] }";
}

std::pair<std::vector<SelectorColumn>, SelectorsInfo> selector_polynomials(std::span<const GateRef> gates,
                                                                            std::span<const GateInstance> rows,
                                                                            uint64_t max_degree) {
  if (gates.empty()) platform::fatal(kNoGatesMessage);
  const uint64_t num_gates = gates.size();
  const uint64_t max_gate_degree = gates.back()->degree();
  const std::vector<uint64_t> positions = row_gate_positions(gates, rows);

  // Equality is enough here: 3 gates with last degree 3 share one column at max_degree 5, where
  // greedy_groups would split them. Testing this before the degree stop also lets a lone gate of
  // degree max_degree through.
  if (num_gates + max_gate_degree - 1 <= max_degree) {
    std::vector<F> values;
    values.reserve(rows.size());
    for (const uint64_t g : positions) values.push_back(F::from_canonical_u64(g));
    std::vector<SelectorColumn> columns;
    columns.emplace_back(std::move(values));
    return {std::move(columns), SelectorsInfo{std::vector<uint64_t>(num_gates, 0), {{0, num_gates}}}};
  }
  if (max_gate_degree >= max_degree) platform::fatal(gates.back()->id() + kTooHighDegree);

  SelectorsInfo info;
  info.groups = greedy_groups(gates, max_degree);
  // Groups run consecutively from position 0, so appending in this order puts gate g's group at
  // index g.
  for (uint64_t k = 0; k < info.groups.size(); ++k) {
    for (uint64_t g = info.groups[k].start; g < info.groups[k].end; ++g) info.selector_indices.push_back(k);
  }
  std::vector<SelectorColumn> columns(info.groups.size(),
                                      SelectorColumn::constant(F::from_canonical_u64(NO_GATE_SELECTOR), rows.size()));
  // With groups 0..2 and 2..3, a row of gate 2 gets 2 in column 1 and keeps NO_GATE_SELECTOR in
  // column 0.
  for (uint64_t r = 0; r < rows.size(); ++r) {
    const uint64_t g = positions[r];
    columns[platform::at_checked(info.selector_indices, g)].values[r] = F::from_canonical_u64(g);
  }
  return {std::move(columns), std::move(info)};
}

// All tables write into the same four columns. For lookup rows 3 to 4 and table rows 5 to 6, the
// ones are at 5 and 6 in column 0, 3 and 4 in column 1, 7 in column 2 and 3 in column 3.
std::vector<SelectorColumn> selectors_lookup(std::span<const GateRef>, std::span<const GateInstance> rows,
                                             std::span<const plonk::LookupTableRows> lookup_rows) {
  const uint64_t n = rows.size();
  std::vector<SelectorColumn> columns(kFixedLookupSelectors, SelectorColumn::zero(n));
  for (const plonk::LookupTableRows& table : lookup_rows) {
    set_ones(columns[0], table.first_table_row, table.last_table_row);
    // Without lookup rows there is nothing to mark, and at first_table_row 0 the minus 1 would
    // wrap to a huge last row.
    if (table.first_table_row > table.first_lookup_row) {
      set_ones(columns[1], table.first_lookup_row, table.first_table_row - 1);
    }
    // Needs a row after the table: last_table_row + 1 must be below rows.size().
    platform::at_checked(columns[2].values, table.last_table_row + 1) = F::ONE;
    platform::at_checked(columns[3].values, table.first_lookup_row) = F::ONE;
  }
  return columns;
}

std::vector<SelectorColumn> selector_ends_lookups(std::span<const plonk::LookupTableRows> lookup_rows,
                                                  std::span<const GateInstance> rows) {
  std::vector<SelectorColumn> columns;
  columns.reserve(lookup_rows.size());
  for (const plonk::LookupTableRows& table : lookup_rows) columns.push_back(SelectorColumn::selector(rows.size(), table.first_table_row));
  return columns;
}

}  // namespace snark::gates
