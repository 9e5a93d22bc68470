// The interface every pearl constraint is written against, once: a chip combines its
// column values with these operations and hands each constraint to one of the four
// constraint forms. The same chip code then runs over base-field values, extension
// values and circuit targets, emitting the same constraints in the same order.
//
// An evaluator derives from Evaluator<Self, T, S> (T the value type, S the scalar type)
// and provides add, sub, mul, i32, u64, scalar, constraint, constraint_transition,
// constraint_first_row and constraint_last_row. The derived operations below are
// written once on top of those; each performs its steps in the order stated, since in a
// circuit every step is one gate and the circuit's verifier data depends on that order.
// An evaluator may override mad and msub (the circuit one makes each a single gate);
// the derived operations call the override.
//
// Chip code keeps the same discipline: at most one evaluator call per argument list, so
// that no operation order is left to the compiler's choice of argument evaluation.
// An evaluator borrows its consumer for one evaluation and is not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "proof/platform/fatal.h"

namespace zk_pow::circuit::utils::evaluator {

template <class Self, class T, class S = T>
class Evaluator {
 public:
  using Value = T;
  using Scalar = S;

  // a·b + c
  T mad(T a, T b, T c) {
    const T ab = self().mul(a, b);
    return self().add(ab, c);
  }
  // a·b − c
  T msub(T a, T b, T c) {
    const T ab = self().mul(a, b);
    return self().sub(ab, c);
  }

  // c[0] + c[1]·x + … by Horner from the highest coefficient; no coefficients give 0 and
  // a single one is returned without any operation.
  T polyval(std::span<const T> coeffs, T x) {
    if (coeffs.empty()) return self().i32(0);
    T acc = coeffs.back();
    for (size_t i = coeffs.size() - 1; i-- > 0;) acc = self().mad(acc, x, coeffs[i]);
    return acc;
  }
  T polyval(std::initializer_list<T> coeffs, T x) { return polyval(std::span<const T>(coeffs.begin(), coeffs.size()), x); }

  void constraint_eq(T a, T b) { self().constraint(self().sub(a, b)); }
  // cond·(a − b): only rows with cond = 1 bind a to b.
  void constraint_eq_if(T cond, T a, T b) {
    const T diff = self().sub(a, b);
    self().constraint(self().mul(cond, diff));
  }
  // x·x − x
  void constraint_bool(T x) { self().constraint(self().msub(x, x, x)); }
  void constraint_transition_eq(T a, T b) { self().constraint_transition(self().sub(a, b)); }
  void constraint_first_row_eq(T a, T b) { self().constraint_first_row(self().sub(a, b)); }
  void constraint_last_row_eq(T a, T b) { self().constraint_last_row(self().sub(a, b)); }

  // a + b − 2ab, the XOR of two bits: t = ab, u = t + t, v = a + b, then v − u.
  T xor_bit(T a, T b) {
    const T t = self().mul(a, b);
    const T u = self().add(t, t);
    const T v = self().add(a, b);
    return self().sub(v, u);
  }

  // a where cond = 0, b where cond = 1: cond·(b − a) + a.
  T mux(T cond, T a, T b) {
    const T diff = self().sub(b, a);
    return self().mad(cond, diff, a);
  }

  // xs[0]·ys[0] + …; ys may be longer than xs, its extra entries are ignored.
  T inner_product(std::span<const T> xs, std::span<const T> ys) {
    platform::checked_index(0, xs.size());
    platform::checked_index(xs.size() - 1, ys.size());
    T acc = self().mul(xs[0], ys[0]);
    for (size_t i = 1; i < xs.size(); ++i) acc = self().mad(xs[i], ys[i], acc);
    return acc;
  }

  // vs[0] + vs[1] + …; needs at least two values.
  T sum(std::span<const T> vs) {
    platform::checked_index(1, vs.size());
    T acc = self().add(vs[0], vs[1]);
    for (size_t i = 2; i < vs.size(); ++i) acc = self().add(acc, vs[i]);
    return acc;
  }

 protected:
  Evaluator() = default;

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace zk_pow::circuit::utils::evaluator
