/*
 * Evaluates the combined vanishing polynomial natively, once at a single extension-field point and
 * once over a batch of base-field coset points. Both entry points derive the counts from the
 * common data, evaluate the gate constraints first, then collect the start, partial-product and
 * lookup terms of each challenge index through one shared template, so the two forms cannot drift
 * apart in term order. A final Horner fold turns the ordered terms into one value per alpha. The
 * table end values that the lookup terms compare against come from a polynomial built from each
 * table; the point form computes them itself, while the batch form receives them ready-made.
 */
#include "proof/snark/snark/plonk/vanishing_poly.h"

#include <algorithm>

#include "proof/platform/fatal.h"
#include "proof/snark/field/batch_util.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/plonk/plonk_common.h"
#include "proof/snark/snark/util/partial_products.h"
#include "proof/snark/snark/util/strided_view.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The counts every term of a call needs, derived once from the common data.
struct Shape {
  size_t num_challenges;
  size_t routed;              // R
  size_t degree_factor;       // q, the chunk size of the partial products
  size_t num_partial_products;
  size_t num_lookup_polys;    // Λ
  size_t num_selectors;       // σ
  size_t num_lookup_selectors;  // λ
  size_t table_slots = 0;     // t
  size_t lookup_slots = 0;    // u
  size_t sum_polys = 0;       // m = Λ − 1
  size_t table_per_sum = 0;   // dT
  size_t lookups_per_sum = 0; // dU

  explicit Shape(const CommonCircuitData& common)
      : num_challenges(common.config.num_challenges),
        routed(common.config.num_routed_wires),
        degree_factor(common.quotient_degree_factor),
        num_partial_products(common.num_partial_products),
        num_lookup_polys(common.num_lookup_polys),
        num_selectors(common.selectors_info.num_selectors()),
        num_lookup_selectors(common.num_lookup_selectors) {
    // Without lookup polynomials the lookup counts stay at zero, and the subtraction below, which
    // would wrap around for a count of zero, is skipped.
    if (!has_lookups()) return;
    table_slots = routed / kTableSlotWires;
    lookup_slots = routed / kLookupSlotWires;
    sum_polys = num_lookup_polys - 1;
    // Rounded up so that the sum polynomials together cover every table slot: 26 slots over 6 sum
    // polynomials give (26 + 5) / 6 = 5 per polynomial, and the sixth takes the one slot left. A
    // single lookup polynomial makes sum_polys zero, hence the checked division.
    table_per_sum = platform::checked_div(table_slots + sum_polys - 1, sum_polys);
    // A looking transition multiplies this many factors by the step and by a selector, q + 1
    // polynomials in all, each of degree below n. Dividing by Z_H then leaves a quotient within
    // q·n coefficients.
    lookups_per_sum = degree_factor - 1;
  }
  bool has_lookups() const { return num_lookup_polys != 0; }
};

// The N accumulators of the final combination: fed the terms from the last to the first,
// acc_j = acc_j·alpha_j + term.
template <class T>
class TermFold {
 public:
  explicit TermFold(std::span<const F> alphas) : alphas_(alphas), acc_(alphas.size(), T::ZERO) {}

  void fold(const T& term) {
    // Feeding t_2, t_1, t_0 gives ((0·alpha + t_2)·alpha + t_1)·alpha + t_0, so term k ends up
    // with alpha^k. Alphas stay in the base field even when T is the extension.
    for (size_t j = 0; j < acc_.size(); ++j) acc_[j] = acc_[j] * alphas_[j] + term;
  }
  template <class Terms>
  void fold_reversed(const Terms& terms, size_t len) {
    // The decrement inside the condition lets the unsigned index reach 0 and stop there; an empty
    // list folds nothing and leaves the accumulators as they are.
    for (size_t k = len; k-- > 0;) fold(terms[k]);
  }
  // Callable on an rvalue alone, because it moves the accumulators out and leaves the fold spent.
  std::vector<T> take() && { return std::move(acc_); }

 private:
  std::span<const F> alphas_;
  std::vector<T> acc_;
};

// Products and sums over one slot range of a lookup sum polynomial: the product of the
// factors (alpha − c_s), and Σ_s weight_s·Π_{s' ≠ s} (alpha − c_s').
template <class T>
struct RangeProducts {
  T product = T::ONE;
  T weighted_sum = T::ZERO;
};

// Needs no inversion, so a factor that happens to be zero does no harm. Factors 2, 3, 5 with unit
// weights give prefixes 1, 2, 6, 30; the backward walk adds 6·1, 2·5 and 1·15, so the sum is 31
// and the product 30. An empty range gives product 1 and sum 0.
template <class T, class Weight>
RangeProducts<T> range_products(std::span<const T> factors, const Weight& weight) {
  // prefix[s] = Π_{s' < s}; the suffix is walked backwards.
  std::vector<T> prefix(factors.size() + 1, T::ONE);
  for (size_t s = 0; s < factors.size(); ++s) prefix[s + 1] = prefix[s] * factors[s];
  RangeProducts<T> out;
  out.product = prefix.back();
  T suffix = T::ONE;
  for (size_t s = factors.size(); s-- > 0;) {
    out.weighted_sum = out.weighted_sum + weight(s) * prefix[s] * suffix;
    suffix = suffix * factors[s];
  }
  return out;
}

template <class T>
T from_base(F x) {
  if constexpr (std::same_as<T, FE>) {
    return FE::from_base(x);
  } else {
    return x;
  }
}

// The lookup terms of one challenge index, appended in their fixed order (see the header of
// the vanishing polynomial): the boundary terms, the table values, the running evaluation,
// then per sum polynomial its table-side and looking-side transitions.
template <class T, class Wires>
void append_lookup_terms(const Shape& shape, const Wires& wires, std::span<const T> selectors,
                         std::span<const T> lookup_zs, std::span<const T> next_lookup_zs, std::span<const F> deltas,
                         std::span<const F> lut_values, std::vector<T>& out) {
  const F a = deltas[kLookupA], b = deltas[kLookupB], alpha = deltas[kLookupAlpha], delta = deltas[kLookupDelta];
  const size_t m = shape.sum_polys;
  // These three terms force the last sum polynomial to zero where selector 3 is set, and the first
  // sum polynomial and the running evaluation to zero where selector 2 is set. Entry 0 of
  // lookup_zs is the running evaluation; entries 1 to m are the sum polynomials.
  out.push_back(selectors[3] * lookup_zs[m]);
  out.push_back(selectors[2] * lookup_zs[1]);
  out.push_back(selectors[2] * lookup_zs[0]);
  // Each table has its own selector behind the fixed ones, and where it is set the running
  // evaluation must equal that table's end value. Writing the bound as an addition avoids an
  // unsigned wrap when there are fewer selectors than the fixed ones.
  for (size_t r = 0; r + kFixedLookupSelectors < shape.num_lookup_selectors; ++r) {
    out.push_back(selectors[kFixedLookupSelectors + r] * (lookup_zs[0] - from_base<T>(lut_values[r])));
  }
  // The evaluation accumulates from the next row into this one, so it grows towards lower row
  // indices. Within a row the slots are folded in ascending order, which has to agree with the
  // coefficient order of get_lut_poly.
  T running = next_lookup_zs[0];
  for (size_t s = 0; s < shape.table_slots; ++s) {
    running = running * delta + (wires[kTableSlotWires * s] + wires[kTableSlotWires * s + 1] * b);
  }
  out.push_back(selectors[0] * (lookup_zs[0] - running));

  std::vector<T> factors;
  for (size_t k = 0; k < m; ++k) {
    // The sums chain through the polynomials of one row and then across rows: the first continues
    // from the next row's last. With m = 2 the steps are z_1 − z_2(next) and z_2 − z_1, which add
    // up to z_2 − z_2(next).
    const T prev = k == 0 ? next_lookup_zs[m] : lookup_zs[k];
    const T step = lookup_zs[k + 1] - prev;

    // Both ends are clamped, so trailing sum polynomials may cover a short range or none. With an
    // empty range the products are 1 and 0, and the transition reduces to the step itself having
    // to vanish.
    const size_t t_begin = std::min(k * shape.table_per_sum, shape.table_slots);
    const size_t t_end = std::min((k + 1) * shape.table_per_sum, shape.table_slots);
    factors.clear();
    for (size_t s = t_begin; s < t_end; ++s) {
      factors.push_back(from_base<T>(alpha) - (wires[kTableSlotWires * s] + wires[kTableSlotWires * s + 1] * a));
    }
    // The weight index is relative to the range, so t_begin is added back to find the slot; the
    // slot's third wire is its weight.
    const RangeProducts<T> table =
        range_products<T>(factors, [&](size_t i) { return T(wires[kTableSlotWires * (t_begin + i) + 2]); });

    const size_t u_begin = std::min(k * shape.lookups_per_sum, shape.lookup_slots);
    const size_t u_end = std::min((k + 1) * shape.lookups_per_sum, shape.lookup_slots);
    factors.clear();
    for (size_t s = u_begin; s < u_end; ++s) {
      factors.push_back(from_base<T>(alpha) - (wires[kLookupSlotWires * s] + wires[kLookupSlotWires * s + 1] * a));
    }
    const RangeProducts<T> looking = range_products<T>(factors, [](size_t) { return T::ONE; });

    // Clearing denominators in step = Σ weight_s / (alpha − c_s) gives this identity on the table
    // side.
    out.push_back(selectors[0] * (table.product * step - table.weighted_sum));
    // The sign is opposite to the table side: here step = −Σ 1 / (alpha − c_s), so lookups cancel
    // against the table's weights over the whole running sum.
    out.push_back(selectors[1] * (looking.product * step + looking.weighted_sum));
  }
}

// The working lists of the per-point terms, reused between points.
template <class T>
struct PointTerms {
  std::vector<T> start;
  std::vector<T> partial_products;
  std::vector<T> lookups;
  std::vector<T> numerators;
  std::vector<T> denominators;

  // Numerators and denominators are left out because collect_point_terms empties them for each
  // challenge index. Clearing keeps the capacity, which spares reallocation between points.
  void clear() {
    start.clear();
    partial_products.clear();
    lookups.clear();
  }
};

// Everything one point contributes before the gate constraints.
template <class T>
struct PointValues {
  T x;
  T l_0;
  // Borrowed views: the lists behind them must outlive the point's evaluation.
  std::span<const T> local_zs, next_zs, local_lookup_zs, next_lookup_zs, partial_products, s_sigmas;
};

// Appends to the three term lists without clearing them, so the caller clears between points. Each
// list gathers the terms of index 0, then those of index 1 and so on, and every alpha later folds
// the terms of all indices.
template <class T, class Wires>
void collect_point_terms(const CommonCircuitData& common, const Shape& shape, const PointValues<T>& p,
                         const Wires& wires, std::span<const T> lookup_selectors, std::span<const F> betas,
                         std::span<const F> gammas, std::span<const F> deltas,
                         const std::vector<std::vector<F>>& lut_values, PointTerms<T>& terms) {
  const size_t lambda = shape.num_lookup_polys;
  const size_t pp = shape.num_partial_products;
  for (size_t i = 0; i < shape.num_challenges; ++i) {
    const T z_x = p.local_zs[i];
    // Forces Z to 1 on the first row, since L_0 is 1 there and 0 on the rest of H.
    terms.start.push_back(p.l_0 * (z_x - T::ONE));
    if (shape.has_lookups()) {
      append_lookup_terms<T>(shape, wires, lookup_selectors, p.local_lookup_zs.subspan(lambda * i, lambda),
                             p.next_lookup_zs.subspan(lambda * i, lambda),
                             deltas.subspan(kLookupChallengesPerIndex * i, kLookupChallengesPerIndex),
                             platform::at_checked(lut_values, i), terms.lookups);
    }
    terms.numerators.clear();
    terms.denominators.clear();
    for (size_t j = 0; j < shape.routed; ++j) {
      const T wire = wires[j];
      const F k_j = common.k_is[j];
      // The numerator uses the identity position k_j·x and the denominator the permuted one from
      // s_sigmas. beta·k_j is multiplied in the base field before it meets x, which is cheaper
      // when T is the extension.
      terms.numerators.push_back(wire + p.x * (betas[i] * k_j) + gammas[i]);
      terms.denominators.push_back(wire + p.s_sigmas[j] * betas[i] + gammas[i]);
    }
    const std::vector<T> checks = util::partial_products::check_partial_products<T>(
        terms.numerators, terms.denominators, p.partial_products.subspan(pp * i, pp), z_x, p.next_zs[i],
        shape.degree_factor);
    terms.partial_products.insert(terms.partial_products.end(), checks.begin(), checks.end());
  }
}

// The combination of the point's terms in their order (start, partial products, lookups,
// gate constraints), from the last to the first.
template <class T, class Gates>
std::vector<T> combine(std::span<const F> alphas, const PointTerms<T>& terms, const Gates& gate_terms, size_t num_gate_terms) {
  // Fed in reverse so that the first start term takes alpha^0. With two challenge indices the
  // start terms take powers 0 and 1, and the partial-product checks begin at power 2. The circuit
  // form concatenates in the same order; changing one side alone makes the values disagree.
  TermFold<T> fold(alphas);
  fold.fold_reversed(gate_terms, num_gate_terms);
  fold.fold_reversed(terms.lookups, terms.lookups.size());
  fold.fold_reversed(terms.partial_products, terms.partial_products.size());
  fold.fold_reversed(terms.start, terms.start.size());
  return std::move(fold).take();
}

gates::FilterParams filter_of(const CommonCircuitData& common, size_t gate_index) {
  const uint64_t s = platform::at_checked(common.selectors_info.selector_indices, gate_index);
  return gates::FilterParams{gate_index, s, platform::at_checked(common.selectors_info.groups, s),
                             common.selectors_info.num_selectors(), common.num_lookup_selectors};
}

// Constraint c of each gate is added into the same slot c, so gates share the slots instead of
// lining up one after another. A gate with fewer constraints leaves the later slots untouched, and
// one with more than num_gate_constraints stops at the range check.
std::vector<FE> gate_constraints(const CommonCircuitData& common, const EvaluationVars& vars) {
  std::vector<FE> sums(common.num_gate_constraints, FE::ZERO);
  for (size_t r = 0; r < common.gates.size(); ++r) {
    const std::vector<FE> values = common.gates[r]->eval_filtered(vars, filter_of(common, r));
    platform::check_range(0, values.size(), sums.size());
    for (size_t c = 0; c < values.size(); ++c) sums[c] += values[c];
  }
  return sums;
}

std::vector<F> gate_constraints_batch(const CommonCircuitData& common, const EvaluationVarsBaseBatch& vars) {
  // Laid out by constraint first and point second: constraint c of point k sits at c·len + k, the
  // layout the strided view in the batch form reads back.
  std::vector<F> sums(common.num_gate_constraints * vars.len(), F::ZERO);
  for (size_t r = 0; r < common.gates.size(); ++r) {
    const std::vector<F> values = common.gates[r]->eval_filtered_base_batch(vars, filter_of(common, r));
    platform::check_range(0, values.size(), sums.size());
    snark_field::batch_util::batch_add_inplace(std::span<F>(sums).first(values.size()), std::span<const F>(values));
  }
  return sums;
}

// Computes (x^n − 1) / (n·(x − 1)) with n = 2^degree_bits. For n = 4 and x = 2 that is 15 / 4, the
// same as (1 + 2 + 4 + 8) / 4. At x = 1 the quotient would be 0 / 0, so the value 1 is returned
// directly.
FE l_0_at(FE x, uint64_t degree_bits) {
  if (x == FE::ONE) return FE::ONE;
  const FE z_h = snark_field::types::exp_power_of_2(x, degree_bits) - FE::ONE;
  const FE n_times = (x - FE::ONE) * F::from_canonical_u64(uint64_t{1} << degree_bits);
  return z_h / n_times;
}

void check_batch_length(size_t len, size_t expected) { platform::assert_equal(len, expected); }

}  // namespace

std::vector<FE> eval_vanishing_poly(const CommonCircuitData& common, FE x, const EvaluationVars& vars,
                                    std::span<const FE> local_zs, std::span<const FE> next_zs,
                                    std::span<const FE> local_lookup_zs, std::span<const FE> next_lookup_zs,
                                    std::span<const FE> partial_products, std::span<const FE> s_sigmas,
                                    std::span<const F> betas, std::span<const F> gammas, std::span<const F> alphas,
                                    std::span<const F> deltas) {
  const Shape shape(common);
  const std::vector<FE> gate_terms = gate_constraints(common, vars);
  std::vector<FE> lookup_selectors;
  std::vector<std::vector<F>> lut_values;
  if (shape.has_lookups()) {
    // The lookup selectors follow the gate selectors in the constants. The range is checked first
    // because subspan itself does not check its bounds.
    platform::check_range(shape.num_selectors, shape.num_selectors + shape.num_lookup_selectors,
                          vars.local_constants.size());
    const auto selectors = vars.local_constants.subspan(shape.num_selectors, shape.num_lookup_selectors);
    lookup_selectors.assign(selectors.begin(), selectors.end());
    lut_values = lut_end_values(common, deltas);
  }
  const PointValues<FE> point{x, l_0_at(x, common.degree_bits()), local_zs, next_zs, local_lookup_zs,
                              next_lookup_zs, partial_products, s_sigmas};
  PointTerms<FE> terms;
  collect_point_terms<FE>(common, shape, point, vars.local_wires, lookup_selectors, betas, gammas, deltas, lut_values,
                          terms);
  return combine<FE>(alphas, terms, gate_terms, gate_terms.size());
}

std::vector<std::vector<F>> eval_vanishing_poly_base_batch(
    const CommonCircuitData& common, std::span<const size_t> indices, std::span<const F> xs,
    const EvaluationVarsBaseBatch& vars_batch, BatchRows local_zs_batch, BatchRows next_zs_batch,
    BatchRows local_lookup_zs_batch, BatchRows next_lookup_zs_batch, BatchRows partial_products_batch,
    BatchRows s_sigmas_batch, std::span<const F> betas, std::span<const F> gammas, std::span<const F> deltas,
    std::span<const F> alphas, const snark_field::ZeroPolyOnCoset& z_h_on_coset,
    const std::vector<std::vector<F>>& lut_evals) {
  const Shape shape(common);
  const size_t n = indices.size();
  // The loop below indexes these lists by point without bounds checks, so a mismatch has to stop
  // here.
  for (size_t len : {xs.size(), vars_batch.len(), local_zs_batch.size(), next_zs_batch.size(),
                     partial_products_batch.size(), s_sigmas_batch.size()}) {
    check_batch_length(len, n);
  }
  // Without lookups the two lookup batches must be empty, not merely ignored.
  const size_t lookup_rows = shape.has_lookups() ? n : 0;
  check_batch_length(local_lookup_zs_batch.size(), lookup_rows);
  check_batch_length(next_lookup_zs_batch.size(), lookup_rows);

  // The gates are evaluated once for the whole batch, ahead of the per-point loop, which then just
  // picks out its own values.
  const std::vector<F> gate_terms = gate_constraints_batch(common, vars_batch);
  PointTerms<F> terms;
  terms.start.reserve(shape.num_challenges);
  terms.numerators.reserve(shape.routed);
  terms.denominators.reserve(shape.routed);
  std::vector<F> lookup_selectors;
  std::vector<std::vector<F>> out;
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const EvaluationVarsBase vars = vars_batch.view(k);
    lookup_selectors.clear();
    for (size_t j = 0; j < shape.num_lookup_selectors; ++j) {
      lookup_selectors.push_back(vars.local_constants[shape.num_selectors + j]);
    }
    const std::span<const F> no_values;
    const PointValues<F> point{xs[k],
                               z_h_on_coset.eval_l_0(indices[k], xs[k]),
                               local_zs_batch[k],
                               next_zs_batch[k],
                               shape.has_lookups() ? local_lookup_zs_batch[k] : no_values,
                               shape.has_lookups() ? next_lookup_zs_batch[k] : no_values,
                               partial_products_batch[k],
                               s_sigmas_batch[k]};
    terms.clear();
    collect_point_terms<F>(common, shape, point, vars.local_wires, lookup_selectors, betas, gammas, deltas, lut_evals,
                           terms);
    // Takes every n-th value starting at k, which is one point's constraints in order: with n = 4,
    // point 1 reads positions 1, 5, 9 and so on.
    const util::PackedStridedView point_gate_terms(gate_terms, n, k);
    out.push_back(combine<F>(alphas, terms, point_gate_terms, point_gate_terms.size()));
  }
  return out;
}

snark_field::PolynomialCoeffs<F> get_lut_poly(const CommonCircuitData& common, size_t lut_index,
                                              std::span<const F> deltas, size_t degree) {
  platform::assert_that(deltas.size() >= 2, "deltas.len() >= 2");
  const F b = deltas[kLookupB];
  const size_t slots = common.config.num_routed_wires / kTableSlotWires;
  const gates::LookupTable& table = platform::at_checked(common.luts, lut_index);
  platform::assert_that(table && !table->empty(), "!lut.is_empty()");
  const size_t len = table->size();
  // The outer remainder matters when the table already fills whole rows. With 26 slots, 30 entries
  // need (26 − 4) % 26 = 22 copies, while 52 entries give 26 % 26 = 0 instead of a needless extra
  // row.
  const size_t padding = (slots - platform::checked_rem(len, slots)) % slots;
  auto combination = [&](const gates::LookupEntry& e) {
    return F::from_canonical_u16(e.first) + b * F::from_canonical_u16(e.second);
  };
  std::vector<F> coeffs;
  coeffs.reserve(std::max(degree, len + padding));
  for (const gates::LookupEntry& entry : *table) coeffs.push_back(combination(entry));
  coeffs.insert(coeffs.end(), padding, combination(table->front()));
  // Zeros go in before the reversal and so become the lowest coefficients, multiplying the value
  // by a power of delta. A degree below the padded length cuts nothing off.
  if (coeffs.size() < degree) coeffs.resize(degree, F::ZERO);
  // Two entries e_0, e_1 in a two-slot row become the coefficients e_1, e_0, whose value e_1 +
  // e_0·delta equals the running evaluation (0·delta + e_0)·delta + e_1.
  std::reverse(coeffs.begin(), coeffs.end());
  return snark_field::PolynomialCoeffs<F>(std::move(coeffs));
}

std::vector<std::vector<F>> lut_end_values(const CommonCircuitData& common, std::span<const F> deltas) {
  std::vector<std::vector<F>> out;
  if (common.num_lookup_polys == 0) return out;
  const size_t slots = common.config.num_routed_wires / kTableSlotWires;
  for (size_t i = 0; i < common.config.num_challenges; ++i) {
    const std::span<const F> set = deltas.subspan(kLookupChallengesPerIndex * i, kLookupChallengesPerIndex);
    std::vector<F> values;
    for (size_t r = kFixedLookupSelectors; r < common.num_lookup_selectors; ++r) {
      const size_t table = r - kFixedLookupSelectors;
      const size_t len = platform::at_checked(common.luts, table)->size();
      // Exactly the padded length, so get_lut_poly adds no zeros: 30 entries with 26 slots give
      // 26·(55 / 26) = 52. Extra zeros would shift the value away from what the running evaluation
      // reaches.
      const size_t degree = slots * platform::checked_div(len + slots - 1, slots);
      values.push_back(get_lut_poly(common, table, set, degree).eval(set[kLookupDelta]));
    }
    out.push_back(std::move(values));
  }
  return out;
}

}  // namespace snark::plonk
