// The native evaluator: field operations on the values of one evaluation point, every
// constraint folded into the STARK's constraint consumer. Two instances: base-field
// values (the prover's quotient domain) and extension values (evaluation at an
// extension point). Holds only a reference to the consumer; allocates nothing; every
// operation is a few inlined word operations. One evaluator serves one point on one
// thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/goldilocks_word.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "proof/zk_pow/circuit/utils/evaluator.h"

namespace zk_pow::circuit::utils::native_evaluator {

using snark_field::GoldilocksField;
using snark_field::extension::quadratic::QuadraticExtension;

// A base-field constant as a value of P (the embedding (c, 0) for the extension).
template <class P>
constexpr P lift_base(GoldilocksField c) {
  if constexpr (std::is_same_v<P, GoldilocksField>) {
    return c;
  } else {
    return P::from_base(c);
  }
}

template <class P>
class NativeEvaluator : public evaluator::Evaluator<NativeEvaluator<P>, P, P> {
 public:
  using Consumer = stark::constraint_consumer::ConstraintConsumer<P>;

  explicit NativeEvaluator(Consumer& consumer) : consumer_(consumer) {}

  P add(P a, P b) { return a + b; }
  P sub(P a, P b) { return a - b; }
  P mul(P a, P b) { return a * b; }
  // a·b + c. In the base field with one reduction: the chips' Horner chains are made of
  // these, and the separate addition would be a fifth of their cost.
  P mad(P a, P b, P c) {
    if constexpr (std::is_same_v<P, GoldilocksField>) {
      return GoldilocksField{snark_field::goldilocks_word::mul_add(a.value, b.value, c.value)};
    } else {
      return a * b + c;
    }
  }
  // a·b − c, likewise; constraint_bool is one of these.
  P msub(P a, P b, P c) {
    if constexpr (std::is_same_v<P, GoldilocksField>) {
      return GoldilocksField{snark_field::goldilocks_word::mul_sub(a.value, b.value, c.value)};
    } else {
      return a * b - c;
    }
  }
  // a + b − 2ab as a + b·(1 − 2a): the same value, one addition fewer in the base field.
  P xor_bit(P a, P b) {
    if constexpr (std::is_same_v<P, GoldilocksField>) {
      const GoldilocksField factor = GoldilocksField::ONE - (a + a);
      return GoldilocksField{snark_field::goldilocks_word::mul_add(b.value, factor.value, a.value)};
    } else {
      const P ab = a * b;
      return a + b - (ab + ab);
    }
  }
  // c mod p: a negative c gives p − |c|.
  P i32(int32_t c) { return lift_base<P>(GoldilocksField::from_noncanonical_i64(c)); }
  // The word c as it stands (it stands for c mod p).
  P u64(uint64_t c) { return lift_base<P>(GoldilocksField::from_noncanonical_u64(c)); }
  P scalar(P s) { return s; }

  void constraint(P c) { consumer_.constraint(c); }
  void constraint_transition(P c) { consumer_.constraint_transition(c); }
  void constraint_first_row(P c) { consumer_.constraint_first_row(c); }
  void constraint_last_row(P c) { consumer_.constraint_last_row(c); }

 private:
  Consumer& consumer_;
};

extern template class NativeEvaluator<GoldilocksField>;
extern template class NativeEvaluator<QuadraticExtension>;

}  // namespace zk_pow::circuit::utils::native_evaluator
