// The vanishing polynomial on the extension coset against x^n - 1 at every coset point,
// the first Lagrange basis polynomial, and the stops.
#include "proof/snark/field/zero_poly_coset.h"

#include <gtest/gtest.h>

#include "proof/snark/field/types.h"
#include "tests/support/fatal.h"

namespace {

using snark_field::GoldilocksField;
using snark_field::ZeroPolyOnCoset;
using namespace snark_field::types;
using F = GoldilocksField;

// Walks the coset g·ω^j, where ω has order n · rate, and checks the precomputed inverses of x^n -
// 1 against direct exponentiation. Since x^n = g^n · ω^(jn) and ω^n has order rate, the values
// repeat every rate points, which is why index j + rate must match j. The j passed to eval_l_0 has
// to belong to the same point as x.
TEST(ZeroPolyOnCoset, MatchesXToTheNMinusOneOnTheCoset) {
  const F g = F::MULTIPLICATIVE_GROUP_GENERATOR;
  for (const auto& [n_log, rate_bits] : {std::pair<size_t, size_t>{0, 0}, {3, 0}, {3, 2}, {5, 3}, {2, 4}}) {
    const ZeroPolyOnCoset z(n_log, rate_bits);
    const size_t n = size_t{1} << n_log, rate = size_t{1} << rate_bits;
    EXPECT_EQ(z.rate(), rate);
    EXPECT_EQ(z.n(), F::from_canonical_u64(n));
    const F omega = primitive_root_of_unity<F>(n_log + rate_bits);
    F x = g;
    for (size_t j = 0; j < n * rate; ++j) {
      const F zh = exp_u64(x, n) - F::ONE;
      ASSERT_EQ(z.eval_inverse(j) * zh, F::ONE) << n_log << " " << rate_bits << " " << j;
      ASSERT_EQ(z.eval_inverse(j + rate), z.eval_inverse(j));
      ASSERT_EQ(z.eval_inverse_packed(j), z.eval_inverse(j));
      // L_0 = Z_H(x) / (n (x - 1)).
      ASSERT_EQ(z.eval_l_0(j, x), zh / (F::from_canonical_u64(n) * (x - F::ONE)));
      x = x * omega;
    }
  }
  const ZeroPolyOnCoset one(4, 0);
  // With rate 1 the vanishing polynomial has one value on the whole coset, g^16 - 1.
  EXPECT_EQ(one.eval_l_0(0, g), (exp_u64(g, 16) - F::ONE) / (F{16} * (g - F::ONE)));
}

TEST(ZeroPolyOnCoset, Stops) {
  // 3 + 33 = 36 exceeds the 32 powers of two available in the base field.
  EXPECT_FATAL(ZeroPolyOnCoset(3, 33), "assertion failed: n_log <= Self::TWO_ADICITY");
  const ZeroPolyOnCoset z(3, 1);
  // x = 1 makes the denominator n(x - 1) zero; the points of the coset itself never include 1.
  EXPECT_FATAL(z.eval_l_0(0, F::ONE), "Tried to invert zero");
}

}  // namespace
