#include "proof/snark/snark/gadgets/lookup.h"

#include <string>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/lookup.h"
#include "proof/snark/snark/gates/lookup_table.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::gadgets {
namespace {

using F = snark_field::GoldilocksField;
using gates::LookupGate;
using iop::Target;

constexpr const char* kZeroChunkMessage = "chunk size must be non-zero";

void connect_slot(plonk::CircuitBuilder& builder, const std::pair<Target, Target>& pair, uint64_t row, uint64_t slot) {
  builder.connect(pair.first, Target::wire(row, LookupGate::wire_ith_looking_inp(slot)));
  builder.connect(pair.second, Target::wire(row, LookupGate::wire_ith_looking_out(slot)));
}

// Steps 4 to 6: full rows of n pairs, then the remainder in an open row keyed by the table.
void add_lookup_rows(plonk::CircuitBuilder& builder, uint64_t t, const gates::LookupTable& table,
                     const plonk::LookupPairs& pairs) {
  const gates::GateRef gate = gates::make_gate<LookupGate>(LookupGate::new_from_table(builder.config(), table));
  const uint64_t n = gate->num_ops();
  if (n == 0) platform::fatal(kZeroChunkMessage);
  const uint64_t full = pairs.size() / n;
  for (uint64_t chunk = 0; chunk < full; ++chunk) {
    const uint64_t row = builder.add_gate(gate, {});
    for (uint64_t j = 0; j < n; ++j) connect_slot(builder, pairs[chunk * n + j], row, j);
  }
  const std::vector<F> key{F::from_canonical_u64(t)};
  for (uint64_t i = full * n; i < pairs.size(); ++i) {
    const auto [row, slot] = builder.take_open_slot(gate, key, {});
    connect_slot(builder, pairs[i], row, slot);
  }
}

// Steps 7 to 12: the table rows, then the no-op row. The table gate's last_lut_row is the
// first (lowest) table row, which holds the table's final entries; lookup_rows' last table
// row is the highest, which holds its first entries.
plonk::LookupTableRows add_table_rows(plonk::CircuitBuilder& builder, uint64_t first_lookup_row,
                                      const gates::LookupTable& table) {
  const uint64_t first_table_row = builder.num_gates();
  if (table->empty()) platform::fatal(gates::kEmptyLutMessage);
  const uint64_t m = builder.config().num_routed_wires / gates::LookupTableGate::kWiresPerSlot;
  const uint64_t num_rows = platform::checked_div<uint64_t>(table->size() - 1, m) + 1;
  const gates::GateRef gate = gates::make_gate<gates::LookupTableGate>(
      gates::LookupTableGate::new_from_table(builder.config(), table, first_table_row));
  for (uint64_t r = 0; r < num_rows; ++r) builder.add_gate(gate, {});
  const uint64_t last_table_row = builder.num_gates() - 1;
  builder.add_gate(gates::NoopGate(), {});
  return plonk::LookupTableRows{first_lookup_row, first_table_row, last_table_row};
}

}  // namespace

void add_all_lookups(plonk::CircuitBuilder& builder) {
  const size_t num_tables = builder.lookup_pairs_by_table().size();
  for (uint64_t t = 0; t < num_tables; ++t) {
    // A copy: the placement below must not depend on the builder's own list staying put.
    const plonk::LookupPairs pairs = builder.lookup_pairs_by_table()[t];
    if (pairs.empty()) platform::fatal("LUT number " + std::to_string(t) + " is unused");
    const uint64_t first_lookup_row = builder.num_gates();
    if (t >= builder.luts().size()) {
      platform::fatal("index idx: " + std::to_string(t) + " greater than the total number of created LUTS: " +
                      std::to_string(builder.luts().size()));
    }
    const gates::LookupTable table = builder.luts()[t];
    add_lookup_rows(builder, t, table, pairs);
    builder.lookup_rows().push_back(add_table_rows(builder, first_lookup_row, table));
  }
}

}  // namespace snark::gadgets
