#include "proof/snark/snark/gates/poseidon.h"

#include <algorithm>
#include <memory>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/hash/poseidon.h"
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
  static V swap_constraint(const V& swap) { return swap * (swap - V::ONE); }
  static V delta_constraint(const V& swap, const V& difference, const V& delta) { return swap * difference - delta; }
  static constexpr bool standard_partial_rounds() { return false; }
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
    const V difference = ops.sub(w(W::input(i + W::kNumDeltas)), w(W::input(i)));
    emit(ops.delta_constraint(swap, difference, w(W::delta(i))));
  }

  poseidon::State<V> s;
  for (uint64_t i = 0; i < W::kNumDeltas; ++i) {
    const V delta = w(W::delta(i));
    s[i] = ops.add(w(W::input(i)), delta);
    s[i + W::kNumDeltas] = ops.sub(w(W::input(i + W::kNumDeltas)), delta);
  }
  for (uint64_t i = 2 * W::kNumDeltas; i < W::kWidth; ++i) s[i] = w(W::input(i));

  // Each S-box input is replaced by its wire, whose value the constraint ties to the state.
  auto take_wire = [&](V& slot, uint64_t column) {
    const V sbox_input = w(column);
    emit(ops.sub(slot, sbox_input));
    slot = sbox_input;
  };

  for (uint64_t r = 0; r < poseidon::kHalfFullRounds; ++r) {
    layers::constant_layer(ops, s, r);
    if (r >= 1) {
      for (uint64_t i = 0; i < W::kWidth; ++i) take_wire(s[i], W::full_sbox_0(r, i));
    }
    layers::sbox_layer(ops, s);
    layers::mds_layer(ops, s);
  }

  if (ops.standard_partial_rounds()) {
    for (uint64_t r = 0; r < poseidon::kPartialRounds; ++r) {
      layers::constant_layer(ops, s, poseidon::kHalfFullRounds + r);
      take_wire(s[0], W::partial_sbox(r));
      s[0] = ops.sbox(s[0]);
      layers::mds_layer(ops, s);
    }
  } else {
    layers::fast_first_constant_layer(ops, s);
    layers::fast_init_matrix_layer(ops, s);
    for (uint64_t r = 0; r < poseidon::kPartialRounds; ++r) {
      take_wire(s[0], W::partial_sbox(r));
      s[0] = ops.sbox(s[0]);
      // The last partial round has no constant of its own.
      if (r + 1 < poseidon::kPartialRounds) s[0] = ops.add_const(s[0], poseidon::POSEIDON_FAST_ROUND_CONSTANTS[r]);
      layers::mds_partial_layer_fast(ops, s, r);
    }
  }

  for (uint64_t r = 0; r < poseidon::kHalfFullRounds; ++r) {
    layers::constant_layer(ops, s, poseidon::kHalfFullRounds + poseidon::kPartialRounds + r);
    for (uint64_t i = 0; i < W::kWidth; ++i) take_wire(s[i], W::full_sbox_1(r, i));
    layers::sbox_layer(ops, s);
    layers::mds_layer(ops, s);
  }

  for (uint64_t i = 0; i < W::kWidth; ++i) emit(ops.sub(s[i], w(W::output(i))));
}

}  // namespace

PoseidonGate::PoseidonGate() : Gate(with_width_suffix(marker_form("PoseidonGate"))) {}

PoseidonGate PoseidonGate::deserialize(::snark::util::serialization::Buffer&, const plonk::CommonCircuitData&) {
  return PoseidonGate();
}

platform::Status PoseidonGate::serialize(::snark::util::serialization::Write&, const plonk::CommonCircuitData&) const {
  return platform::ok_status();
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

std::vector<ExtensionTarget> PoseidonGate::eval_unfiltered_circuit(plonk::CircuitBuilder&,
                                                                   const plonk::EvaluationTargets&) const {
  platform::fatal("PoseidonGate: no circuit form yet");
}

void PoseidonGate::eval_filtered_circuit(plonk::CircuitBuilder&, const plonk::EvaluationTargets&, const FilterParams&,
                                         std::vector<ExtensionTarget>&) const {
  platform::fatal("PoseidonGate: no circuit form yet");
}

std::vector<WitnessGeneratorRef> PoseidonGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<PoseidonGenerator>>(PoseidonGenerator{row}));
  return gens;
}

std::string PoseidonGenerator::debug_text() const { return "PoseidonGenerator { row: " + std::to_string(row) + " }"; }

std::vector<iop::Target> PoseidonGenerator::dependencies() const {
  std::vector<iop::Target> deps = iop::Target::wires_from_range(row, 0, W::kWidth);
  deps.push_back(wire(row, W::kSwap));
  return deps;
}

platform::Status PoseidonGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  poseidon::State<F> s;
  for (uint64_t i = 0; i < W::kWidth; ++i) s[i] = witness.get_target(wire(row, W::input(i)));
  const F swap = witness.get_target(wire(row, W::kSwap));
  out.reserve(out.size() + kNumOutputs);
  auto push = [&](uint64_t column, F value) { out.push(wire(row, column), value); };

  for (uint64_t i = 0; i < W::kNumDeltas; ++i) push(W::delta(i), swap * (s[i + W::kNumDeltas] - s[i]));
  if (swap == F::ONE) std::swap_ranges(s.begin(), s.begin() + W::kNumDeltas, s.begin() + W::kNumDeltas);

  poseidon::NativeLayerOps ops;
  for (uint64_t r = 0; r < poseidon::kHalfFullRounds; ++r) {
    poseidon::layers::constant_layer(ops, s, r);
    if (r >= 1) {
      for (uint64_t i = 0; i < W::kWidth; ++i) push(W::full_sbox_0(r, i), s[i]);
    }
    poseidon::layers::sbox_layer(ops, s);
    poseidon::layers::mds_layer(ops, s);
  }

  poseidon::layers::fast_first_constant_layer(ops, s);
  poseidon::layers::fast_init_matrix_layer(ops, s);
  for (uint64_t r = 0; r < poseidon::kPartialRounds; ++r) {
    push(W::partial_sbox(r), s[0]);
    s[0] = ops.sbox(s[0]);
    if (r + 1 < poseidon::kPartialRounds) s[0] = ops.add_const(s[0], poseidon::POSEIDON_FAST_ROUND_CONSTANTS[r]);
    poseidon::layers::mds_partial_layer_fast(ops, s, r);
  }

  for (uint64_t r = 0; r < poseidon::kHalfFullRounds; ++r) {
    poseidon::layers::constant_layer(ops, s, poseidon::kHalfFullRounds + poseidon::kPartialRounds + r);
    for (uint64_t i = 0; i < W::kWidth; ++i) push(W::full_sbox_1(r, i), s[i]);
    poseidon::layers::sbox_layer(ops, s);
    poseidon::layers::mds_layer(ops, s);
  }

  for (uint64_t i = 0; i < W::kWidth; ++i) push(W::output(i), s[i]);
  return platform::ok_status();
}

platform::Status PoseidonGenerator::serialize(::snark::util::serialization::Write& dst,
                                              const plonk::CommonCircuitData&) const {
  dst.write_usize(row);
  return platform::ok_status();
}

}  // namespace snark::gates
