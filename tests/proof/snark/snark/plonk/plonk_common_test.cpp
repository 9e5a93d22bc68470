/*
 * Checks power sums over a list of terms in several input forms, and the agreement between lookup
 * tables and lookup polynomials. The power sums are compared with a plain loop; the shape check is
 * run in both accepting and stopping states.
 */
#include "proof/snark/snark/plonk/plonk_common.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"
#include "tests/support/plonk_shapes.h"

namespace {

using snark::plonk::reduce_with_powers;
using snark::util::PackedStridedView;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

TEST(ReduceWithPowers, AllFormsAgreeWithTheSumOfPowers) {
  lx_test::SeededField rng(3);
  const F alpha = rng.element();
  std::vector<F> terms(7);
  for (F& t : terms) t = rng.element();
  // The first term is weighted by one, the next by alpha, then alpha squared, so the order of the
  // terms matters.
  F expected = F::ZERO, power = F::ONE;
  for (const F& t : terms) {
    expected = expected + t * power;
    power = power * alpha;
  }
  EXPECT_EQ(reduce_with_powers(std::span<const F>(terms), alpha), expected);

  // The same terms at odd positions of an interleaved list, read through a strided view.
  std::vector<F> interleaved;
  for (const F& t : terms) {
    interleaved.push_back(rng.element());
    interleaved.push_back(t);
  }
  // Stride 2 from offset 1 reads positions 1, 3, up to 13 of the 14 values and skips the random
  // ones between.
  EXPECT_EQ(reduce_with_powers(PackedStridedView(interleaved, 2, 1), alpha), expected);

  std::vector<FE> lifted;
  // Lifting to the extension preserves sums and products, so the result must be the lifted base
  // result.
  for (const F& t : terms) lifted.push_back(FE::from_base(t));
  EXPECT_EQ(reduce_with_powers(lifted, FE::from_base(alpha)), FE::from_base(expected));
  EXPECT_EQ(reduce_with_powers(std::span<const FE>(lifted), FE::from_base(alpha)), FE::from_base(expected));

  EXPECT_EQ(reduce_with_powers(std::vector<FE>{}, rng.extension()), FE::ZERO);
  const FE single = rng.extension();
  // A single term has weight one, so the random alpha has no effect.
  EXPECT_EQ(reduce_with_powers(std::vector<FE>{single}, rng.extension()), single);
}

TEST(LookupShape, TablesAndLookupPolynomialsMustAgree) {
  snark::plonk::CommonCircuitData common = lx_test::made_up_common({});
  // Neither tables nor lookup polynomials is a valid shape.
  snark::plonk::check_lookup_shape(common);
  common.num_lookup_polys = 3;
  EXPECT_FATAL(snark::plonk::check_lookup_shape(common),
               "Lookup tables and lookup polynomials disagree: 0 tables, 3 lookup polynomials per challenge");
  common.luts.push_back(std::make_shared<const std::vector<snark::gates::LookupEntry>>(
      std::vector<snark::gates::LookupEntry>{{1, 2}}));
  // One table with three polynomials passes: both counts must be zero or both nonzero, not equal.
  snark::plonk::check_lookup_shape(common);
  common.num_lookup_polys = 0;
  EXPECT_FATAL(snark::plonk::check_lookup_shape(common),
               "Lookup tables and lookup polynomials disagree: 1 tables, 0 lookup polynomials per challenge");
}

}  // namespace
