// BaseSumGate: one row proving that its sum wire is the little-endian base-2 sum of its
// limb wires and that every limb is 0 or 1, and BaseSplitGenerator, which fills the limbs
// from the sum. Immutable; evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/packed_util.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

// The base of the limbs: the only base this system uses.
inline constexpr uint64_t kBaseSumBase = 2;
// Limbs a row may hold: the largest k with 2^k <= p - 1, so a full row never wraps.
inline constexpr uint64_t kMaxBaseSumLimbs = 63;

class BaseSumGate final : public packed_util::PackedEvaluableBase {
 public:
  explicit BaseSumGate(uint64_t num_limbs);
  // As many limbs as the routed wires hold after the sum, at most kMaxBaseSumLimbs.
  static BaseSumGate new_from_config(const plonk::CircuitConfig& config);
  // Reads num_limbs (u64); IoError when fewer than 8 bytes remain or when the row would be
  // wider than the configuration's wires.
  static ::snark::util::serialization::IoResult<BaseSumGate> deserialize(::snark::util::serialization::Buffer& src,
                                                                         const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_limbs at most num_wires.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  static constexpr uint64_t WIRE_SUM = 0;
  static constexpr uint64_t START_LIMBS = 1;
  // The limb columns [1, num_limbs + 1).
  ::snark::util::IndexRange limbs() const { return {START_LIMBS, START_LIMBS + num_limbs_}; }
  uint64_t num_limbs() const { return num_limbs_; }

  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData&) const override {
    dst.write_usize(num_limbs_);
    return platform::ok_status();
  }
  // Constraint 0: Σ limb_j·2^j − sum; then limb_j·(limb_j − 1) for every limb.
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                   util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  // One BaseSplitGenerator.
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return num_limbs_ + 1; }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return 2; }
  uint64_t num_constraints() const override { return num_limbs_ + 1; }
  GateKind as_any() const override { return GateKind::kBaseSum; }

 private:
  std::string debug_form() const override;
  uint64_t num_limbs_;
};

// Writes the limbs of row `row` from its sum: limb j = bit j of the sum's canonical value.
// Bits above num_limbs are dropped (the row's first constraint then fails).
struct BaseSplitGenerator {
  uint64_t row = 0;
  uint64_t num_limbs = 0;

  std::string id() const;
  std::string debug_text() const;
  // The sum wire alone.
  std::vector<iop::Target> dependencies() const { return {iop::Target::wire(row, BaseSumGate::WIRE_SUM)}; }
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row, num_limbs as u64.
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

// " + Base: 2", the suffix the base-sum gate and its generators carry in their ids.
std::string base_suffix();

}  // namespace snark::gates
