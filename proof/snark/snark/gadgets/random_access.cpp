/*
 * Builds a circuit lookup of a list item by an index known only in the witness. The list is
 * padded, a gate is sized from its length, and one copy in an open row is wired to list, index and
 * result. The extension form runs the base form once per component with the same index target, so
 * the components come from the same item.
 */
#include "proof/snark/snark/gadgets/random_access.h"

#include <string>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/random_access.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/util/logarithms.h"

namespace snark::gadgets {

using F = snark_field::GoldilocksField;
using iop::Target;

namespace {

// Repeats the last item until the length is a power of two; an empty list stays empty.
template <class T>
void pad_to_power_of_two(std::vector<T>& list) {
  // back() needs an item, so an empty list is left for log2_strict in random_access to stop on.
  if (list.empty()) return;
  const uint64_t padded = uint64_t{1} << snark_util::log2_ceil(list.size());
  // Five items become eight, so indices 5, 6 and 7 also read the fifth item.
  list.resize(padded, list.back());
}

// A row without copies would close never, and its accesses would reach wires no
// constraint covers: such a configuration cannot serve the access at all.
void check_has_copies(const gates::RandomAccessGate& gate, const plonk::CircuitConfig& config) {
  if (gate.num_copies() != 0) return;
  platform::fatal("random access of " + std::to_string(gate.bits()) + " bits needs " +
                  std::to_string(gate.wires_per_copy()) + " routed wires and " +
                  std::to_string(gate.wires_per_copy() + gate.bits()) + " wires for one copy, but the configuration has " +
                  std::to_string(config.num_routed_wires) + " routed wires of " + std::to_string(config.num_wires));
}

}  // namespace

Target random_access(plonk::CircuitBuilder& builder, Target index, std::vector<Target> list) {
  pad_to_power_of_two(list);
  // Taken before the single-item return; a list of eight gives three index bits.
  const uint64_t bits = snark_util::log2_strict(list.size());
  if (list.size() == 1) return list[0];

  // Stands for the result and gets its meaning from the connection to the copy's claimed-element
  // wire below.
  const Target claimed_element = builder.add_virtual_target();
  const gates::RandomAccessGate gate = gates::RandomAccessGate::new_from_config(builder.config(), bits);
  check_has_copies(gate, builder.config());
  const std::vector<F> row_constants(gate.num_extra_constants(), F::ZERO);
  // The key is empty, so accesses share an open row through the gate alone, whatever their lists
  // or indices.
  const auto [row, copy] =
      builder.take_open_slot(gates::make_gate<gates::RandomAccessGate>(gate), std::vector<F>{}, row_constants);

  for (uint64_t j = 0; j < list.size(); ++j) builder.connect(list[j], Target::wire(row, gate.wire_list_item(j, copy)));
  builder.connect(index, Target::wire(row, gate.wire_access_index(copy)));
  builder.connect(claimed_element, Target::wire(row, gate.wire_claimed_element(copy)));
  return claimed_element;
}

iop::ExtensionTarget random_access_extension(plonk::CircuitBuilder& builder, Target index,
                                             std::vector<iop::ExtensionTarget> list) {
  // Padding here once means the columns already have full length and random_access leaves them as
  // they are.
  pad_to_power_of_two(list);
  iop::ExtensionTarget result;
  for (size_t component = 0; component < iop::kExtensionDegree; ++component) {
    std::vector<Target> column;
    column.reserve(list.size());
    for (const iop::ExtensionTarget& item : list) column.push_back(item[component]);
    result.components[component] = random_access(builder, index, std::move(column));
  }
  return result;
}

}  // namespace snark::gadgets
