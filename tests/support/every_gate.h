// One gate of each of the sixteen gate types, in the gate serializer's tag order, and a
// circuit that holds a row of every type (the lookup rows through a registered table and
// recorded lookups), for the serializer and byte-format tests, the fuzzer's seeds and the
// serialization benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/arithmetic_extension.h"
#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/gates/constant.h"
#include "proof/snark/snark/gates/coset_interpolation.h"
#include "proof/snark/snark/gates/exponentiation.h"
#include "proof/snark/snark/gates/lookup.h"
#include "proof/snark/snark/gates/lookup_table.h"
#include "proof/snark/snark/gates/multiplication_extension.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/gates/public_input.h"
#include "proof/snark/snark/gates/random_access.h"
#include "proof/snark/snark/gates/reducing.h"
#include "proof/snark/snark/gates/reducing_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace lx_test {

// Entry e is (e, 3e + 1).
inline std::vector<snark::gates::LookupEntry> linear_entries(uint16_t n) {
  std::vector<snark::gates::LookupEntry> entries;
  for (uint16_t e = 0; e < n; ++e) entries.emplace_back(e, static_cast<uint16_t>(3 * e + 1));
  return entries;
}

// Tag 0 .. 15, each fitting `config` (at least 48 wires and 6 routed wires); the lookup
// gates over `table`, the table gate's rows from row 5.
inline std::vector<snark::gates::GateRef> one_gate_of_each_type(const snark::plonk::CircuitConfig& config,
                                                                const snark::gates::LookupTable& table) {
  using namespace snark::gates;
  return {
      make_gate<ArithmeticGate>(3),
      make_gate<ArithmeticExtensionGate>(2),
      make_gate<BaseSumGate>(5),
      make_gate<ConstantGate>(2),
      make_gate<CosetInterpolationGate>(CosetInterpolationGate::with_max_degree(2, 3)),
      make_gate<ExponentiationGate>(4),
      make_gate<LookupGate>(LookupGate::new_from_table(config, table)),
      make_gate<LookupTableGate>(LookupTableGate::new_from_table(config, table, 5)),
      make_gate<MulExtensionGate>(2),
      make_gate<NoopGate>(),
      make_gate<PoseidonMdsGate>(),
      make_gate<PoseidonGate>(),
      make_gate<PublicInputGate>(),
      make_gate<RandomAccessGate>(2, 3, 1),
      make_gate<ReducingExtensionGate>(3),
      make_gate<ReducingGate>(4),
  };
}

// A builder whose build holds every gate type: one row of each placed gate, a public
// input, and, with `with_table`, a table of 20 entries with 7 lookups.
inline snark::plonk::CircuitBuilder every_gate_builder(const snark::plonk::CircuitConfig& config, bool with_table) {
  snark::plonk::CircuitBuilder builder(config);
  const auto unused = std::make_shared<const std::vector<snark::gates::LookupEntry>>(linear_entries(1));
  for (const snark::gates::GateRef& gate : one_gate_of_each_type(config, unused)) {
    const snark::gates::GateKind kind = gate->as_any();
    if (kind == snark::gates::GateKind::kLookup || kind == snark::gates::GateKind::kLookupTable) continue;
    builder.add_gate(gate, {});
  }
  builder.add_public_input(builder.add_virtual_target());
  if (with_table) {
    const uint64_t table = builder.add_lookup_table(linear_entries(20));
    for (int k = 0; k < 7; ++k) builder.add_lookup(table, builder.add_virtual_target(), builder.add_virtual_target());
  }
  return builder;
}

}  // namespace lx_test
