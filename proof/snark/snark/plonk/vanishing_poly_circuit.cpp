// The in-circuit vanishing polynomial.
#include "proof/snark/snark/plonk/vanishing_poly_circuit.h"

#include <algorithm>
#include <string>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/plonk_common.h"
#include "proof/snark/snark/util/partial_products.h"
#include "proof/snark/snark/util/partial_products_circuit.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/snark/util/reducing_circuit.h"

namespace snark::plonk {

namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using gadgets::arithmetic_extension;
using iop::ExtensionTarget;
using iop::Target;

ExtensionTarget one_ext(CircuitBuilder& builder) { return builder.constant_extension(FE::ONE); }
ExtensionTarget zero_ext(CircuitBuilder& builder) { return builder.constant_extension(FE::ZERO); }

// arithmetic_extension builds c_0·a·b + c_1·c, so a zero second coefficient drops the addend.
ExtensionTarget mul(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b) {
  return arithmetic_extension(builder, F::ONE, F::ZERO, a, b, zero_ext(builder));
}

// Multiplies a by one and adds b with coefficient −1, so a difference costs a single arithmetic
// operation.
ExtensionTarget sub(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b) {
  return arithmetic_extension(builder, F::ONE, F::NEG_ONE, one_ext(builder), a, b);
}

// Has to give the same parameters as the native evaluation; otherwise the filtered constraints of
// the two forms differ.
gates::FilterParams filter_of(const CommonCircuitData& common, size_t gate_index) {
  const uint64_t s = platform::at_checked(common.selectors_info.selector_indices, gate_index);
  return gates::FilterParams{gate_index, s, platform::at_checked(common.selectors_info.groups, s),
                             common.selectors_info.num_selectors(), common.num_lookup_selectors};
}

std::vector<ExtensionTarget> gate_constraint_terms(CircuitBuilder& builder, const CommonCircuitData& common,
                                                   const EvaluationTargets& vars) {
  ContextScope scope(builder, "evaluate gate constraints");
  // Each gate adds its filtered constraints into this shared list in place, so the list must start
  // at zero and have num_gate_constraints entries. The order of the gates does not change the
  // sums' values, but it does decide the order in which operations are built.
  std::vector<ExtensionTarget> sums(common.num_gate_constraints, zero_ext(builder));
  for (size_t k = 0; k < common.gates.size(); ++k) {
    const gates::GateRef& gate = common.gates[k];
    // Lives for one iteration, so each gate's operations are labelled separately inside the outer
    // scope.
    ContextScope gate_scope(builder, "evaluate " + gate->id() + " constraints");
    gate->eval_filtered_circuit(builder, vars, filter_of(common, k), sums);
  }
  return sums;
}

// (x^n − 1) / (n·(x − 1)).
ExtensionTarget l_0_circuit(CircuitBuilder& builder, const CommonCircuitData& common, ExtensionTarget x,
                            ExtensionTarget x_pow_deg) {
  const ExtensionTarget one = one_ext(builder);
  // Uses the caller's x_pow_deg as x^n; nothing here ties it to x, so the caller must have derived
  // it from the same target.
  const ExtensionTarget z_h = arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, x_pow_deg, one);
  const F n = F::from_canonical_u64(common.degree());
  // Built as n·x·1 + n·(−1) = n·(x − 1) in one operation. Unlike the native form there is no
  // branch for x = 1, where this denominator is zero, so x must be a different point.
  const ExtensionTarget denominator =
      arithmetic_extension(builder, n, n, x, one, builder.constant_extension(FE::from_base(F::NEG_ONE)));
  return gadgets::div_add_extension(builder, z_h, denominator, zero_ext(builder));
}

// The lookup quantities of one challenge index, each slot's combination built once.
class LookupTerms {
 public:
  LookupTerms(CircuitBuilder& builder, const CommonCircuitData& common, const EvaluationTargets& vars,
              std::span<const ExtensionTarget> selectors, std::span<const Target> deltas)
      : builder_(builder), common_(common), vars_(vars), selectors_(selectors), deltas_(deltas) {
    const uint64_t routed = common.config.num_routed_wires;
    num_lookup_polys_ = common.num_lookup_polys;
    // The slot division below divides by the count minus one, and append reads entry 1 of the
    // lists, so counts of 0 and 1 are stopped before either happens.
    if (num_lookup_polys_ < 2) {
      platform::fatal("attempt to divide by zero: lookups need at least 2 lookup polynomials, the circuit has " +
                      std::to_string(num_lookup_polys_));
    }
    table_slots_ = routed / kTableSlotWires;
    lookup_slots_ = routed / kLookupSlotWires;
    // Rounds up table slots over sum polynomials: 26 slots and 7 lookup polynomials give (26 + 7 −
    // 2) / 6 = 5. This must match the native table_per_sum, or the transitions would group
    // different slots.
    table_degree_ = (table_slots_ + num_lookup_polys_ - 2) / (num_lookup_polys_ - 1);
    lookup_degree_ = common.quotient_degree_factor - 1;
    const std::vector<ExtensionTarget> d = util::convert_all_to_ext(builder, deltas);
    // d_ is later indexed with these same constants, so the list has to follow their numeric
    // order.
    d_ = {d[kLookupA], d[kLookupB], d[kLookupAlpha], d[kLookupDelta]};
  }

  // In order: sel_3·z_last, sel_2·z_1, sel_2·z_0, per table sel_(4+t)·(z_0 − its value), the
  // running evaluation, then per sum polynomial its table and looking transitions.
  void append(std::span<const ExtensionTarget> zs, std::span<const ExtensionTarget> next_zs,
              std::vector<ExtensionTarget>& out) {
    // Entry 0 is the running evaluation and entries 1 to last are the sum polynomials, so last is
    // also the number of sum polynomials.
    const size_t last = num_lookup_polys_ - 1;
    out.push_back(mul(builder_, selector(3), zs[last]));
    out.push_back(mul(builder_, selector(2), zs[1]));
    out.push_back(mul(builder_, selector(2), zs[0]));
    // Goes through the tables themselves, and selector() checks its index, so a table without a
    // selector of its own stops instead of reading past the list.
    for (size_t t = 0; t < common_.luts.size(); ++t) {
      const ExtensionTarget value = builder_.convert_to_ext(table_value(t));
      out.push_back(mul(builder_, selector(kFixedLookupSelectors + t), sub(builder_, zs[0], value)));
    }
    // Starts from the next row and folds this row's slots in ascending order, as running·delta +
    // input + b·output. The result must equal this row's evaluation wherever selector 0 is set.
    ExtensionTarget running = next_zs[0];
    for (size_t s = 0; s < table_slots_; ++s) {
      running = arithmetic_extension(builder_, F::ONE, F::ONE, running, d_[kLookupDelta], combination(kTableSlotWires * s, kLookupB));
    }
    out.push_back(mul(builder_, selector(0), sub(builder_, zs[0], running)));

    for (size_t k = 1; k < num_lookup_polys_; ++k) {
      // The first sum polynomial continues from the last one of the next row, and the others from
      // their predecessor in the same row, which makes a single running sum across all rows.
      const ExtensionTarget previous = k == 1 ? next_zs[last] : zs[k - 1];
      const ExtensionTarget step = sub(builder_, zs[k], previous);
      const RangeSums table = table_range(k);
      const RangeSums looking = looking_range(k);
      // product·step − weighted_sum vanishes when the step equals the sum of weight / (alpha −
      // combination) over the range.
      const ExtensionTarget table_term =
          arithmetic_extension(builder_, F::ONE, F::NEG_ONE, table.product, step, table.weighted_sum);
      // Added rather than subtracted: the looking side lowers the running sum by 1 / (alpha −
      // combination) per slot, so it can cancel the table side.
      const ExtensionTarget looking_term =
          arithmetic_extension(builder_, F::ONE, F::ONE, looking.product, step, looking.weighted_sum);
      out.push_back(mul(builder_, selector(0), table_term));
      out.push_back(mul(builder_, selector(1), looking_term));
    }
  }

 private:
  struct RangeSums {
    ExtensionTarget product;
    ExtensionTarget weighted_sum;
  };

  ExtensionTarget selector(size_t i) const { return platform::at_checked(selectors_, i); }

  // challenge·wire(input + 1) + wire(input): the combination of a slot whose input wire is `input`.
  ExtensionTarget combination(size_t input, size_t challenge) {
    return arithmetic_extension(builder_, F::ONE, F::ONE, d_[challenge], vars_.local_wire(input + 1),
                                vars_.local_wire(input));
  }

  // α − combination, asking for the constants 0, 1, 0 first.
  ExtensionTarget difference(ExtensionTarget combination) {
    (void)builder_.constant(F::ZERO);
    // The two calls sit inside braces, so they run left to right, an order that ordinary function
    // arguments would not guarantee. The result is the extension element 1, used below as the
    // factor of alpha.
    const ExtensionTarget one{{builder_.constant(F::ONE), builder_.constant(F::ZERO)}};
    return arithmetic_extension(builder_, F::ONE, F::NEG_ONE, one, d_[kLookupAlpha], combination);
  }

  // The final running evaluation of table t at delta, in the base field.
  Target table_value(size_t t) {
    const gates::LookupTable& table = common_.luts[t];
    // The range 0 to 1 does not fit a length of 0, so this stops for an empty table. Otherwise the
    // padding loop would add nothing, since 0 is a multiple of any row width, and the value would
    // come out as the constant 0.
    if (table->empty()) platform::check_range(0, 1, 0);
    const Target b = deltas_[kLookupB];
    const Target delta = deltas_[kLookupDelta];
    // One combination per entry, then copies of the first until whole rows are filled: 5 entries
    // with 4 slots per row become 8 values. The padding has to match get_lut_poly, because these
    // values decide the expected end value.
    std::vector<Target> values;
    for (const auto& [input, output] : *table) {
      // Entries are circuit constants while b is a target, so the table is fixed in the circuit
      // and the result depends on the challenges alone.
      values.push_back(gadgets::arithmetic(builder_, F::ONE, F::ONE, builder_.constant(F::from_canonical_u64(output)), b,
                                           builder_.constant(F::from_canonical_u64(input))));
    }
    while (values.size() % table_slots_ != 0) values.push_back(values.front());
    Target current = builder_.constant(F::ZERO);
    // Horner's rule in table order: values e_0, e_1 give (0·delta + e_0)·delta + e_1. This is the
    // native polynomial's value, which reaches the same order by reversing its coefficients.
    for (const Target v : values) current = gadgets::arithmetic(builder_, F::ONE, F::ONE, current, delta, v);
    return current;
  }

  // Π factors and Σ weight_s·Π_{s' ≠ s} factors, by prefix and suffix products.
  RangeSums range_sums(const std::vector<ExtensionTarget>& factors, const std::vector<ExtensionTarget>& weights) {
    // prefix[s] is the product of the factors before s, and the list has one more entry than
    // factors, so its last entry is the full product. An empty range leaves product 1 and sum 0.
    std::vector<ExtensionTarget> prefix{one_ext(builder_)};
    for (const ExtensionTarget& f : factors) prefix.push_back(mul(builder_, prefix.back(), f));
    ExtensionTarget suffix = one_ext(builder_);
    ExtensionTarget sum = zero_ext(builder_);
    // Walks backwards so that suffix holds the product of the factors after s. For two factors it
    // adds weight_1·f_0 and then weight_0·f_1, without any division in the circuit.
    for (size_t s = factors.size(); s-- > 0;) {
      const ExtensionTarget others = mul(builder_, prefix[s], suffix);
      sum = arithmetic_extension(builder_, F::ONE, F::ONE, weights[s], others, sum);
      suffix = mul(builder_, suffix, factors[s]);
    }
    return RangeSums{prefix.back(), sum};
  }

  // k counts from 1 here, since entry 0 is no sum polynomial; a k of 0 would wrap in k − 1.
  // Clamping both ends lets the last ranges be short or empty: with 26 slots and 5 per range, k =
  // 6 covers slot 25 alone.
  RangeSums table_range(size_t k) {
    const size_t begin = std::min((k - 1) * table_degree_, table_slots_);
    const size_t end = std::min(k * table_degree_, table_slots_);
    std::vector<ExtensionTarget> factors, weights;
    for (size_t s = begin; s < end; ++s) {
      factors.push_back(difference(combination(kTableSlotWires * s, kLookupA)));
      // The third wire of a table slot is its weight, pushed in step with the factors because
      // range_sums pairs the two lists by index.
      weights.push_back(vars_.local_wire(kTableSlotWires * s + 2));
    }
    return range_sums(factors, weights);
  }

  RangeSums looking_range(size_t k) {
    const size_t begin = std::min((k - 1) * lookup_degree_, lookup_slots_);
    const size_t end = std::min(k * lookup_degree_, lookup_slots_);
    std::vector<ExtensionTarget> factors, weights;
    for (size_t s = begin; s < end; ++s) {
      factors.push_back(difference(combination(kLookupSlotWires * s, kLookupA)));
      // Each looking slot counts once, so its weight is one.
      weights.push_back(one_ext(builder_));
    }
    return range_sums(factors, weights);
  }

  // The builder, common data and wire targets are held by reference and the lists as spans, so a
  // LookupTerms must not outlive its constructor arguments.
  CircuitBuilder& builder_;
  const CommonCircuitData& common_;
  const EvaluationTargets& vars_;
  std::span<const ExtensionTarget> selectors_;
  std::span<const Target> deltas_;
  std::array<ExtensionTarget, kLookupChallengesPerIndex> d_;
  size_t num_lookup_polys_ = 0;
  size_t table_slots_ = 0;
  size_t lookup_slots_ = 0;
  size_t table_degree_ = 0;
  size_t lookup_degree_ = 0;
};

}  // namespace

// Builds the same values as the native eval_vanishing_poly, term for term and in the same order,
// and returns one target per alpha. Terms are gathered by kind across all challenge indices and
// joined at the end.
std::vector<ExtensionTarget> eval_vanishing_poly_circuit(
    CircuitBuilder& builder, const CommonCircuitData& common, ExtensionTarget x, ExtensionTarget x_pow_deg,
    const EvaluationTargets& vars, std::span<const ExtensionTarget> local_zs, std::span<const ExtensionTarget> next_zs,
    std::span<const ExtensionTarget> local_lookup_zs, std::span<const ExtensionTarget> next_lookup_zs,
    std::span<const ExtensionTarget> partial_products, std::span<const ExtensionTarget> s_sigmas,
    std::span<const Target> betas, std::span<const Target> gammas, std::span<const Target> alphas,
    std::span<const Target> deltas) {
  const uint64_t nc = common.config.num_challenges;
  const uint64_t routed = common.config.num_routed_wires;
  const uint64_t num_pp = common.num_partial_products;
  const uint64_t lambda = common.num_lookup_polys;
  const bool has_lookups = lambda != 0;

  const std::vector<ExtensionTarget> gate_terms = gate_constraint_terms(builder, common, vars);
  const size_t num_selectors = common.selectors_info.num_selectors();
  std::span<const ExtensionTarget> lookup_selectors;
  if (has_lookups) {
    // Checked because taking a subspan beyond the constants is not caught by the span itself.
    platform::check_range(num_selectors, num_selectors + common.num_lookup_selectors, vars.local_constants.size());
    lookup_selectors = vars.local_constants.subspan(num_selectors, common.num_lookup_selectors);
  }
  const ExtensionTarget l_0 = l_0_circuit(builder, common, x, x_pow_deg);
  // k_j·x does not depend on the challenge index, so it is built once per routed wire and reused
  // by each index below.
  std::vector<ExtensionTarget> s_ids;
  s_ids.reserve(routed);
  for (uint64_t j = 0; j < routed; ++j) {
    const ExtensionTarget k_j = builder.constant_extension(FE::from_base(platform::at_checked(common.k_is, j)));
    s_ids.push_back(arithmetic_extension(builder, F::ONE, F::ZERO, k_j, x, zero_ext(builder)));
  }

  std::vector<ExtensionTarget> z_terms, pp_terms, lookup_terms;
  std::vector<ExtensionTarget> numerators, denominators;
  for (uint64_t i = 0; i < nc; ++i) {
    const ExtensionTarget z_x = platform::at_checked(local_zs, i);
    const ExtensionTarget z_gx = platform::at_checked(next_zs, i);
    // Written as l_0·z_x − l_0, which equals l_0·(z_x − 1) but needs one operation instead of two.
    z_terms.push_back(arithmetic_extension(builder, F::ONE, F::NEG_ONE, l_0, z_x, l_0));
    if (has_lookups) {
      // Each index owns lambda consecutive entries: with lambda = 7, index 1 uses entries 7 to 13.
      // Lists that are too short stop here, before the subspans are taken.
      platform::check_range(lambda * i, lambda * (i + 1), local_lookup_zs.size());
      platform::check_range(lambda * i, lambda * (i + 1), next_lookup_zs.size());
      platform::check_range(kLookupChallengesPerIndex * i, kLookupChallengesPerIndex * (i + 1), deltas.size());
      LookupTerms lookups(builder, common, vars, lookup_selectors,
                          deltas.subspan(kLookupChallengesPerIndex * i, kLookupChallengesPerIndex));
      lookups.append(local_lookup_zs.subspan(lambda * i, lambda), next_lookup_zs.subspan(lambda * i, lambda),
                     lookup_terms);
    }
    const ExtensionTarget beta = builder.convert_to_ext(platform::at_checked(betas, i));
    const ExtensionTarget gamma = builder.convert_to_ext(platform::at_checked(gammas, i));
    numerators.clear();
    denominators.clear();
    for (uint64_t j = 0; j < routed; ++j) {
      // wire + gamma occurs in both the numerator and the denominator, so it is built once and
      // shared by the two operations that follow.
      const ExtensionTarget wire_gamma =
          arithmetic_extension(builder, F::ONE, F::ONE, one_ext(builder), vars.local_wire(j), gamma);
      numerators.push_back(arithmetic_extension(builder, F::ONE, F::ONE, beta, s_ids[j], wire_gamma));
      denominators.push_back(
          arithmetic_extension(builder, F::ONE, F::ONE, beta, platform::at_checked(s_sigmas, j), wire_gamma));
    }
    platform::check_range(num_pp * i, num_pp * (i + 1), partial_products.size());
    // The chunk size is the quotient degree factor, as in the native check, so each index yields
    // the same list of checks there and here.
    const std::vector<ExtensionTarget> checks = util::partial_products::check_partial_products_circuit(
        builder, numerators, denominators, partial_products.subspan(num_pp * i, num_pp), z_x, z_gx,
        common.quotient_degree_factor);
    pp_terms.insert(pp_terms.end(), checks.begin(), checks.end());
  }

  // The position in this list decides which power of alpha a term receives. It must stay in the
  // order start, partial products, lookups, gates that the native combine uses.
  std::vector<ExtensionTarget> terms = std::move(z_terms);
  terms.insert(terms.end(), pp_terms.begin(), pp_terms.end());
  terms.insert(terms.end(), lookup_terms.begin(), lookup_terms.end());
  terms.insert(terms.end(), gate_terms.begin(), gate_terms.end());

  std::vector<ExtensionTarget> out;
  out.reserve(alphas.size());
  for (const Target alpha : alphas) {
    // Each alpha gets a reducer of its own over the same full list, so no state carries over from
    // one combination to the next.
    util::ReducingFactorTarget reducer(builder.convert_to_ext(alpha));
    out.push_back(reducer.reduce(terms, builder));
  }
  return out;
}

}  // namespace snark::plonk
