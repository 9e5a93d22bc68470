// The operations written once for every field of the proof stack: the field concepts,
// exponentiation, power sequences, roots of unity and subgroups, cosets, batch
// inversion, Horner evaluation and sequence sums and products. Pure functions.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/util/logarithms.h"

namespace snark_field::types {

// What exponentiation needs: one, products and squares.
template <class F>
concept MultiplicativeElement = std::copyable<F> && requires(F a, F b) {
  { F::ONE } -> std::convertible_to<F>;
  { a * b } -> std::same_as<F>;
  { a.square() } -> std::same_as<F>;
  { a == b } -> std::convertible_to<bool>;
};

// A field with power-of-two subgroups: GoldilocksField and QuadraticExtension.
template <class F>
concept Field = MultiplicativeElement<F> && requires(F a, F b, uint64_t n) {
  { F::ZERO } -> std::convertible_to<F>;
  { F::TWO_ADICITY } -> std::convertible_to<size_t>;
  { F::POWER_OF_TWO_GENERATOR } -> std::convertible_to<F>;
  { F::from_canonical_u64(n) } -> std::same_as<F>;
  { a + b } -> std::same_as<F>;
  { a - b } -> std::same_as<F>;
  { -a } -> std::same_as<F>;
  { a / b } -> std::same_as<F>;
  { a.is_zero() } -> std::convertible_to<bool>;
  { a.inverse() } -> std::same_as<F>;
  { a.try_inverse() } -> std::same_as<std::optional<F>>;
};

// x squared k times.
template <MultiplicativeElement F>
F exp_power_of_2(F x, size_t k) {
  for (size_t i = 0; i < k; ++i) x = x.square();
  return x;
}

// x^e, least significant bit first; one for e = 0, also for x = 0.
template <MultiplicativeElement F>
F exp_u64(F x, uint64_t e) {
  F product = F::ONE;
  F current = x;
  const uint32_t bits = snark_util::bits_u64(e);
  for (uint32_t j = 0; j < bits; ++j) {
    if ((e >> j) & 1) product = product * current;
    current = current.square();
  }
  return product;
}

// The endless sequence 1, base, base^2, ... with one multiplication per step.
template <MultiplicativeElement F>
class Powers {
 public:
  explicit Powers(F base) : base_(base), current_(F::ONE) {}

  F next() {
    const F out = current_;
    current_ = current_ * base_;
    return out;
  }
  // The next n items as a list.
  std::vector<F> take(size_t n) {
    std::vector<F> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(next());
    return out;
  }

 private:
  F base_;
  F current_;
};

template <MultiplicativeElement F>
Powers<F> powers(F base) {
  return Powers<F>(base);
}

// [1, base, ..., base^(n-1)].
template <MultiplicativeElement F>
std::vector<F> powers(F base, size_t n) {
  return Powers<F>(base).take(n);
}

inline void check_two_adicity(size_t n_log, size_t two_adicity) {
  platform::assert_that(n_log <= two_adicity, "n_log <= Self::TWO_ADICITY");
}

// The element of order 2^n_log: the power-of-two generator squared (TWO_ADICITY - n_log)
// times. The roots of every order are squared out once and looked up: gates and domains ask
// for them each time they are built.
template <Field F>
F primitive_root_of_unity(size_t n_log) {
  check_two_adicity(n_log, F::TWO_ADICITY);
  static const std::array<F, F::TWO_ADICITY + 1> roots = [] {
    std::array<F, F::TWO_ADICITY + 1> r;
    r[F::TWO_ADICITY] = F::POWER_OF_TWO_GENERATOR;
    for (size_t i = F::TWO_ADICITY; i > 0; --i) r[i - 1] = exp_power_of_2(r[i], 1);
    return r;
  }();
  return roots[n_log];
}

// The subgroup of order 2^n_log in generator order: g^0, g^1, ...
template <Field F>
std::vector<F> two_adic_subgroup(size_t n_log) {
  return powers(primitive_root_of_unity<F>(n_log), size_t{1} << n_log);
}

// s·g^i for i = 0 .. order - 1.
template <Field F>
std::vector<F> cyclic_subgroup_coset_known_order(F generator, F shift, size_t order) {
  std::vector<F> out = powers(generator, order);
  for (F& x : out) x = x * shift;
  return out;
}

// Every inverse with one field inversion (Montgomery's trick over four interleaved
// chains of running products). A zero anywhere stops with "Tried to invert zero".
template <Field F>
std::vector<F> batch_multiplicative_inverse(std::span<const F> x);
template <Field F>
std::vector<F> batch_multiplicative_inverse(const std::vector<F>& x) {
  return batch_multiplicative_inverse(std::span<const F>(x));
}

// Horner's rule from the highest coefficient; base coefficients at an extension point
// are embedded first. Zero for no coefficients.
template <class C, Field Z>
Z eval_poly(std::span<const C> coeffs, Z z) {
  Z acc = Z::ZERO;
  for (size_t k = coeffs.size(); k-- > 0;) {
    if constexpr (std::same_as<C, Z>) {
      acc = acc * z + coeffs[k];
    } else {
      acc = acc * z + Z::from_base(coeffs[k]);
    }
  }
  return acc;
}
template <class C, Field Z>
Z eval_poly(const std::vector<C>& coeffs, Z z) {
  return eval_poly(std::span<const C>(coeffs), z);
}

// Folds in sequence order from an accumulator (zero, or one for products).
template <Field F>
F sum(std::span<const F> xs, F acc = F::ZERO) {
  for (const F& x : xs) acc = acc + x;
  return acc;
}
template <Field F>
F product(std::span<const F> xs, F acc = F::ONE) {
  for (const F& x : xs) acc = acc * x;
  return acc;
}

extern template std::vector<GoldilocksField> batch_multiplicative_inverse(std::span<const GoldilocksField>);
extern template std::vector<QuadraticExtension> batch_multiplicative_inverse(std::span<const QuadraticExtension>);

}  // namespace snark_field::types
