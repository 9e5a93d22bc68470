/*
 * Constrains one Poseidon permutation per row, with an optional swap of the first two input
 * blocks, and fills in its witness. One template, poseidon_row_constraints, walks through the
 * permutation for extension values, base-field values and circuit targets; the evaluators differ
 * only in the operations, wire reader and constraint sink they pass. PoseidonGenerator repeats the
 * same walk on native values and writes a wire wherever the template reads one to replace the
 * state. The two walks must therefore change together, or honest witnesses stop satisfying the
 * constraints.
 */
#include "proof/snark/snark/gates/poseidon.h"

#include <algorithm>
#include <memory>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/hash/poseidon_circuit.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

namespace poseidon = hash::poseidon;
using W = PoseidonWires;

// The row arithmetic of the two field forms over values V with the layer policy Layers.
template <class V, class Layers>
struct FieldRowOps : Layers {
  static V sub(const V& a, const V& b) { return a - b; }
  static V add(const V& a, const V& b) { return a + b; }
  // Zero only when swap is 0 or 1, since a field has no zero divisors.
  static V swap_constraint(const V& swap) { return swap * (swap - V::ONE); }
  static V delta_constraint(const V& swap, const V& difference, const V& delta) { return swap * difference - delta; }
  // The field forms take the fast partial rounds, the same ones the generator runs.
  static constexpr bool standard_partial_rounds() { return false; }
};

// The row arithmetic of the circuit form on extension targets, each step one
// arithmetic_extension: a difference x - y is (1, -1, one, x, y), a sum (1, 1, one, x, y),
// the swap constraint (1, -1, swap, swap, swap), a delta constraint (1, -1, swap, d, delta).
class CircuitRowOps : public poseidon::CircuitLayerOps {
 public:
  CircuitRowOps(plonk::CircuitBuilder& builder, bool standard_form)
      : CircuitLayerOps(builder), standard_form_(standard_form) {}

  ExtensionTarget sub(const ExtensionTarget& a, const ExtensionTarget& b) { return one_times(F::NEG_ONE, a, b); }
  ExtensionTarget add(const ExtensionTarget& a, const ExtensionTarget& b) { return one_times(F::ONE, a, b); }
  ExtensionTarget swap_constraint(const ExtensionTarget& swap) {
    // Computes swap * swap - swap, the expanded form of the field version's swap * (swap - 1).
    return gadgets::arithmetic_extension(builder(), F::ONE, F::NEG_ONE, swap, swap, swap);
  }
  ExtensionTarget delta_constraint(const ExtensionTarget& swap, const ExtensionTarget& difference,
                                   const ExtensionTarget& delta) {
    return gadgets::arithmetic_extension(builder(), F::ONE, F::NEG_ONE, swap, difference, delta);
  }
  bool standard_partial_rounds() const { return standard_form_; }

  // The entry matrix as eleven accumulators from zero, rows of the matrix outside and
  // columns inside: acc[c] += E[r][c]·s[1 + r].
  void fast_init_matrix_layer(poseidon::State<ExtensionTarget>& s) {
    constexpr size_t n = poseidon::kWidth - 1;
    // The sums are kept apart from the state because each row still reads an original s[1 + r];
    // adding in place would mix in finished results.
    std::array<ExtensionTarget, n> acc;
    acc.fill(zero());
    for (size_t r = 0; r < n; ++r) {
      // For r = 2 and c = 3 this takes matrix entry 11 * 2 + 3 = 25 times s[3] into acc[3], which
      // ends up in s[4].
      for (size_t c = 0; c < n; ++c) acc[c] = mul_add(poseidon::POSEIDON_FAST_INIT_MATRIX[n * r + c], s[1 + r], acc[c]);
    }
    // Element 0 takes no part in this matrix and keeps its value.
    std::copy(acc.begin(), acc.end(), s.begin() + 1);
  }

 private:
  ExtensionTarget one_times(F c1, const ExtensionTarget& a, const ExtensionTarget& b) {
    // The gadget multiplies its first pair of operands, so a plain sum or difference passes one as
    // a factor.
    const ExtensionTarget one = builder().constant_extension(FE::ONE);
    return gadgets::arithmetic_extension(builder(), F::ONE, c1, one, a, b);
  }

  bool standard_form_;
};

iop::Target wire(uint64_t row, uint64_t column) { return iop::Target::wire(row, column); }

// The 123 constraints of one row, the same description for the three forms. `ops` is the
// layer policy of values V plus the row arithmetic (sub, add, the swap and delta
// constraints, and whether the partial rounds take the standard form); `w(k)` reads
// column k, at the moment its value is first needed; `emit` takes each constraint in order.
template <class V, class Ops, class WireAt, class Emit>
void poseidon_row_constraints(Ops& ops, WireAt&& w, Emit&& emit) {
  namespace layers = poseidon::layers;
  const V swap = w(W::kSwap);
  emit(ops.swap_constraint(swap));
  for (uint64_t i = 0; i < W::kNumDeltas; ++i) {
    // The difference is right minus left, the sign that the state setup below relies on.
    const V difference = ops.sub(w(W::input(i + W::kNumDeltas)), w(W::input(i)));
    emit(ops.delta_constraint(swap, difference, w(W::delta(i))));
  }

  poseidon::State<V> s;
  for (uint64_t i = 0; i < W::kNumDeltas; ++i) {
    const V delta = w(W::delta(i));
    // Adding delta on the left and taking it off on the right swaps the blocks without a branch.
    // With left 3, right 10 and swap 1, delta is 7 and the pair becomes 10 and 3; with swap 0,
    // delta is 0 and nothing moves. Using the delta wire keeps these state values linear in the
    // wires.
    s[i] = ops.add(w(W::input(i)), delta);
    s[i + W::kNumDeltas] = ops.sub(w(W::input(i + W::kNumDeltas)), delta);
  }
  // The elements after the two swappable blocks enter unchanged.
  for (uint64_t i = 2 * W::kNumDeltas; i < W::kWidth; ++i) s[i] = w(W::input(i));

  // Each S-box input is replaced by its wire, whose value the constraint ties to the state.
  auto take_wire = [&](V& slot, uint64_t column) {
    const V sbox_input = w(column);
    emit(ops.sub(slot, sbox_input));
    // Going on from the wire instead of the computed expression stops the degree from multiplying
    // from one S-box to the next.
    slot = sbox_input;
  };

  for (uint64_t r = 0; r < poseidon::kHalfFullRounds; ++r) {
    layers::constant_layer(ops, s, r);
    // Round 0 needs no wires, because its S-box inputs are still linear in the input and delta
    // wires.
    if (r >= 1) {
      for (uint64_t i = 0; i < W::kWidth; ++i) take_wire(s[i], W::full_sbox_0(r, i));
    }
    layers::sbox_layer(ops, s);
    layers::mds_layer(ops, s);
  }

  if (ops.standard_partial_rounds()) {
    for (uint64_t r = 0; r < poseidon::kPartialRounds; ++r) {
      layers::constant_layer(ops, s, poseidon::kHalfFullRounds + r);
      // Both branches tie the same partial_sbox wires, so the standard and the fast form must
      // reach the same S-box input in each partial round. Only element 0 passes through an S-box
      // here.
      take_wire(s[0], W::partial_sbox(r));
      s[0] = ops.sbox(s[0]);
      layers::mds_layer(ops, s);
    }
  } else {
    // These two layers prepare the state for the fast rounds and run once, before the first
    // partial S-box.
    layers::fast_first_constant_layer(ops, s);
    layers::fast_init_matrix_layer(ops, s);
    for (uint64_t r = 0; r < poseidon::kPartialRounds; ++r) {
      // The wire is taken before the S-box and the round constant is added after it; the generator
      // records s[0] at the same point.
      take_wire(s[0], W::partial_sbox(r));
      s[0] = ops.sbox(s[0]);
      // The last partial round has no constant of its own.
      if (r + 1 < poseidon::kPartialRounds) s[0] = ops.add_const(s[0], poseidon::POSEIDON_FAST_ROUND_CONSTANTS[r]);
      layers::mds_partial_layer_fast(ops, s, r);
    }
  }

  for (uint64_t r = 0; r < poseidon::kHalfFullRounds; ++r) {
    // Constants are indexed by the round's place in the whole permutation, so this half starts
    // after the first full rounds and the partial rounds.
    layers::constant_layer(ops, s, poseidon::kHalfFullRounds + poseidon::kPartialRounds + r);
    // Unlike the first half, round 0 takes wires too, because the state arriving from the partial
    // rounds is no longer linear in the inputs.
    for (uint64_t i = 0; i < W::kWidth; ++i) take_wire(s[i], W::full_sbox_1(r, i));
    layers::sbox_layer(ops, s);
    layers::mds_layer(ops, s);
  }

  // The final state is compared with the output wires, which closes the chain from inputs through
  // S-box wires to outputs.
  for (uint64_t i = 0; i < W::kWidth; ++i) emit(ops.sub(s[i], w(W::output(i))));
}

}  // namespace

PoseidonGate::PoseidonGate() = default;

std::string PoseidonGate::debug_form() const { return with_width_suffix(marker_form(id_text::kPoseidonGate)); }

// The gate has no parameters, so nothing is read from the buffer.
PoseidonGate PoseidonGate::deserialize(::snark::util::serialization::Buffer&, const plonk::CommonCircuitData&) {
  return PoseidonGate();
}

std::vector<FE> PoseidonGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  std::vector<FE> constraints;
  constraints.reserve(kNumConstraints);
  FieldRowOps<FE, poseidon::FieldLayerOps<FE>> ops;
  poseidon_row_constraints<FE>(
      ops, [&](uint64_t column) { return vars.local_wire(column); },
      [&](const FE& c) { constraints.push_back(c); });
  return constraints;
}

void PoseidonGate::eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                            util::StridedConstraintConsumer& yield) const {
  FieldRowOps<F, poseidon::NativeLayerOps> ops;
  poseidon_row_constraints<F>(
      ops, [&](uint64_t column) { return vars.local_wires[column]; }, [&](const F& c) { yield.one(c); });
}

std::vector<ExtensionTarget> PoseidonGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                   const plonk::EvaluationTargets& vars) const {
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(kNumConstraints);
  // The choice follows the configuration of the circuit being built. It changes which operations
  // are added to the builder, but not the number or order of the constraints.
  CircuitRowOps ops(builder, builder.config().num_routed_wires >= kStandardFormRoutedWires);
  poseidon_row_constraints<ExtensionTarget>(
      ops, [&](uint64_t column) { return vars.local_wire(column); },
      [&](const ExtensionTarget& c) { constraints.push_back(c); });
  return constraints;
}

// A single generator fills the whole row, since each round needs the state left by the one before.
std::vector<WitnessGeneratorRef> PoseidonGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<PoseidonGenerator>>(PoseidonGenerator{row}));
  return gens;
}

std::string PoseidonGenerator::debug_text() const { return "PoseidonGenerator { row: " + std::to_string(row) + " }"; }

std::vector<iop::Target> PoseidonGenerator::dependencies() const {
  // The inputs occupy the first kWidth columns. The swap wire is needed as well, because the
  // deltas and the starting state depend on it.
  std::vector<iop::Target> deps = iop::Target::wires_from_range(row, 0, W::kWidth);
  deps.push_back(wire(row, W::kSwap));
  return deps;
}

platform::Status PoseidonGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  poseidon::State<F> s;
  for (uint64_t i = 0; i < W::kWidth; ++i) s[i] = witness.get_target(wire(row, W::input(i)));
  const F swap = witness.get_target(wire(row, W::kSwap));
  out.reserve_more(kNumOutputs);
  auto push = [&](uint64_t column, F value) { out.push(wire(row, column), value); };

  // The deltas are computed from the blocks in their original order, so this loop must run before
  // the swap below. Each value solves the matching delta constraint.
  for (uint64_t i = 0; i < W::kNumDeltas; ++i) push(W::delta(i), swap * (s[i + W::kNumDeltas] - s[i]));
  // Exchanges the blocks directly, giving the state that the constraints reach by adding and
  // subtracting delta.
  if (swap == F::ONE) std::swap_ranges(s.begin(), s.begin() + W::kNumDeltas, s.begin() + W::kNumDeltas);

  poseidon::NativeLayerOps ops;
  for (uint64_t r = 0; r < poseidon::kHalfFullRounds; ++r) {
    poseidon::layers::constant_layer(ops, s, r);
    if (r >= 1) {
      // Recorded after the constant layer and before the S-box, the point at which take_wire
      // compares the state. Round 0 is skipped because it has no such columns.
      for (uint64_t i = 0; i < W::kWidth; ++i) push(W::full_sbox_0(r, i), s[i]);
    }
    poseidon::layers::sbox_layer(ops, s);
    poseidon::layers::mds_layer(ops, s);
  }

  poseidon::layers::fast_first_constant_layer(ops, s);
  poseidon::layers::fast_init_matrix_layer(ops, s);
  for (uint64_t r = 0; r < poseidon::kPartialRounds; ++r) {
    // Written before the S-box changes s[0]; recording it later would break the matching
    // constraint.
    push(W::partial_sbox(r), s[0]);
    s[0] = ops.sbox(s[0]);
    // As in the constraints, the last partial round adds no constant.
    if (r + 1 < poseidon::kPartialRounds) s[0] = ops.add_const(s[0], poseidon::POSEIDON_FAST_ROUND_CONSTANTS[r]);
    poseidon::layers::mds_partial_layer_fast(ops, s, r);
  }

  for (uint64_t r = 0; r < poseidon::kHalfFullRounds; ++r) {
    poseidon::layers::constant_layer(ops, s, poseidon::kHalfFullRounds + poseidon::kPartialRounds + r);
    // All rounds of this half are recorded, including its first.
    for (uint64_t i = 0; i < W::kWidth; ++i) push(W::full_sbox_1(r, i), s[i]);
    poseidon::layers::sbox_layer(ops, s);
    poseidon::layers::mds_layer(ops, s);
  }

  // The state after the last matrix layer is the permutation's result and goes out in element
  // order.
  for (uint64_t i = 0; i < W::kWidth; ++i) push(W::output(i), s[i]);
  return platform::ok_status();
}

platform::Status PoseidonGenerator::serialize(::snark::util::serialization::Write& dst,
                                              const plonk::CommonCircuitData&) const {
  // The row is the generator's only state; everything else it uses is read from the witness or
  // fixed by the permutation.
  dst.write_usize(row);
  return platform::ok_status();
}

}  // namespace snark::gates
