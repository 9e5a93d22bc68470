/*
 * Compares the circuit form of the Poseidon layers with the native field layers and pins which
 * gates and copy constraints they place. A layer is built on virtual targets, given random inputs,
 * run through witness generation, and its output targets are compared with the result of the field
 * layer. The number of routed wires in the configuration decides how the MDS layer is built, so
 * tests run on both sides of that threshold. The remaining tests look directly into the builder
 * state after a permutation row is added, and check that a permutation over targets stops when it
 * is requested without a builder.
 */
#include "proof/snark/snark/hash/poseidon_circuit.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"
#include "tests/support/fatal.h"
#include "tests/support/satisfiability.h"

namespace {

namespace poseidon = snark::hash::poseidon;
using snark::hash::PoseidonHash;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using ExtState = poseidon::State<FE>;
using TargetState = poseidon::State<ExtensionTarget>;

// Changes nothing but the routed wire count, so any difference in the circuits comes from that one
// setting.
snark::plonk::CircuitConfig config_with_routed_wires(uint64_t routed) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = routed;
  return config;
}

// Counts by gate id, adding the comparison result as 0 or 1; other gates in the builder do not
// disturb the count.
size_t rows_of(const snark::plonk::CircuitBuilder& builder, const std::string& id) {
  size_t n = 0;
  for (const auto& row : builder.state().rows) n += row.gate_handle->id() == id;
  return n;
}

// One layer in both forms. Each function overwrites the state it is given, so callers must keep a
// copy of the inputs if they need them afterwards.
struct Layer {
  const char* name;
  std::function<void(snark::plonk::CircuitBuilder&, TargetState&)> circuit;
  std::function<void(ExtState&)> field;
};

// Every circuit layer, on random extension values, equals its field layer; with 34 and
// with 48 routed wires (the MDS layer as arithmetic, and as one gate row).
TEST(PoseidonCircuitLayers, EachEqualsItsFieldLayer) {
  // Layers indexed by a round are taken at both ends of their range: 0 and 29 of the 30 rounds, 0
  // and 21 of the 22 partial rounds.
  const Layer layers[] = {
      {"constant 0", [](auto& b, auto& s) { poseidon::constant_layer_circuit(b, s, 0); },
       [](auto& s) { poseidon::constant_layer_field(s, 0); }},
      {"constant 29", [](auto& b, auto& s) { poseidon::constant_layer_circuit(b, s, 29); },
       [](auto& s) { poseidon::constant_layer_field(s, 29); }},
      {"sbox", [](auto& b, auto& s) { poseidon::sbox_layer_circuit(b, s); },
       [](auto& s) { poseidon::sbox_layer_field(s); }},
      {"mds", [](auto& b, auto& s) { poseidon::mds_layer_circuit(b, s); },
       [](auto& s) { poseidon::mds_layer_field(s); }},
      {"partial 0", [](auto& b, auto& s) { poseidon::mds_partial_layer_fast_circuit(b, s, 0); },
       [](auto& s) { poseidon::mds_partial_layer_fast_field(s, 0); }},
      {"partial 21", [](auto& b, auto& s) { poseidon::mds_partial_layer_fast_circuit(b, s, 21); },
       [](auto& s) { poseidon::mds_partial_layer_fast_field(s, 21); }},
  };
  // One generator for the whole test, so each layer and wire count sees fresh values.
  std::mt19937_64 rng(31);
  for (uint64_t routed : {34, 48}) {
    for (const Layer& layer : layers) {
      snark::plonk::CircuitBuilder builder(config_with_routed_wires(routed));
      TargetState inputs;
      for (ExtensionTarget& t : inputs) t = builder.add_virtual_extension_target();
      // The layer replaces targets in place; `inputs` keeps the original ones, which are the
      // targets that receive values below.
      TargetState outputs = inputs;
      layer.circuit(builder, outputs);
      const auto data = lx_test::build_circuit(std::move(builder), true);

      ExtState values;
      snark::iop::PartialWitness pw;
      for (size_t i = 0; i < 12; ++i) {
        // Both coordinates are random, so a circuit that handled just the base part would not
        // pass.
        values[i] = FE(F{rng()}, F{rng()});
        ASSERT_TRUE(pw.set_extension_target(inputs[i], values[i]).ok());
      }
      snark::iop::PartitionWitness witness = lx_test::generate(*data, pw);
      // Has to come after the witness inputs are set, because it turns `values` from the inputs
      // into the expected outputs.
      layer.field(values);
      for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(witness.get_extension_target(outputs[i]), values[i]) << layer.name << ", " << routed << " routed";
      }
      // Matching outputs show that the generators compute correctly; this also shows that the
      // constraints accept the witness. It moves the witness away, so it follows the last read
      // from it.
      const auto violation = lx_test::check_satisfiability(*data, std::move(witness).full_witness(), {});
      // gtest evaluates the streamed message only on failure, so `violation` is dereferenced only
      // when it holds a value.
      EXPECT_FALSE(violation.has_value()) << layer.name << ": " << violation->text();
    }
  }
}

// Below 48 routed wires the MDS layer is 156 multiply-adds and no MDS row (the zero
// diagonal entries fold away, leaving 145 placed operations); from 48 on it is one MDS row
// connected to the state, with no arithmetic.
TEST(PoseidonCircuitLayers, MdsLayerPlacesItsGateFromFortyEightRoutedWires) {
  const std::string mds_id = snark::gates::PoseidonMdsGate().id();
  // 47 and 48 sit on either side of the threshold. 48 is what the gate row connects: 12 extension
  // inputs and 12 outputs of two wires each.
  for (uint64_t routed : {34, 47, 48, 80}) {
    snark::plonk::CircuitBuilder builder(config_with_routed_wires(routed));
    TargetState s;
    for (ExtensionTarget& t : s) t = builder.add_virtual_extension_target();
    const TargetState inputs = s;
    poseidon::mds_layer_circuit(builder, s);
    const bool gate = routed >= 48;
    EXPECT_EQ(rows_of(builder, mds_id), gate ? 1u : 0u) << routed;
    if (gate) {
      EXPECT_EQ(builder.num_gates(), 1u);
      EXPECT_TRUE(builder.state().extension_operation_memo.empty());
      // One copy constraint per coordinate of each input, 12 * 2 = 24.
      ASSERT_EQ(builder.state().copy_constraints.size(), 24u);
      for (size_t i = 0; i < 12; ++i) {
        // Looks at the first coordinate of each input. For i = 3, constraint 6 ties it to wire 6,
        // and the output is the wire pair 30 and 31.
        EXPECT_EQ(builder.state().copy_constraints[2 * i].pair, std::make_pair(inputs[i][0], Target::wire(0, 2 * i)));
        EXPECT_EQ(s[i], ExtensionTarget::from_range(0, 24 + 2 * i, 26 + 2 * i));
      }
    } else {
      // 12 * 12 = 144 products of the circulant part plus 12 of the diagonal make 156; eleven zero
      // diagonal entries drop out, which leaves 145.
      EXPECT_EQ(builder.state().extension_operation_memo.size(), 145u) << routed;
    }
  }
}

// One row, no constants; the swap flag is connected first, then input i to wire i; the
// outputs are wires 12..23.
TEST(PermuteSwapped, AddsOneConnectedPoseidonRow) {
  snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
  std::array<Target, 12> inputs;
  for (auto& t : inputs) t = builder.add_virtual_target();
  // Requested after the inputs but expected as the first copy constraint, so the check below tells
  // connection order from creation order.
  const Target swap = builder.add_virtual_target();
  const std::array<Target, 12> outputs =
      PoseidonHash::permute_swapped(inputs, snark::iop::BoolTarget::new_unsafe(swap), builder);

  const auto& state = builder.state();
  ASSERT_EQ(state.rows.size(), 1u);
  EXPECT_EQ(state.rows[0].gate_handle->id(), snark::gates::PoseidonGate().id());
  EXPECT_TRUE(state.rows[0].row_constants.empty());
  // One constraint for the swap flag and twelve for the inputs; the outputs are the row's own
  // wires and need none.
  ASSERT_EQ(state.copy_constraints.size(), 13u);
  // The flag's wire 24 follows the 12 input and 12 output wires.
  EXPECT_EQ(state.copy_constraints[0].pair, std::make_pair(swap, Target::wire(0, 24)));
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(state.copy_constraints[1 + i].pair, std::make_pair(inputs[i], Target::wire(0, i)));
    // The returned targets are the gate's wires themselves, so the caller can use them without a
    // further connection.
    EXPECT_EQ(outputs[i], Target::wire(0, 12 + i));
  }
}

TEST(PermuteSwapped, TargetsCannotBePermutedWithoutTheGate) {
  // No builder is involved: permute() takes no argument through which a gate row could be added,
  // so it must stop rather than leave the state unpermuted.
  snark::hash::PoseidonPermutationTarget state(Target::virtual_target(0));
  EXPECT_FATAL(state.permute(), "Call `permute_swapped()` instead of `permute()`");
  EXPECT_FATAL(state.permute_n(), "Call `permute_swapped()` instead of `permute()`");
}

}  // namespace
