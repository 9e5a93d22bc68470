/*
 * Checks the reduction of a list to the sum of its terms times rising powers of alpha, first on
 * plain values and polynomials, then inside a circuit. Both reducers carry a count of the terms
 * taken so far; a reduction raises it, and a shift multiplies by alpha to that count and sets it
 * back to zero, so the order of calls matters. The circuit tests compare results with directly
 * computed powers and also inspect the gate rows, copy constraints and memo entries that a
 * reduction leaves in the builder.
 */
#include "proof/snark/snark/util/reducing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/snark/gates/reducing.h"
#include "proof/snark/snark/gates/reducing_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/util/reducing_circuit.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"
#include "tests/support/fatal.h"
#include "tests/support/satisfiability.h"

namespace {

using snark::util::ReducingFactor;
using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::QuadraticExtension;
using P = PolynomialCoeffs<GoldilocksField>;

// Both coordinates are non-zero, so products with alpha mix the two halves of an extension
// element.
const QuadraticExtension kAlpha{GoldilocksField{3}, GoldilocksField{5}};

TEST(ReducingFactor, PolynomialsCombineCoefficientWiseWithThePowersOfAlpha) {
  // 1300 coefficients: more than one task of the parallel sum.
  std::vector<P> polys(3);
  for (size_t i = 0; i < polys.size(); ++i) {
    // The lengths are 1300, 1302 and 1304, with the shortest first; the order of the list matters
    // for the checks below.
    for (uint64_t k = 0; k < 1300 + 2 * i; ++k) polys[i].coeffs.push_back(GoldilocksField{k * k + 17 * i + 1});
  }
  std::vector<const P*> refs = {&polys[0], &polys[1], &polys[2]};
  ReducingFactor factor(kAlpha);
  const PolynomialCoeffs<QuadraticExtension> reduced = factor.reduce_polys_base(refs);
  EXPECT_EQ(factor.count(), 3u);
  // The first polynomial sets the length of the result, so the extra coefficients of the longer
  // ones do not appear in it.
  ASSERT_EQ(reduced.len(), 1300u);
  // A step of 97 samples 14 positions, from 0 to 1261, spread over the whole range.
  for (size_t k = 0; k < reduced.len(); k += 97) {
    QuadraticExtension expected = QuadraticExtension::ZERO;
    for (size_t i = 0; i < polys.size(); ++i) expected += snark_field::types::exp_u64(kAlpha, i) * polys[i].coeffs[k];
    EXPECT_EQ(reduced.coeffs[k], expected) << k;
    // The same column reduced as values.
    const std::vector<GoldilocksField> column = {polys[0].coeffs[k], polys[1].coeffs[k], polys[2].coeffs[k]};
    // A fresh factor is used for each column so that the count of 3 held by the outer one survives
    // until the shift below.
    EXPECT_EQ(ReducingFactor(kAlpha).reduce_base(column), expected);
  }

  // Shifting multiplies by alpha^count and starts a new count.
  const QuadraticExtension x{GoldilocksField{7}, GoldilocksField{11}};
  EXPECT_EQ(factor.shift(x), snark_field::types::exp_u64(kAlpha, 3) * x);
  EXPECT_EQ(factor.count(), 0u);
  EXPECT_EQ(factor.shift(x), x);

  // Now the polynomial of length 1304 comes first and sets the range, so its last position, 1303,
  // lies beyond the 1302 coefficients of the second.
  std::reverse(refs.begin(), refs.end());
  EXPECT_FATAL(factor.reduce_polys_base(refs), "index out of bounds: the len is 1302 but the index is 1303");
}

TEST(ReducingFactor, EmptyListsAndPolynomials) {
  ReducingFactor factor(kAlpha);
  EXPECT_TRUE(factor.reduce_polys_base({}).coeffs.empty());
  EXPECT_EQ(factor.count(), 0u);
  EXPECT_EQ(factor.reduce(std::vector<QuadraticExtension>{QuadraticExtension::ONE, QuadraticExtension::ONE}),
            QuadraticExtension::ONE + kAlpha);
  PolynomialCoeffs<QuadraticExtension> empty;
  // The reduction before this left a count of 2. Shifting a polynomial without coefficients
  // changes no data but still resets the count.
  factor.shift_poly(empty);
  EXPECT_TRUE(empty.coeffs.empty());
  EXPECT_EQ(factor.count(), 0u);
  PolynomialCoeffs<QuadraticExtension> one({QuadraticExtension::ONE});
  (void)factor.reduce_base(std::vector<GoldilocksField>(2));
  // The discarded reduction matters only for its count: two elements were taken, so the shift
  // multiplies by alpha squared.
  factor.shift_poly(one);
  EXPECT_EQ(one.coeffs[0], kAlpha * kAlpha);
}

// The in-circuit reducer. Configurations: 135 wires with 34 routed (threshold 5, rows of
// 28 base or 14 extension terms) and with 80 routed (threshold 11, rows of 43 or 32).
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using snark::util::ReducingFactorTarget;
using FE = QuadraticExtension;

// Changes only the number of routed wires, which decides both the threshold between the two paths
// and how many terms fit in a row.
snark::plonk::CircuitConfig routed_config(uint64_t routed) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = routed;
  return config;
}

// Σ terms[i]·alpha^i from the powers themselves.
FE power_sum(const std::vector<FE>& terms, FE alpha) {
  // Raises alpha to each power separately instead of folding the terms, so the expected value does
  // not share the reducer's way of computing.
  FE sum = FE::ZERO;
  for (size_t i = 0; i < terms.size(); ++i) sum += snark_field::types::exp_u64(alpha, i) * terms[i];
  return sum;
}

// One reduction in a fresh circuit: the result's value, the reducing rows it placed, and
// a satisfied witness.
struct Reduced {
  FE value;
  FE expected;
  size_t rows = 0;
};

Reduced reduce_in_circuit(uint64_t routed, size_t n, bool extension, std::mt19937_64& rng) {
  snark::plonk::CircuitBuilder builder(routed_config(routed));
  // Alpha is only a target while the circuit is being built; its value is drawn and assigned after
  // the reduction has been placed.
  const ExtensionTarget alpha = builder.add_virtual_extension_target();
  ReducingFactorTarget reducer(alpha);
  std::vector<FE> values(n);
  snark::iop::PartialWitness pw;
  ExtensionTarget result;
  if (extension) {
    std::vector<ExtensionTarget> terms;
    for (size_t i = 0; i < n; ++i) {
      terms.push_back(builder.add_virtual_extension_target());
      values[i] = FE(GoldilocksField{rng()}, GoldilocksField{rng()});
      EXPECT_TRUE(pw.set_extension_target(terms[i], values[i]).ok());
    }
    result = reducer.reduce(terms, builder);
  } else {
    const std::vector<Target> terms = builder.add_virtual_targets(n);
    for (size_t i = 0; i < n; ++i) {
      // Base values are stored as extension elements, so one power_sum serves both kinds; the base
      // target receives just the first coordinate.
      values[i] = FE::from_base(GoldilocksField{rng()});
      EXPECT_TRUE(pw.set_target(terms[i], values[i].coeffs[0]).ok());
    }
    result = reducer.reduce_base(terms, builder);
  }
  // The count rises by the number of terms given, not by the padded length, on both paths.
  EXPECT_EQ(reducer.count(), n);
  const snark::gates::GateKind kind =
      extension ? snark::gates::GateKind::kReducingExtension : snark::gates::GateKind::kReducing;
  size_t rows = 0;
  // Rows are counted before the build, because build_circuit takes the builder by move. Only the
  // gate kind that belongs to the chosen reduction is counted.
  for (const auto& row : builder.state().rows) rows += row.gate_handle->as_any() == kind;
  const FE alpha_value(GoldilocksField{rng()}, GoldilocksField{rng()});
  EXPECT_TRUE(pw.set_extension_target(alpha, alpha_value).ok());
  const auto data = lx_test::build_circuit(std::move(builder), true);
  snark::iop::PartitionWitness witness = lx_test::generate(*data, pw);
  // The result has to be read before the next statement moves the witness into the satisfiability
  // check.
  const FE value = witness.get_extension_target(result);
  const auto violation = lx_test::check_satisfiability(*data, std::move(witness).full_witness(), {});
  // The message is evaluated only when the expectation fails, so the empty optional is not
  // dereferenced on success.
  EXPECT_FALSE(violation.has_value()) << violation->text();
  return Reduced{value, power_sum(values, alpha_value), rows};
}

// Up to the threshold the arithmetic path (no rows), one term more the gate path (one
// row), m + 1 terms two rows; every result equals the sum of powers.
TEST(ReducingFactorTarget, BothPathsEqualTheSumOfPowers) {
  struct Case {
    uint64_t routed;
    bool extension;
    size_t n;
    size_t rows;
  };
  // The two-row cases are one term above a full row: 29 = 28 + 1, 15 = 14 + 1 and 33 = 32 + 1.
  // With no terms, no row is placed and the result equals the empty sum, zero.
  const Case cases[] = {
      {34, false, 5, 0},  {34, false, 6, 1},  {34, false, 29, 2}, {34, true, 5, 0},  {34, true, 6, 1},
      {34, true, 15, 2},  {80, false, 11, 0}, {80, false, 12, 1}, {80, true, 11, 0}, {80, true, 33, 2},
      {34, false, 0, 0},  {34, true, 0, 0},
  };
  std::mt19937_64 rng(41);
  for (const Case& c : cases) {
    const Reduced r = reduce_in_circuit(c.routed, c.n, c.extension, rng);
    EXPECT_EQ(r.value, r.expected) << c.n << " terms, " << c.routed << " routed, extension " << c.extension;
    EXPECT_EQ(r.rows, c.rows) << c.n << " terms, " << c.routed << " routed, extension " << c.extension;
  }
}

// m + 1 terms: m - 1 zeros are appended and the list reversed, so the first row holds the
// zeros and then terms[m], the second terms[m - 1] down to terms[0]; rows chain through
// their accumulators and share alpha.
TEST(ReducingFactorTarget, RowsHoldThePaddedListInReverse) {
  snark::plonk::CircuitBuilder builder(routed_config(34));
  const ExtensionTarget alpha = builder.add_virtual_extension_target();
  // The 29 terms need 27 zeros to fill two rows of 28. Placed ahead of the reversed terms, the
  // zeros meet a zero accumulator and leave it zero, so they do not alter the sum.
  const std::vector<Target> terms = builder.add_virtual_targets(29);
  const ExtensionTarget result = ReducingFactorTarget(alpha).reduce_base(terms, builder);
  // Asking for the constant again must return the target used as padding, since the comparisons
  // below are by target and not by value.
  const Target zero = builder.constant(GoldilocksField::ZERO);
  const auto& state = builder.state();
  ASSERT_EQ(state.rows.size(), 2u);
  EXPECT_EQ(state.rows[0].gate_handle->id(), "ReducingGate { num_coeffs: 28 }");
  // The result is the output of the last row, held in its wires 0 and 1.
  EXPECT_EQ(result, ExtensionTarget::from_range(1, 0, 2));
  // Copy constraints per row: alpha (2), the old accumulator (2), 28 coefficients.
  ASSERT_EQ(state.copy_constraints.size(), 64u);
  // Constraints are in placement order, 32 per row: the first row owns 0 to 31 and the second 32
  // to 63. Each pair holds the source target first and the gate wire second.
  auto pair = [&](size_t k) { return state.copy_constraints[k].pair; };
  const ExtensionTarget zero_ext = builder.constant_extension(FE::ZERO);
  // Within a row, wires 2 and 3 take alpha, 4 and 5 the old accumulator, and the coefficients
  // start at wire 6.
  EXPECT_EQ(pair(0), std::make_pair(alpha[0], Target::wire(0, 2)));
  EXPECT_EQ(pair(2), std::make_pair(zero_ext[0], Target::wire(0, 4)));
  for (uint64_t j = 0; j < 27; ++j) EXPECT_EQ(pair(4 + j), std::make_pair(zero, Target::wire(0, 6 + j)));
  // The 28th coefficient of the first row sits at constraint 4 + 27 and wire 6 + 27, right after
  // the zeros.
  EXPECT_EQ(pair(31), std::make_pair(terms[28], Target::wire(0, 33)));
  EXPECT_EQ(pair(32), std::make_pair(alpha[0], Target::wire(1, 2)));
  // The second row takes its old accumulator from output wires 0 and 1 of the first, which is how
  // the partial sum is carried on.
  EXPECT_EQ(pair(34), std::make_pair(Target::wire(0, 0), Target::wire(1, 4)));
  EXPECT_EQ(pair(35), std::make_pair(Target::wire(0, 1), Target::wire(1, 5)));
  // The index runs downwards: j = 0 gives terms[27] and j = 27 gives terms[0], so the term with
  // power zero is folded in last.
  for (uint64_t j = 0; j < 28; ++j) EXPECT_EQ(pair(36 + j), std::make_pair(terms[27 - j], Target::wire(1, 6 + j)));
}

// shift multiplies by alpha^count and resets the count; the zero extension is shifted
// without a power, and a count of 0 multiplies by one.
TEST(ReducingFactorTarget, ShiftAndConvertAllToExt) {
  snark::plonk::CircuitBuilder builder(routed_config(34));
  const ExtensionTarget alpha = builder.add_virtual_extension_target();
  const ExtensionTarget x = builder.add_virtual_extension_target();
  ReducingFactorTarget reducer(alpha);
  // Taken before any reduction, while the count is still zero; the witness check at the end
  // expects x unchanged.
  const ExtensionTarget at_zero_count = reducer.shift(x, builder);
  const std::vector<Target> terms = builder.add_virtual_targets(3);
  (void)reducer.reduce_base(terms, builder);
  const ExtensionTarget shifted = reducer.shift(x, builder);
  EXPECT_EQ(reducer.count(), 0u);
  // The snapshot follows the first reduction and shift. The same reduction then repeats memoized
  // operations, so any growth afterwards would come from shifting zero.
  const size_t memo_before = builder.state().extension_operation_memo.size();
  (void)reducer.reduce_base(terms, builder);
  const ExtensionTarget zero = builder.constant_extension(FE::ZERO);
  EXPECT_EQ(reducer.shift(zero, builder), zero);
  EXPECT_EQ(builder.state().extension_operation_memo.size(), memo_before);  // the reduction repeats, no power

  const std::vector<ExtensionTarget> lifted = snark::util::convert_all_to_ext(builder, terms);
  ASSERT_EQ(lifted.size(), 3u);
  // Lifting pairs each base target with the constant zero as its second coordinate.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lifted[i], (ExtensionTarget{{terms[i], builder.constant(GoldilocksField::ZERO)}}));

  const auto data = lx_test::build_circuit(std::move(builder));
  snark::iop::PartialWitness pw;
  const FE alpha_value(GoldilocksField{3}, GoldilocksField{2}), x_value(GoldilocksField{5}, GoldilocksField{9});
  ASSERT_TRUE(pw.set_extension_target(alpha, alpha_value).ok());
  ASSERT_TRUE(pw.set_extension_target(x, x_value).ok());
  // The reductions stay in the circuit even though their results are dropped, so their inputs get
  // values too.
  for (const Target t : terms) ASSERT_TRUE(pw.set_target(t, GoldilocksField{1}).ok());
  const snark::iop::PartitionWitness witness = lx_test::generate(*data, pw);
  EXPECT_EQ(witness.get_extension_target(at_zero_count), x_value);
  // The reduction took three terms, so the shift is by the third power of alpha, whatever values
  // the terms have.
  EXPECT_EQ(witness.get_extension_target(shifted), alpha_value * alpha_value * alpha_value * x_value);
}

// A configuration whose rows cannot hold one coefficient stops on the gate path, naming
// itself.
TEST(ReducingFactorTarget, ZeroRowCapacityStops) {
  // In the row layout checked above, six wires come before the coefficients. Seven routed wires
  // leave one, and an extension term needs two.
  snark::plonk::CircuitBuilder builder(routed_config(7));
  ReducingFactorTarget reducer(builder.add_virtual_extension_target());
  const std::vector<Target> terms = builder.add_virtual_targets(2);
  EXPECT_FATAL(reducer.reduce(snark::util::convert_all_to_ext(builder, terms), builder),
               "no ReducingExtensionGate row fits a CircuitConfig of 135 wires with 7 routed wires");
  // A base coefficient needs a single wire, so the count has to drop to six before this gate has
  // no room left; hence the second builder.
  snark::plonk::CircuitBuilder narrow(routed_config(6));
  ReducingFactorTarget base_reducer(narrow.add_virtual_extension_target());
  EXPECT_FATAL(base_reducer.reduce_base(narrow.add_virtual_targets(2), narrow),
               "no ReducingGate row fits a CircuitConfig of 135 wires with 6 routed wires");
}

}  // namespace
