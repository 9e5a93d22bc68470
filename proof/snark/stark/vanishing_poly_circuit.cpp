/*
 * Turns a trace size known only as a circuit target into what a constraint consumer needs at zeta.
 * point_consumer drives the work: it takes the degree and Z_H(zeta) from degree_targets and the
 * generator from subgroup_generator, derives the selectors and the last-row factor from them, and
 * hands all of it to the consumer it returns. lookup_check_vars stands apart: it adds nothing to
 * the builder and only checks and slices openings.
 */
#include "proof/snark/stark/vanishing_poly_circuit.h"

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gadgets/split_join.h"
#include "proof/snark/stark/extension_ops_circuit.h"

namespace stark::vanishing_poly {

namespace ops = circuit_ops;
using ops::F;

namespace {

// The generator of the subgroup of order 2^32, and that order's exponent.
constexpr uint64_t kTwoAdicGenerator = 0x64fdd1a46201e246;
constexpr uint64_t kTwoAdicity = 32;

}  // namespace

DegreeTargets degree_targets(CircuitBuilder& builder, Target degree_bits, uint64_t max_degree_bits,
                             ExtensionTarget zeta) {
  const ExtensionTarget one = ops::lift(builder, builder.constant(F::ONE));
  const Target two = builder.constant(F::TWO);
  DegreeTargets out;
  // The top exponent max_degree_bits gives 2^max_degree_bits, which itself takes max_degree_bits +
  // 1 bits. With max_degree_bits = 3 and degree_bits = 3 the degree is 8, its bits from the lowest
  // are 0, 0, 0, 1, and zeta_pow is zeta^8.
  out.degree = snark::gadgets::exp(builder, two, degree_bits, max_degree_bits + 1);
  out.degree_bits_le = snark::gadgets::split_le(builder, out.degree, max_degree_bits + 1);
  out.zeta_pow = snark::gadgets::exp_extension_from_bits(builder, zeta, out.degree_bits_le);
  // arith computes c0·a·b + c1·c, here 1·one·zeta_pow - one.
  out.z_h = ops::arith(builder, F::ONE, F::NEG_ONE, one, out.zeta_pow, one);
  return out;
}

Target subgroup_generator(CircuitBuilder& builder, Target degree_bits) {
  const Target two = builder.constant(F::TWO);
  const Target adicity = builder.constant(F::from_canonical_u64(kTwoAdicity));
  const Target one = builder.constant(F::ONE);
  // 32·1 - degree_bits. For degree_bits = 3 the exponent is 29, and the generator raised to 2^29
  // has order 2^32 / 2^29 = 8. A degree_bits from 1 to 32 keeps that power within the 32 bits of
  // the last exp.
  const Target exponent = snark::gadgets::arithmetic(builder, F::ONE, F::NEG_ONE, adicity, one, degree_bits);
  const Target power = snark::gadgets::exp(builder, two, exponent, kTwoAdicity);
  const Target generator = builder.constant(F::from_canonical_u64(kTwoAdicGenerator));
  return snark::gadgets::exp(builder, generator, power, kTwoAdicity);
}

RecursiveConstraintConsumer point_consumer(CircuitBuilder& builder, std::vector<Target> alphas, ExtensionTarget zeta,
                                           uint64_t max_degree_bits, Target degree_bits) {
  const DegreeTargets degree = degree_targets(builder, degree_bits, max_degree_bits, zeta);
  const ExtensionTarget degree_ext = ops::lift(builder, degree.degree);
  const ExtensionTarget g = ops::lift(builder, subgroup_generator(builder, degree_bits));
  const auto [l_0, l_last] = constraint_consumer::eval_l_0_and_l_last_circuit(builder, degree_ext, g, zeta, degree.z_h);
  const ExtensionTarget one = ops::lift(builder, builder.constant(F::ONE));
  const ExtensionTarget zero = ops::zero(builder);
  const ExtensionTarget g_inverse = snark::gadgets::div_add_extension(builder, one, g, zero);
  // The last row sits at g^(n-1) = g^(-1), because g^n = 1, so this factor vanishes there and
  // nowhere else.
  const ExtensionTarget z_last = ops::arith(builder, F::ONE, F::NEG_ONE, one, zeta, g_inverse);
  return RecursiveConstraintConsumer(zero, std::move(alphas), z_last, l_0, l_last);
}

lookup::LookupCheckVarsTarget lookup_check_vars(const StarkOpeningSetTarget& openings,
                                                std::optional<std::span<const Target>> lookup_challenges,
                                                size_t num_lookup_columns) {
  // Openings are tested before challenges, so when both are absent the stop names the openings.
  if (!openings.auxiliary_values.has_value() || !openings.auxiliary_next_values.has_value()) {
    platform::fatal(kMissingLookupOpenings);
  }
  if (!lookup_challenges.has_value()) platform::fatal(kMissingLookupChallenges);
  const std::vector<ExtensionTarget>& local = *openings.auxiliary_values;
  const std::vector<ExtensionTarget>& next = *openings.auxiliary_next_values;
  // Both lengths must be checked before the iterators below move forward by n, since stepping past
  // the end of a vector is undefined.
  platform::check_range(0, num_lookup_columns, local.size());
  platform::check_range(0, num_lookup_columns, next.size());
  const auto n = static_cast<std::ptrdiff_t>(num_lookup_columns);
  return lookup::LookupCheckVarsTarget{{local.begin(), local.begin() + n},
                                       {next.begin(), next.begin() + n},
                                       {lookup_challenges->begin(), lookup_challenges->end()}};
}

}  // namespace stark::vanishing_poly
