/*
 * Checks that a row's sum wire equals its limbs weighted by powers of two and that each limb is 0
 * or 1. The three evaluation methods give the sum constraint first and then one constraint per
 * limb in column order, and must stay in step. On the witness side BaseSplitGenerator goes from
 * the sum wire to the limbs, so something else has to supply the sum, as WireSplitGenerator does
 * for split_le.
 */
#include "proof/snark/snark/gates/base_sum.h"

#include <algorithm>

#include "proof/snark/field/extension/algebra.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/plonk_common.h"
#include "proof/snark/snark/plonk/vars.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/snark/util/reducing_circuit.h"
#include "proof/snark/util/logarithms.h"

namespace snark::gates {

// The suffix is a fixed text, so a new base must not compile until that text is changed too.
// split_le also counts on base 2, with its powers of two and its bit shifts.
static_assert(kBaseSumBase == 2, "kBaseSuffix");

std::string base_suffix() { return std::string(id_text::kBaseSuffix); }

BaseSumGate::BaseSumGate(uint64_t num_limbs) : num_limbs_(num_limbs) {}

std::string BaseSumGate::debug_form() const {
  return GateDebugForm(id_text::kBaseSumGate).field(id_text::kNumLimbs, num_limbs_).text() + base_suffix();
}

// One routed wire is kept for the sum and the rest become limbs, up to the cap.
BaseSumGate BaseSumGate::new_from_config(const plonk::CircuitConfig& config) {
  // The largest k with 2^k at most ORDER − 1, which is 63 for the Goldilocks field. Sixty-three
  // bits sum to at most 2^63 − 1, below the order, so the weighted sum cannot wrap in the field.
  // With 80 routed wires the gate has min(79, 63) = 63 limbs, with 40 it has 39.
  const uint64_t cap = snark_util::log_floor(F::ORDER - 1, kBaseSumBase);
  return BaseSumGate(std::min(config.num_routed_wires - 1, cap));
}

::snark::util::serialization::IoResult<BaseSumGate> BaseSumGate::deserialize(::snark::util::serialization::Buffer& src,
                                                                             const plonk::CommonCircuitData& common) {
  // The count must stay below num_wires because the sum needs a wire beside the limbs: of 100
  // wires, 99 limbs pass and 100 give an IoError.
  LX_TRY_ASSIGN(const uint64_t num_limbs, src.read_usize());
  // A row wider than the circuit's could never have been placed; its count is not trusted.
  if (num_limbs >= common.config.num_wires) return ::snark::util::serialization::IoError();
  return BaseSumGate(num_limbs);
}

platform::Status BaseSumGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  return check_sizes_within(*this, {num_limbs_}, config.num_wires);
}

std::vector<FE> BaseSumGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  const FE sum = vars.local_wire(WIRE_SUM);
  const ::snark::util::IndexRange range = limbs();
  // Checked first, since taking a subspan past the end of a span is undefined behaviour.
  platform::check_range(range.start, range.end, vars.local_wires.size());
  const std::span<const FE> limb_values = vars.local_wires.subspan(range.start, range.size());

  std::vector<FE> constraints;
  constraints.reserve(num_constraints());
  // The first limb has weight 1: limbs 1, 0, 1 with sum 5 give 1 + 0 + 4 − 5 = 0.
  constraints.push_back(plonk::reduce_with_powers(limb_values, FE::from_canonical_u64(kBaseSumBase)) - sum);
  for (const FE limb : limb_values) {
    // limb·(limb − 1), zero only for 0 and 1; a limb of 2 would give 2. Without it, limbs 3, 0
    // would pass for a sum of 3.
    constraints.push_back(snark_field::extension::product_of_x_minus_range(limb, 0, kBaseSumBase));
  }
  return constraints;
}

void BaseSumGate::eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                              util::StridedConstraintConsumer& yield) const {
  const F sum = vars.local_wires[WIRE_SUM];
  const ::snark::util::IndexRange range = limbs();
  const ::snark::util::PackedStridedView limb_values = vars.local_wires.view(range.start, range.end);
  // Same order as eval_unfiltered: the sum constraint, then the limbs.
  yield.one(plonk::reduce_with_powers(limb_values, F::from_canonical_u64(kBaseSumBase)) - sum);
  for (size_t j = 0; j < limb_values.size(); ++j) {
    yield.one(snark_field::extension::product_of_x_minus_range(limb_values[j], 0, kBaseSumBase));
  }
}

std::vector<ExtensionTarget> BaseSumGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                  const plonk::EvaluationTargets& vars) const {
  const iop::Target base = builder.constant(F::from_canonical_u64(kBaseSumBase));
  // The base 2 as an extension element, with its second coefficient zero, because the reducer
  // works on extension targets.
  const ExtensionTarget alpha{{base, builder.constant(F::ZERO)}};
  const ExtensionTarget sum = vars.local_wire(WIRE_SUM);
  const ::snark::util::IndexRange range = limbs();
  platform::check_range(range.start, range.end, vars.local_wires.size());
  const std::span<const ExtensionTarget> limb_targets = vars.local_wires.subspan(range.start, range.size());

  ::snark::util::ReducingFactorTarget reducer(alpha);
  const ExtensionTarget computed = reducer.reduce(limb_targets, builder);
  const ExtensionTarget one{{builder.constant(F::ONE), builder.constant(F::ZERO)}};

  std::vector<ExtensionTarget> constraints;
  constraints.reserve(num_constraints());
  // 1·one·computed + (−1)·sum, the same sign as in the value versions.
  constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, computed, sum));
  for (const ExtensionTarget limb : limb_targets) {
    // acc·(limb − i) for i = 0, 1: limb·(limb − 1).
    ExtensionTarget acc = one;
    for (uint64_t i = 0; i < kBaseSumBase; ++i) {
      // Computes acc·limb − i·acc, which is acc·(limb − i) in a single operation. For limb 1, acc
      // goes 1, 1, 0; for limb 2 it goes 1, 2, 2 and the constraint fails.
      acc = gadgets::arithmetic_extension(builder, F::ONE, -F::from_canonical_u64(i), acc, limb, acc);
    }
    constraints.push_back(acc);
  }
  return constraints;
}

std::vector<WitnessGeneratorRef> BaseSumGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  // A single generator serves the whole row, as all limbs come from the one sum wire.
  gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<BaseSplitGenerator>>(BaseSplitGenerator{row, num_limbs_}));
  return gens;
}

std::string BaseSplitGenerator::id() const { return "BaseSplitGenerator" + base_suffix(); }

std::string BaseSplitGenerator::debug_text() const {
  return "BaseSplitGenerator { row: " + std::to_string(row) + ", num_limbs: " + std::to_string(num_limbs) + " }";
}

platform::Status BaseSplitGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  uint64_t value = witness.get_target(iop::Target::wire(row, BaseSumGate::WIRE_SUM)).to_canonical_u64();
  for (uint64_t j = 0; j < num_limbs; ++j) {
    // Takes the lowest bit first: 13 on four limbs gives 1, 0, 1, 1. Bits beyond the last limb are
    // dropped, so 13 on three limbs gives 1, 0, 1, which stands for 5, and the sum constraint then
    // rejects the row.
    LX_TRY_STATUS(out.set_target(iop::Target::wire(row, BaseSumGate::START_LIMBS + j),
                                 F::from_canonical_u64(value % kBaseSumBase)));
    value /= kBaseSumBase;
  }
  return platform::ok_status();
}

platform::Status BaseSplitGenerator::serialize(::snark::util::serialization::Write& dst,
                                               const plonk::CommonCircuitData&) const {
  dst.write_usize(row);
  dst.write_usize(num_limbs);
  return platform::ok_status();
}

}  // namespace snark::gates
