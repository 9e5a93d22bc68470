/*
 * Checks and computes barycentric interpolation on a coset, cut into chunks so that no constraint
 * exceeds the gate's degree. The evaluation point is first divided by the shift, which moves the
 * work onto the plain subgroup; a running pair (eval, product) then passes through the chunks in
 * order. At each chunk border the pair sits on wires: the generator writes it there, and the three
 * evaluators constrain it and start the next chunk from those wires. chunk() and the wires_
 * methods fix this layout for both sides, and domain, values and weights are paired by index
 * throughout.
 */
#include "proof/snark/snark/gates/coset_interpolation.h"

#include <algorithm>

#include "proof/platform/fatal.h"
#include "proof/snark/field/interpolation.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

using ::snark::util::IndexRange;
namespace serialization = ::snark::util::serialization;

// The weights are part of the text along with the two sizes. The domain is left out because
// subgroup_bits alone determines it.
std::string coset_interpolation_id(uint64_t subgroup_bits, uint64_t degree, std::span<const F> weights) {
  return with_degree_suffix(GateDebugForm(id_text::kCosetInterpolationGate)
                                .field(id_text::kSubgroupBits, subgroup_bits)
                                .field(id_text::kDegree, degree)
                                .field(id_text::kBarycentricWeights, weights)
                                .phantom()
                                .text());
}

// The run shared by the native forms; `weighted(value, weight)` scales a value by a base
// weight in the value's own type.
template <class V, class Weighted>
std::pair<V, V> interpolate_run(std::span<const F> domain, std::span<const V> values, std::span<const F> weights,
                                V point, V eval, V product, Weighted&& weighted) {
  platform::assert_that(!domain.empty(), "!domain.is_empty()");
  // The loop indexes all three lists by the domain's length, so a mismatch has to stop here,
  // before an element is read past the end.
  platform::assert_equal(values.size(), domain.size());
  platform::assert_equal(weights.size(), domain.size());
  for (size_t i = 0; i < domain.size(); ++i) {
    const V term = point - domain[i];
    // After the last point eval is Σ v_i·w_i·Π_{j≠i}(point − x_j): earlier terms enter through
    // product, later ones through the factor term. Nothing is divided, so a point that lies on the
    // domain needs no special case. For domain {1, −1}, weights {1/2, −1/2}, values {3, 5} and
    // point 2, eval goes 0, 3/2, then 3/2·3 − 5/2·1 = 2, which is 4 − x at x = 2.
    eval = eval * term + weighted(values[i], weights[i]) * product;
    // Updated after eval, which needs the product of the earlier terms only; the other order would
    // multiply value i by its own term.
    product = product * term;
  }
  return {eval, product};
}

// The part of a list that chunk `range` covers.
template <class T>
std::span<const T> chunk_of(std::span<const T> list, IndexRange range) {
  // Checked first because subspan has undefined behaviour when the range leaves the list.
  platform::check_range(range.start, range.end, list.size());
  return list.subspan(range.start, range.size());
}

// An algebra equation holds only when both components agree, so it counts as two constraints,
// component 0 first. num_constraints() relies on this factor of two.
void push_algebra(std::vector<FE>& out, const ExtensionAlgebra& a) {
  out.push_back(a.coeffs[0]);
  out.push_back(a.coeffs[1]);
}

void push_algebra_target(std::vector<ExtensionTarget>& out, const iop::ExtensionAlgebraTarget& a) {
  out.push_back(a[0]);
  out.push_back(a[1]);
}

// The base-field counterpart of push_algebra: an extension value is zero only if both coefficients
// are, so each is yielded on its own.
void yield_extension(util::StridedConstraintConsumer& yield, FE value) {
  yield.one(value.coeffs[0]);
  yield.one(value.coeffs[1]);
}

}  // namespace

// domain_ is rebuilt from subgroup_bits rather than passed in, so a deserialized gate and one from
// with_max_degree get it the same way. Weight i must belong to domain point i.
CosetInterpolationGate::CosetInterpolationGate(uint64_t subgroup_bits, uint64_t degree, std::vector<F> barycentric_weights)
    : subgroup_bits_(subgroup_bits),
      degree_(degree),
      barycentric_weights_(std::move(barycentric_weights)),
      domain_(snark_field::types::two_adic_subgroup<F>(subgroup_bits)) {}

std::string CosetInterpolationGate::debug_form() const {
  return coset_interpolation_id(subgroup_bits_, degree_, barycentric_weights_);
}

CosetInterpolationGate CosetInterpolationGate::with_max_degree(uint64_t subgroup_bits, uint64_t max_degree) {
  // Has to come before the division by max_degree − 1 below, which would be a division by zero for
  // 1.
  if (max_degree < 2) platform::fatal(kNeedQuadratic);
  const F omega = snark_field::types::primitive_root_of_unity<F>(subgroup_bits);  // stops above 32 bits
  // With a single point, n − 2 would wrap around in unsigned arithmetic and give a huge chunk
  // count.
  platform::assert_that(subgroup_bits >= 1, "subgroup_bits >= 1");
  const uint64_t n = uint64_t{1} << subgroup_bits;
  const std::vector<F> domain = snark_field::types::powers(omega, n);
  // Spread the points evenly over the fewest chunks that respect max_degree.
  const uint64_t chunks = (n - 2) / (max_degree - 1) + 1;
  // The result never exceeds max_degree and may be lower for the same number of chunks. With 16
  // points and max_degree 8, chunks = 14/7 + 1 = 3 and degree = 14/3 + 2 = 6, so the chunks hold
  // 6, 5 and 5 points; degree 8 would give 8, 7 and 1.
  const uint64_t degree = (n - 2) / chunks + 2;

  std::vector<std::pair<F, F>> points;
  points.reserve(n);
  // Barycentric weights depend on the x coordinates alone, so zero serves as every y.
  for (const F x : domain) points.emplace_back(x, F::ZERO);
  return CosetInterpolationGate(subgroup_bits, degree, snark_field::interpolation::barycentric_weights(points));
}

serialization::IoResult<CosetInterpolationGate> CosetInterpolationGate::deserialize(serialization::Buffer& src,
                                                                                    const plonk::CommonCircuitData& common) {
  LX_TRY_ASSIGN(const uint64_t subgroup_bits, src.read_usize());
  LX_TRY_ASSIGN(const uint64_t degree, src.read_usize());
  LX_TRY_ASSIGN(const size_t count, src.read_count(serialization::kFieldBytes));
  // Every count of the gate divides by degree − 1 and needs at least two points, and every
  // evaluation pairs weight i with point i.
  if (subgroup_bits == 0 || subgroup_bits > kMaxInterpolationSubgroupBits) return serialization::IoError();
  if (degree < 2) return serialization::IoError();
  // Relies on the two checks above, since wires_for shifts by subgroup_bits and divides by degree
  // − 1. As 2n + 7 wires must fit in the row, passing it also bounds the weights read below and
  // the domain the constructor computes.
  if (wires_for(subgroup_bits, degree) > common.config.num_wires) return serialization::IoError();
  if (count != uint64_t{1} << subgroup_bits) return serialization::IoError();
  LX_TRY_ASSIGN(std::vector<F> weights, src.read_field_vec(count));
  return CosetInterpolationGate(subgroup_bits, degree, std::move(weights));
}

// The first chunk takes one point more than a full later one. It starts from the constants (0, 1),
// so d points give degree d; a later chunk starts from two wires that already have degree 1, so d
// − 1 points reach the same degree. With n = 16 and degree 6 the ranges are [0, 6), [6, 11) and
// [11, 16). c must not exceed num_intermediates(), or the start is no longer inside the domain.
IndexRange CosetInterpolationGate::chunk(uint64_t c) const {
  const uint64_t n = num_points();
  // A degree of n or more leaves this single chunk, cut off at n, and no borders.
  if (c == 0) return {0, std::min(degree_, n)};
  return {1 + c * (degree_ - 1), std::min(n, 1 + (c + 1) * (degree_ - 1))};
}

// Column 0 is the shift and the values follow in pairs. For n = 16 and two borders the row is:
// values 1 to 32, evaluation point 33 and 34, claimed value 35 and 36, intermediate evals 37 to
// 40, intermediate products 41 to 44, shifted point 45 and 46. Each method below derives its start
// from these counts, so moving one item means changing the starts of those after it.
IndexRange CosetInterpolationGate::wires_value(uint64_t i) const {
  platform::checked_index(i, num_points());
  return {1 + 2 * i, 3 + 2 * i};
}

IndexRange CosetInterpolationGate::wires_evaluation_point() const {
  const uint64_t start = 2 * num_points() + 1;
  return {start, start + 2};
}

IndexRange CosetInterpolationGate::wires_evaluation_value() const {
  const uint64_t start = 2 * num_points() + 3;
  return {start, start + 2};
}

IndexRange CosetInterpolationGate::wires_intermediate_eval(uint64_t i) const {
  platform::checked_index(i, num_intermediates());
  const uint64_t start = 2 * num_points() + 5 + 2 * i;
  return {start, start + 2};
}

IndexRange CosetInterpolationGate::wires_intermediate_prod(uint64_t i) const {
  platform::checked_index(i, num_intermediates());
  // The products come after all the intermediate evals, not next to their own, hence the extra
  // 2·num_intermediates().
  const uint64_t start = 2 * num_points() + 5 + 2 * num_intermediates() + 2 * i;
  return {start, start + 2};
}

// These are the last two columns, so the end of this range must equal wires_for().
IndexRange CosetInterpolationGate::wires_shifted_evaluation_point() const {
  const uint64_t start = 2 * num_points() + 5 + 4 * num_intermediates();
  return {start, start + 2};
}

// Static so that deserialize can test a shape before a gate exists. The 7 is one shift column plus
// two each for the point, the claimed value and the shifted point; each border adds 4. For n = 16
// and degree 6 this is 32 + 4·2 + 7 = 47.
uint64_t CosetInterpolationGate::wires_for(uint64_t subgroup_bits, uint64_t degree) {
  const uint64_t n = uint64_t{1} << subgroup_bits;
  return 2 * n + 4 * ((n - 2) / (degree - 1)) + 7;
}

platform::Status CosetInterpolationGate::serialize(serialization::Write& dst, const plonk::CommonCircuitData&) const {
  dst.write_usize(subgroup_bits_);
  dst.write_usize(degree_);
  dst.write_usize(barycentric_weights_.size());
  dst.write_field_vec(barycentric_weights_);
  return platform::ok_status();
}

// Here each wire is itself an extension value, so a pair of columns forms an algebra element.
// Constraints come out as the shift relation, then eval and product of each border, then the final
// value: 2 + 4k + 2, or 12 for two borders. The other two forms keep this order.
std::vector<FE> CosetInterpolationGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  const FE shift = vars.local_wire(wire_shift());
  const ExtensionAlgebra point = vars.get_local_ext_algebra(wires_evaluation_point());
  const ExtensionAlgebra shifted_point = vars.get_local_ext_algebra(wires_shifted_evaluation_point());
  const ExtensionAlgebra evaluation_value = vars.get_local_ext_algebra(wires_evaluation_value());
  std::vector<ExtensionAlgebra> values(num_points());
  for (uint64_t i = 0; i < num_points(); ++i) values[i] = vars.get_local_ext_algebra(wires_value(i));
  const std::span<const ExtensionAlgebra> all_values(values);
  const std::span<const F> weights(barycentric_weights_);

  std::vector<FE> constraints;
  constraints.reserve(num_constraints());
  // Written as a product because a constraint has to be a polynomial and cannot divide by the
  // shift. Point 14, shift 7 and shifted point 2 give 14 − 7·2 = 0.
  push_algebra(constraints, point - shifted_point.scalar_mul(shift));

  auto run_chunk = [&](uint64_t c, ExtensionAlgebra eval, ExtensionAlgebra product) {
    const IndexRange range = chunk(c);
    return partial_interpolate_ext_algebra(chunk_of(interpolation_domain(), range), chunk_of(all_values, range),
                                           chunk_of(weights, range), shifted_point, eval, product);
  };
  // The start is the empty sum and the empty product.
  auto [eval, product] = run_chunk(0, ExtensionAlgebra::ZERO, ExtensionAlgebra::ONE);
  for (uint64_t c = 0; c < num_intermediates(); ++c) {
    const ExtensionAlgebra intermediate_eval = vars.get_local_ext_algebra(wires_intermediate_eval(c));
    const ExtensionAlgebra intermediate_prod = vars.get_local_ext_algebra(wires_intermediate_prod(c));
    push_algebra(constraints, intermediate_eval - eval);
    push_algebra(constraints, intermediate_prod - product);
    // The next chunk goes on from the wire values, not from the computed pair. That restarts the
    // degree at 1 at every border; carrying the computed expressions on would let it grow with the
    // number of points. The two constraints just pushed make both pairs equal in a valid row.
    std::tie(eval, product) = run_chunk(c + 1, intermediate_eval, intermediate_prod);
  }
  push_algebra(constraints, evaluation_value - eval);
  return constraints;
}

// Same constraints as eval_unfiltered, but on base-field wires: a pair of columns is a plain
// extension element and the shift a base element, so cheaper arithmetic does. Results go to the
// consumer in order instead of into a list.
void CosetInterpolationGate::eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                                      util::StridedConstraintConsumer& yield) const {
  const F shift = vars.local_wires[wire_shift()];
  const FE point = vars.get_local_ext(wires_evaluation_point());
  const FE shifted_point = vars.get_local_ext(wires_shifted_evaluation_point());
  const FE evaluation_value = vars.get_local_ext(wires_evaluation_value());
  std::vector<FE> values(num_points());
  for (uint64_t i = 0; i < num_points(); ++i) values[i] = vars.get_local_ext(wires_value(i));
  const std::span<const FE> all_values(values);
  const std::span<const F> weights(barycentric_weights_);

  yield_extension(yield, point - shifted_point * shift);

  auto run_chunk = [&](uint64_t c, FE eval, FE product) {
    const IndexRange range = chunk(c);
    return partial_interpolate(chunk_of(interpolation_domain(), range), chunk_of(all_values, range),
                               chunk_of(weights, range), shifted_point, eval, product);
  };
  auto [eval, product] = run_chunk(0, FE::ZERO, FE::ONE);
  for (uint64_t c = 0; c < num_intermediates(); ++c) {
    const FE intermediate_eval = vars.get_local_ext(wires_intermediate_eval(c));
    const FE intermediate_prod = vars.get_local_ext(wires_intermediate_prod(c));
    yield_extension(yield, intermediate_eval - eval);
    yield_extension(yield, intermediate_prod - product);
    std::tie(eval, product) = run_chunk(c + 1, intermediate_eval, intermediate_prod);
  }
  yield_extension(yield, evaluation_value - eval);
}

// Builds the constraints of eval_unfiltered as targets, so that a circuit can evaluate this gate
// itself. The order must stay the same as in the native form.
std::vector<ExtensionTarget> CosetInterpolationGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                             const plonk::EvaluationTargets& vars) const {
  const ExtensionTarget shift = vars.local_wire(wire_shift());
  const iop::ExtensionAlgebraTarget point = vars.get_local_ext_algebra(wires_evaluation_point());
  const iop::ExtensionAlgebraTarget shifted_point = vars.get_local_ext_algebra(wires_shifted_evaluation_point());
  const iop::ExtensionAlgebraTarget evaluation_value = vars.get_local_ext_algebra(wires_evaluation_value());
  std::vector<iop::ExtensionAlgebraTarget> values(num_points());
  for (uint64_t i = 0; i < num_points(); ++i) values[i] = vars.get_local_ext_algebra(wires_value(i));
  const std::span<const iop::ExtensionAlgebraTarget> all_values(values);
  const std::span<const F> weights(barycentric_weights_);

  std::vector<ExtensionTarget> constraints;
  constraints.reserve(num_constraints());
  const ExtensionTarget neg_one = builder.constant_extension(FE::NEG_ONE);
  const ExtensionTarget zero = builder.constant_extension(FE::ZERO);
  // Computes −1·shift + 0 once, so that each component below takes a single multiply-add.
  const ExtensionTarget neg_shift = gadgets::arithmetic_extension(builder, F::ONE, F::ZERO, neg_one, shift, zero);
  for (size_t j = 0; j < iop::kExtensionDegree; ++j) {
    // The shift is a scalar of the algebra and scales each component separately:
    // −shift·shifted_point[j] + point[j].
    constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, F::ONE, neg_shift, shifted_point[j], point[j]));
  }

  auto run_chunk = [&](uint64_t c, iop::ExtensionAlgebraTarget eval, iop::ExtensionAlgebraTarget product) {
    const IndexRange range = chunk(c);
    return partial_interpolate_ext_algebra_target(builder, chunk_of(interpolation_domain(), range),
                                                  chunk_of(all_values, range), chunk_of(weights, range),
                                                  shifted_point, eval, product);
  };
  auto [eval, product] = run_chunk(0, builder.constant_ext_algebra(ExtensionAlgebra::ZERO),
                                   builder.constant_ext_algebra(ExtensionAlgebra::ONE));
  for (uint64_t c = 0; c < num_intermediates(); ++c) {
    const iop::ExtensionAlgebraTarget intermediate_eval = vars.get_local_ext_algebra(wires_intermediate_eval(c));
    const iop::ExtensionAlgebraTarget intermediate_prod = vars.get_local_ext_algebra(wires_intermediate_prod(c));
    push_algebra_target(constraints, gadgets::sub_ext_algebra(builder, intermediate_eval, eval));
    push_algebra_target(constraints, gadgets::sub_ext_algebra(builder, intermediate_prod, product));
    std::tie(eval, product) = run_chunk(c + 1, intermediate_eval, intermediate_prod);
  }
  push_algebra_target(constraints, gadgets::sub_ext_algebra(builder, evaluation_value, eval));
  return constraints;
}

std::vector<WitnessGeneratorRef> CosetInterpolationGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  // The generator holds its own copy of the gate, so it does not depend on this object staying
  // alive.
  gens.push_back(
      std::make_unique<iop::SimpleGeneratorAdapter<InterpolationGenerator>>(InterpolationGenerator(row, *this)));
  return gens;
}

// The domain is copied from the member gate, not from the parameter, which has been moved from by
// then. This needs gate to be declared before interpolation_domain in the struct.
InterpolationGenerator::InterpolationGenerator(uint64_t row_, CosetInterpolationGate gate_)
    : row(row_),
      gate(std::move(gate_)),
      interpolation_domain(gate.interpolation_domain().begin(), gate.interpolation_domain().end()) {}

std::string InterpolationGenerator::debug_text() const {
  return "InterpolationGenerator { row: " + std::to_string(row) + ", gate: " + gate.id() +
         ", interpolation_domain: " + field_list_text(interpolation_domain) + " }";
}

// Lists only inputs: one shift column, two for the point and 2n for the values, 35 in all for 16
// points. The shifted point, the borders and the evaluation value are outputs of run_once and must
// not appear here.
std::vector<iop::Target> InterpolationGenerator::dependencies() const {
  std::vector<iop::Target> deps;
  deps.reserve(2 * gate.num_points() + 3);
  deps.push_back(iop::Target::wire(row, CosetInterpolationGate::wire_shift()));
  const IndexRange point = gate.wires_evaluation_point();
  for (uint64_t column = point.start; column < point.end; ++column) deps.push_back(iop::Target::wire(row, column));
  // The value pairs fill columns 1 to 2n without a gap, so one loop covers what wires_value(0) to
  // wires_value(n − 1) return.
  for (uint64_t column = 1; column <= 2 * gate.num_points(); ++column) deps.push_back(iop::Target::wire(row, column));
  return deps;
}

// Computes what the constraints demand, with the same chunks and the same start pair as the
// evaluators, so the written wires satisfy them.
platform::Status InterpolationGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  auto read_ext = [&](IndexRange range) {
    return witness.get_extension_target(iop::ExtensionTarget::from_range(row, range.start, range.end));
  };
  auto write_ext = [&](IndexRange range, FE value) { out.set_ext_wires(row, range.start, range.end, value); };

  const FE point = read_ext(gate.wires_evaluation_point());
  const F shift = witness.get_target(iop::Target::wire(row, CosetInterpolationGate::wire_shift()));
  // If f takes value i at shift·ω^i, then g(y) = f(shift·y) takes it at ω^i, and f(point) =
  // g(point/shift). That is why the unshifted domain and its weights serve for every shift.
  const FE shifted_point = point * shift.inverse();
  write_ext(gate.wires_shifted_evaluation_point(), shifted_point);

  std::vector<FE> values(gate.num_points());
  for (uint64_t i = 0; i < gate.num_points(); ++i) values[i] = read_ext(gate.wires_value(i));
  const std::span<const FE> all_values(values);
  const std::span<const F> domain(interpolation_domain);

  auto run_chunk = [&](uint64_t c, FE eval, FE product) {
    const IndexRange range = gate.chunk(c);
    return partial_interpolate(chunk_of(domain, range), chunk_of(all_values, range),
                               chunk_of(gate.barycentric_weights(), range), shifted_point, eval, product);
  };
  auto [eval, product] = run_chunk(0, FE::ZERO, FE::ONE);
  for (uint64_t c = 0; c < gate.num_intermediates(); ++c) {
    write_ext(gate.wires_intermediate_eval(c), eval);
    write_ext(gate.wires_intermediate_prod(c), product);
    // Here the computed pair carries straight on, since it is exactly what was just written to the
    // border wires.
    std::tie(eval, product) = run_chunk(c + 1, eval, product);
  }
  write_ext(gate.wires_evaluation_value(), eval);
  return platform::ok_status();
}

// The domain is not written, as it follows from the gate's subgroup_bits.
platform::Status InterpolationGenerator::serialize(serialization::Write& dst,
                                                   const plonk::CommonCircuitData& common) const {
  dst.write_usize(row);
  return gate.serialize(dst, common);
}

std::pair<FE, FE> partial_interpolate(std::span<const F> domain, std::span<const FE> values,
                                      std::span<const F> weights, FE point, FE initial_eval, FE initial_product) {
  return interpolate_run(domain, values, weights, point, initial_eval, initial_product,
                         [](FE value, F weight) { return value * weight; });
}

std::pair<ExtensionAlgebra, ExtensionAlgebra> partial_interpolate_ext_algebra(
    std::span<const F> domain, std::span<const ExtensionAlgebra> values, std::span<const F> weights,
    ExtensionAlgebra point, ExtensionAlgebra initial_eval, ExtensionAlgebra initial_product) {
  // scalar_mul takes an extension scalar, so the base weight is lifted first.
  return interpolate_run(domain, values, weights, point, initial_eval, initial_product,
                         [](ExtensionAlgebra value, F weight) { return value.scalar_mul(FE::from_base(weight)); });
}

// Each pass mirrors one step of interpolate_run, with the domain points and weights built into the
// circuit as constants.
std::pair<iop::ExtensionAlgebraTarget, iop::ExtensionAlgebraTarget> partial_interpolate_ext_algebra_target(
    plonk::CircuitBuilder& builder, std::span<const F> domain, std::span<const iop::ExtensionAlgebraTarget> values,
    std::span<const F> weights, iop::ExtensionAlgebraTarget point, iop::ExtensionAlgebraTarget initial_eval,
    iop::ExtensionAlgebraTarget initial_product) {
  // In eval_unfiltered_circuit the three lists are cut by the same chunk range, so their lengths
  // agree there.
  const size_t steps = std::min({domain.size(), values.size(), weights.size()});
  const iop::ExtensionAlgebraTarget zero = builder.constant_ext_algebra(ExtensionAlgebra::ZERO);
  iop::ExtensionAlgebraTarget eval = initial_eval, product = initial_product;
  for (size_t i = 0; i < steps; ++i) {
    const iop::ExtensionAlgebraTarget x =
        builder.constant_ext_algebra(ExtensionAlgebra::from_base(FE::from_base(domain[i])));
    const ExtensionTarget weight = builder.constant_extension(FE::from_base(weights[i]));
    const iop::ExtensionAlgebraTarget term = gadgets::sub_ext_algebra(builder, point, x);
    const iop::ExtensionAlgebraTarget weighted = gadgets::scalar_mul_add_ext_algebra(builder, weight, values[i], zero);
    const iop::ExtensionAlgebraTarget eval_times_term = gadgets::mul_add_ext_algebra(builder, eval, term, zero);
    // Gives weighted·product + eval·term. It must precede the product update, because product may
    // hold only the terms of earlier points.
    eval = gadgets::mul_add_ext_algebra(builder, weighted, product, eval_times_term);
    product = gadgets::mul_add_ext_algebra(builder, product, term, zero);
  }
  return {eval, product};
}

}  // namespace snark::gates
