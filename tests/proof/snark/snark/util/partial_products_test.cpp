/*
 * Checks the running products that split one long product of quotients into chunks of bounded
 * degree, natively and in a circuit. Quotients are multiplied chunk by chunk, the chunk products
 * are accumulated starting from z, and the last accumulator is split off as z_gx while the others
 * are the partial products. The check then takes numerators and denominators, not quotients, and
 * yields one constraint per chunk, linking two neighbouring accumulators. The circuit test feeds
 * the same values to both forms and compares their results.
 */
#include "proof/snark/snark/util/partial_products.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/util/partial_products_circuit.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"
#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"

namespace {

using snark::util::partial_products::check_partial_products;
using snark::util::partial_products::num_partial_products;
using snark::util::partial_products::partial_products_and_z_gx;
using snark::util::partial_products::quotient_chunk_products;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

TEST(PartialProducts, CountsChunksButTheLast) {
  struct Case {
    uint64_t terms, degree, expected;
  };
  // The count is the number of chunks, rounded up, minus one: 81 terms by 8 make 11 chunks and 10
  // partials, and 34 make 5 chunks and 4 partials. Up to 8 terms fit one chunk and need none.
  for (const Case& c : {Case{80, 8, 9}, Case{81, 8, 10}, Case{34, 8, 4}, Case{7, 8, 0}, Case{8, 8, 0}, Case{9, 8, 1}, Case{3, 1, 2}}) {
    EXPECT_EQ(num_partial_products(c.terms, c.degree), c.expected) << c.terms << "/" << c.degree;
  }
  EXPECT_FATAL(num_partial_products(80, 0), "attempt to divide by zero");
}

// A row of W quotients: the running products end at z·Π q, and the constraints over the
// numerators and denominators that produced the quotients all vanish; a wrong partial
// product makes exactly the two constraints around it non-zero.
template <class T>
void check_consistent_row(size_t width, uint64_t degree, lx_test::SeededField& rng) {
  // The generator is captured by reference, so each draw advances the caller's sequence and later
  // rows get different values.
  auto draw = [&] {
    if constexpr (std::is_same_v<T, FE>) {
      return rng.extension();
    } else {
      return rng.element();
    }
  };
  std::vector<T> numerators(width), denominators(width), quotients(width);
  T all = T::ONE;
  for (size_t j = 0; j < width; ++j) {
    numerators[j] = draw();
    denominators[j] = draw();
    quotients[j] = numerators[j] / denominators[j];
    all = all * quotients[j];
  }
  const std::vector<T> chunks = quotient_chunk_products<T>(quotients, degree);
  // ASSERT macros return from the enclosing function, which is why this helper returns void; a
  // failure here ends the helper but not the calling test.
  ASSERT_EQ(chunks.size(), (width + degree - 1) / degree);
  const T z = draw();
  std::vector<T> running = partial_products_and_z_gx<T>(z, chunks);
  ASSERT_EQ(running.size(), chunks.size());
  EXPECT_EQ(running.back(), z * all);
  const T z_gx = running.back();
  // The last accumulator is passed separately as z_gx, so it has to leave the list before the
  // check. For width 80 and degree 8, 10 accumulators become 9 partials.
  running.pop_back();
  ASSERT_EQ(running.size(), num_partial_products(width, degree));
  for (const T& value : check_partial_products<T>(numerators, denominators, running, z, z_gx, degree)) {
    EXPECT_EQ(value, T::ZERO);
  }
  // A row of one chunk has no partial product to disturb; widths 8 and 3 with degree 8 end here.
  if (running.empty()) return;
  running[0] = running[0] + T::ONE;
  const std::vector<T> broken = check_partial_products<T>(numerators, denominators, running, z, z_gx, degree);
  // The changed value closes the first constraint and opens the second, so indices 0 and 1 must be
  // non-zero and everything from index 2 on must stay zero.
  for (size_t k = 0; k < broken.size(); ++k) EXPECT_EQ(broken[k] == T::ZERO, k > 1) << k;
}

TEST(PartialProducts, ConsistentRowsGiveZeroConstraintsInBothFields) {
  lx_test::SeededField rng(7);
  // The widths cover full chunks (80), a last chunk of a single quotient (81), exactly one chunk
  // (8) and one partly filled chunk (3).
  for (size_t width : {80, 81, 8, 3}) {
    check_consistent_row<F>(width, 8, rng);
    check_consistent_row<FE>(width, 8, rng);
  }
  // With degree 1 each quotient is its own chunk, giving 5 chunks and 4 partials.
  check_consistent_row<F>(5, 1, rng);
}

TEST(PartialProducts, StopsOnEmptyInputsZeroChunksAndMismatchedCounts) {
  const std::vector<F> none;
  const std::vector<F> three = {F{1}, F{2}, F{3}};
  EXPECT_FATAL(quotient_chunk_products<F>(none, 2), "assertion failed: !quotient_values.is_empty()");
  EXPECT_FATAL(quotient_chunk_products<F>(three, 0), "chunk size must be non-zero");
  EXPECT_FATAL(partial_products_and_z_gx<F>(F::ONE, none), "assertion failed: !quotient_chunk_products.is_empty()");
  EXPECT_FATAL(check_partial_products<F>(three, three, none, F::ONE, F::ONE, 0), "chunk size must be non-zero");
  // Three numerators in chunks of 2 make two chunks, while z and z_gx with no partials between
  // them form only one accumulator pair.
  EXPECT_FATAL(check_partial_products<F>(three, three, none, F::ONE, F::ONE, 2),
               "assertion `left == right` failed\n  left: 2\n right: 1");
  // A short last chunk is allowed: 1 · 2 = 2, then 3 alone.
  EXPECT_EQ(quotient_chunk_products<F>(three, 2), (std::vector<F>{F{2}, F{3}}));
}

// The circuit form against the native check: 8 numerators in chunks of 3 (3, 3, 2) with 2
// partials give 3 constraints over the pairs (z_x, p0), (p0, p1), (p1, z_gx), equal to the
// native values for arbitrary partials.
TEST(PartialProducts, CircuitCheckEqualsTheNativeCheck) {
  lx_test::SeededField rng(9);
  snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
  snark::iop::PartialWitness pw;
  // Creates a target and assigns its witness value in one step, so no input can be left without a
  // value when the witness is generated.
  auto input = [&](FE value) {
    const snark::iop::ExtensionTarget t = builder.add_virtual_extension_target();
    EXPECT_TRUE(pw.set_extension_target(t, value).ok());
    return t;
  };
  std::vector<FE> numerators(8), denominators(8), partials(2);
  std::vector<snark::iop::ExtensionTarget> num_t, den_t, partial_t;
  for (size_t i = 0; i < 8; ++i) {
    // The inner assignment keeps the native value while the same value goes to the target, so both
    // checks see identical inputs.
    num_t.push_back(input(numerators[i] = rng.extension()));
    den_t.push_back(input(denominators[i] = rng.extension()));
  }
  for (size_t i = 0; i < 2; ++i) partial_t.push_back(input(partials[i] = rng.extension()));
  const FE z_x = rng.extension(), z_gx = rng.extension();
  const auto z_x_t = input(z_x), z_gx_t = input(z_gx);
  const std::vector<snark::iop::ExtensionTarget> constraints =
      snark::util::partial_products::check_partial_products_circuit(builder, num_t, den_t, partial_t, z_x_t, z_gx_t, 3);
  ASSERT_EQ(constraints.size(), 3u);

  // The failing calls need the builder, so they come before build_circuit, which takes it over by
  // move.
  EXPECT_FATAL(snark::util::partial_products::check_partial_products_circuit(builder, num_t, den_t, partial_t, z_x_t,
                                                                             z_gx_t, 0),
               "chunk size must be non-zero");
  // Eight numerators in chunks of 3 give three chunks, but without partials only the pair (z_x,
  // z_gx) remains.
  EXPECT_FATAL(snark::util::partial_products::check_partial_products_circuit(builder, num_t, den_t, {}, z_x_t, z_gx_t, 3),
               "a list of the partial-product check ended before the others: 3 numerator chunks, 3 denominator chunks, "
               "1 accumulator pairs");

  const auto data = lx_test::build_circuit(std::move(builder));
  const snark::iop::PartitionWitness witness = lx_test::generate(*data, pw);
  // The partials are random and not derived from the quotients, so the constraints are not
  // expected to vanish; comparing them tests more than two lists of zeros would.
  const std::vector<FE> expected = check_partial_products<FE>(numerators, denominators, partials, z_x, z_gx, 3);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(witness.get_extension_target(constraints[k]), expected[k]) << k;
}

}  // namespace
