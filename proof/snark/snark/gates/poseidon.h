// PoseidonGate: one Poseidon permutation of width 12 per row, the first two quarters of
// the input optionally exchanged first, with every S-box input that the constraints need
// kept on its own wire; and PoseidonGenerator, which fills those wires and the outputs.
// Immutable; evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/hash/poseidon_circuit.h"
#include "proof/snark/snark/hash/poseidon_constants.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

// The columns of one row.
struct PoseidonWires {
  static constexpr uint64_t kWidth = hash::poseidon::kWidth;
  static constexpr uint64_t kSwap = 24;
  static constexpr uint64_t kDeltaStart = 25;
  static constexpr uint64_t kNumDeltas = 4;
  static constexpr uint64_t kFullSbox0Start = kDeltaStart + kNumDeltas;                                      // 29
  static constexpr uint64_t kPartialSboxStart = kFullSbox0Start + kWidth * (hash::poseidon::kHalfFullRounds - 1);  // 65
  static constexpr uint64_t kFullSbox1Start = kPartialSboxStart + hash::poseidon::kPartialRounds;              // 87
  static constexpr uint64_t kNumWires = kFullSbox1Start + kWidth * hash::poseidon::kHalfFullRounds;            // 135
  // Only the inputs, outputs and the swap flag take part in copy constraints.
  static constexpr uint64_t kRoutedWires = kSwap + 1;

  static constexpr uint64_t input(uint64_t i) { return i; }
  static constexpr uint64_t output(uint64_t i) { return kWidth + i; }
  static constexpr uint64_t delta(uint64_t i) { return kDeltaStart + i; }
  // The S-box input of slot i in full round `round` (1, 2, 3) of the first half.
  static constexpr uint64_t full_sbox_0(uint64_t round, uint64_t i) { return kFullSbox0Start + kWidth * (round - 1) + i; }
  static constexpr uint64_t partial_sbox(uint64_t round) { return kPartialSboxStart + round; }
  // The S-box input of slot i in full round `round` (0..3) of the second half.
  static constexpr uint64_t full_sbox_1(uint64_t round, uint64_t i) { return kFullSbox1Start + kWidth * round + i; }
};

class PoseidonGate final : public Gate {
 public:
  static constexpr uint64_t kNumConstraints = 123;
  static constexpr uint64_t kDegree = 7;
  // From this many routed wires on, the circuit form runs the partial rounds in standard
  // form, where each MDS layer is one MDS gate row.
  static constexpr uint64_t kStandardFormRoutedWires = hash::poseidon::CircuitLayerOps::kMdsGateRoutedWires;

  PoseidonGate();
  // The gate has no parameters: nothing to read.
  static PoseidonGate deserialize(::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);

  platform::Status serialize(::snark::util::serialization::Write&, const plonk::CommonCircuitData&) const override {
    return platform::ok_status();
  }
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  // Allocates nothing: each constraint goes to the consumer as it is computed.
  void eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return PoseidonWires::kNumWires; }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return kDegree; }
  uint64_t num_constraints() const override { return kNumConstraints; }
  GateKind as_any() const override { return GateKind::kPoseidon; }

 private:
  std::string debug_form() const override;
};

// Fills the deltas, every S-box wire and the outputs of row `row` from its inputs and
// swap flag: 122 values, in wire-group order.
struct PoseidonGenerator {
  static constexpr size_t kNumOutputs = PoseidonWires::kNumWires - PoseidonWires::kRoutedWires + PoseidonWires::kWidth;

  uint64_t row = 0;

  std::string id() const { return "PoseidonGenerator"; }
  std::string debug_text() const;
  // Columns 0..11, then 24.
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row as u64.
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gates
