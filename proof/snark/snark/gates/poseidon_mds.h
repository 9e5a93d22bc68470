// PoseidonMdsGate: the Poseidon MDS layer of width 12 over twelve extension values in one
// row (input i on wires 2i, 2i + 1, output i on wires 24 + 2i, 25 + 2i), and
// PoseidonMdsGenerator, which computes the outputs. Immutable; evaluation may run on many
// threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

class PoseidonMdsGate final : public Gate {
 public:
  static constexpr uint64_t kWidth = 12;
  static constexpr uint64_t kNumWires = 4 * kWidth;
  static constexpr uint64_t kNumConstraints = 2 * kWidth;

  PoseidonMdsGate();
  static PoseidonMdsGate deserialize(::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);

  // The wire pairs of input and output i; i above 11 stops with "assertion failed: i <
  // SPONGE_WIDTH".
  static ::snark::util::IndexRange wires_input(uint64_t i);
  static ::snark::util::IndexRange wires_output(uint64_t i);

  platform::Status serialize(::snark::util::serialization::Write&, const plonk::CommonCircuitData&) const override {
    return platform::ok_status();
  }
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return kNumWires; }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return 1; }
  uint64_t num_constraints() const override { return kNumConstraints; }
  GateKind as_any() const override { return GateKind::kPoseidonMds; }

 private:
  std::string debug_form() const override;
};

// Sets the 24 output wires of row `row` to the MDS layer of its 24 input wires.
struct PoseidonMdsGenerator {
  uint64_t row = 0;

  std::string id() const { return "PoseidonMdsGenerator"; }
  std::string debug_text() const;
  // Columns 0..23.
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row as u64.
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gates
