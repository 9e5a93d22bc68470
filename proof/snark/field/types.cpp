/*
 * Inverts a whole list of field elements with one field inversion and a few multiplications per
 * element. Lists shorter than four use closed formulas. Longer ones are walked forward to build
 * running products in four interleaved chains, the combined product of the chain ends is inverted,
 * and a backward walk splits that inverse into one per input.
 */
#include "proof/snark/field/types.h"

namespace snark_field::types {

namespace {

constexpr size_t kChains = 4;

template <Field F>
std::vector<F> batch_inverse_short(std::span<const F> x) {
  switch (x.size()) {
    case 0: return {};
    case 1: return {x[0].inverse()};
    case 2: {
      const F t = (x[0] * x[1]).inverse();
      return {t * x[1], t * x[0]};
    }
    default: {
      const F x01 = x[0] * x[1];
      const F t012 = (x01 * x[2]).inverse();
      const F t01 = t012 * x[2];
      return {t01 * x[1], t01 * x[0], t012 * x01};
    }
  }
}

}  // namespace

template <Field F>
std::vector<F> batch_multiplicative_inverse(std::span<const F> x) {
  const size_t n = x.size();
  if (n < kChains) return batch_inverse_short(x);
  // buf[i] is the product of the x[j] with j <= i in the chain of i (j = i mod 4).
  std::vector<F> buf(x.begin(), x.begin() + kChains);
  buf.reserve(n);
  F c[kChains] = {x[0], x[1], x[2], x[3]};
  for (size_t i = kChains; i < n; ++i) {
    c[i % kChains] = c[i % kChains] * x[i];
    buf.push_back(c[i % kChains]);
  }
  const F c01 = c[0] * c[1];
  const F c23 = c[2] * c[3];
  const F t = (c01 * c23).inverse();
  const F t01 = t * c23;
  const F t23 = t * c01;
  F a[kChains] = {t01 * c[1], t01 * c[0], t23 * c[3], t23 * c[2]};
  // Here a[i % 4] inverts its chain's product up to x[i]. For n = 6 and i = 5, a[1] = 1/(x1·x5):
  // times buf[1] = x1 it gives 1/x5, and times x5 it becomes 1/x1. Descending order keeps buf[i -
  // 4] a product until it is read.
  for (size_t i = n - 1; i >= kChains; --i) {
    buf[i] = buf[i - kChains] * a[i % kChains];
    a[i % kChains] = a[i % kChains] * x[i];
  }
  for (size_t k = 0; k < kChains; ++k) buf[k] = a[k];
  return buf;
}

template std::vector<GoldilocksField> batch_multiplicative_inverse(std::span<const GoldilocksField>);
template std::vector<QuadraticExtension> batch_multiplicative_inverse(std::span<const QuadraticExtension>);

}  // namespace snark_field::types
