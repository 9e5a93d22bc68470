/*
 * Folds lists of terms into one extension value weighted by powers of base_, and keeps in count_
 * how many terms went in. The reduce methods add to that count, while the shift methods turn it
 * into a power and clear it. To chain groups, reduce the next group first, then shift the running
 * sum and add the two.
 */
#include "proof/snark/snark/util/reducing.h"

#include <algorithm>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/field/types.h"

namespace snark::util {
namespace {

// Coefficients summed per task of reduce_polys_base.
constexpr size_t kCoefficientsPerTask = 1024;

}  // namespace

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

QuadraticExtension ReducingFactor::reduce(std::span<const FE> terms) {
  count_ += terms.size();
  FE acc = FE::ZERO;
  // For three terms acc goes t2, t2·base + t1, t2·base² + t1·base + t0.
  for (size_t i = terms.size(); i-- > 0;) acc = acc * base_ + terms[i];
  return acc;
}

QuadraticExtension ReducingFactor::reduce_base(std::span<const F> terms) {
  count_ += terms.size();
  FE acc = FE::ZERO;
  for (size_t i = terms.size(); i-- > 0;) acc = acc * base_ + terms[i];
  return acc;
}

snark_field::PolynomialCoeffs<QuadraticExtension> ReducingFactor::reduce_polys_base(
    std::span<const snark_field::PolynomialCoeffs<F>* const> polys) {
  count_ += polys.size();
  if (polys.empty()) return {};
  const size_t len = polys[0]->len();
  for (const auto* p : polys) {
    // The inner loop below reads len coefficients without a bounds test.
    if (p->len() < len) platform::fatal_index(len - 1, p->len());
  }
  const std::vector<FE> alpha_powers = snark_field::types::powers(base_, polys.size());
  std::vector<FE> out(len, FE::ZERO);
  // Tasks write disjoint ranges of out and only read the powers, so the sums need no lock.
  platform::par::for_ranges(0, len, kCoefficientsPerTask, [&](size_t lo, size_t hi) {
    for (size_t i = 0; i < polys.size(); ++i) {
      const FE a = alpha_powers[i];
      const std::vector<F>& c = polys[i]->coeffs;
      for (size_t k = lo; k < hi; ++k) out[k] += a * c[k];
    }
  });
  return snark_field::PolynomialCoeffs<FE>(std::move(out));
}

QuadraticExtension ReducingFactor::shift(FE x) {
  // After 3 reduced terms x is multiplied by base³, leaving powers 0 to 2 to those terms.
  const FE factor = snark_field::types::exp_u64(base_, count_);
  count_ = 0;
  return factor * x;
}

void ReducingFactor::shift_poly(snark_field::PolynomialCoeffs<FE>& poly) {
  const FE factor = snark_field::types::exp_u64(base_, count_);
  count_ = 0;
  poly.mul_assign(factor);
}

}  // namespace snark::util
