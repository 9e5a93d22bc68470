// CosetInterpolationGate: one row proving that a claimed value is the evaluation at an
// extension point of the polynomial of degree below 2^subgroup_bits through given values
// on the coset shift·<ω>, by the barycentric formula cut into chunks of at most `degree`
// steps whose borders sit on wires; InterpolationGenerator, which fills those wires; and
// the three partial_interpolate steps (native, extension algebra, circuit). Immutable;
// evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/snark/field/extension/algebra.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

using snark_field::extension::ExtensionAlgebra;

// Readers accept subgroups of 2^1 .. 2^kMaxInterpolationSubgroupBits points, the orders the
// field's roots of unity reach.
inline constexpr uint64_t kMaxInterpolationSubgroupBits = 32;
inline constexpr const char* kNeedQuadratic = "need at least quadratic constraints";

class CosetInterpolationGate final : public Gate {
 public:
  // The gate for 2^subgroup_bits points whose constraints stay within max_degree. Stops
  // with kNeedQuadratic below 2, for subgroup_bits 0 (one point leaves no chunk border to
  // count) and, through the root of unity, above 32.
  static CosetInterpolationGate with_max_degree(uint64_t subgroup_bits, uint64_t max_degree);
  // Reads subgroup_bits, degree, the weight count and the weights. IoError on short input,
  // a weight >= p, subgroup_bits of 0 or above 32, a degree below 2, a row wider than the
  // configuration's wires, and a weight count other than 2^subgroup_bits (all checked
  // before the weights are read).
  static ::snark::util::serialization::IoResult<CosetInterpolationGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);

  uint64_t subgroup_bits() const { return subgroup_bits_; }
  std::span<const F> barycentric_weights() const { return barycentric_weights_; }
  // Points of the subgroup: 2^subgroup_bits.
  uint64_t num_points() const { return uint64_t{1} << subgroup_bits_; }
  // Chunk borders held on wires: (n − 2) / (degree − 1).
  uint64_t num_intermediates() const { return (num_points() - 2) / (degree_ - 1); }
  // The points of chunk c, c = 0 .. num_intermediates(): [0, degree), then
  // [1 + c·(degree − 1), min(n, 1 + (c + 1)·(degree − 1))); the last chunk ends at n.
  ::snark::util::IndexRange chunk(uint64_t c) const;
  // The subgroup ω^0 .. ω^(n−1), computed once at construction.
  std::span<const F> interpolation_domain() const { return domain_; }

  // Wire columns (extension items take two columns, component 0 first).
  static constexpr uint64_t wire_shift() { return 0; }
  ::snark::util::IndexRange wires_value(uint64_t i) const;
  ::snark::util::IndexRange wires_evaluation_point() const;
  ::snark::util::IndexRange wires_evaluation_value() const;
  ::snark::util::IndexRange wires_intermediate_eval(uint64_t i) const;
  ::snark::util::IndexRange wires_intermediate_prod(uint64_t i) const;
  ::snark::util::IndexRange wires_shifted_evaluation_point() const;
  // The wire count, 2n + 4k + 7.
  uint64_t end() const { return wires_for(subgroup_bits_, degree_); }
  // The wire count of a gate of this shape (subgroup_bits 1 .. 32, degree at least 2).
  static uint64_t wires_for(uint64_t subgroup_bits, uint64_t degree);

  platform::Status serialize(::snark::util::serialization::Write& dst,
                             const plonk::CommonCircuitData& common) const override;
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  // One InterpolationGenerator.
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return end(); }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return degree_; }
  uint64_t num_constraints() const override { return 4 * num_intermediates() + 4; }
  GateKind as_any() const override { return GateKind::kCosetInterpolation; }

 private:
  std::string debug_form() const override;
  CosetInterpolationGate(uint64_t subgroup_bits, uint64_t degree, std::vector<F> barycentric_weights);

  uint64_t subgroup_bits_;
  uint64_t degree_;
  std::vector<F> barycentric_weights_;
  std::vector<F> domain_;
};

// Fills the shifted point, the chunk borders and the evaluation value of row `row`.
struct InterpolationGenerator {
  InterpolationGenerator(uint64_t row, CosetInterpolationGate gate);

  uint64_t row = 0;
  CosetInterpolationGate gate;
  std::vector<F> interpolation_domain;

  std::string id() const { return "InterpolationGenerator"; }
  std::string debug_text() const;
  // The shift, the evaluation point, then the values' wires in point order.
  std::vector<iop::Target> dependencies() const;
  // A shift of 0 stops with "Tried to invert zero".
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row as u64, then the gate's own bytes.
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

// One barycentric run over the points of `domain` from (eval, product): per point,
// eval ← eval·(point − x_i) + value_i·weight_i·product, then product ← product·(point − x_i).
// Stops unless the domain is non-empty and values and weights have its length.
std::pair<FE, FE> partial_interpolate(std::span<const F> domain, std::span<const FE> values,
                                      std::span<const F> weights, FE point, FE initial_eval, FE initial_product);
std::pair<ExtensionAlgebra, ExtensionAlgebra> partial_interpolate_ext_algebra(
    std::span<const F> domain, std::span<const ExtensionAlgebra> values, std::span<const F> weights,
    ExtensionAlgebra point, ExtensionAlgebra initial_eval, ExtensionAlgebra initial_product);
// The same built in `builder`; it checks nothing and walks the shortest of the three lists.
std::pair<iop::ExtensionAlgebraTarget, iop::ExtensionAlgebraTarget> partial_interpolate_ext_algebra_target(
    plonk::CircuitBuilder& builder, std::span<const F> domain, std::span<const iop::ExtensionAlgebraTarget> values,
    std::span<const F> weights, iop::ExtensionAlgebraTarget point, iop::ExtensionAlgebraTarget initial_eval,
    iop::ExtensionAlgebraTarget initial_product);

}  // namespace snark::gates
