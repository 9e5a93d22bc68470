/*
 * Evaluates the first-row and last-row Lagrange selectors at an extension point, sharing one
 * numerator and one batch inversion.
 */
#include "proof/snark/stark/constraint_consumer.h"

#include <array>

#include "proof/snark/field/types.h"

namespace stark::constraint_consumer {

std::pair<QuadraticExtension, QuadraticExtension> eval_l_0_and_l_last(size_t log_n, QuadraticExtension x) {
  using snark_field::types::exp_power_of_2;
  const QuadraticExtension g = snark_field::types::primitive_root_of_unity<QuadraticExtension>(log_n);
  // After the root, which stops for log_n above 33, so the shift is defined.
  const GoldilocksField n = GoldilocksField::from_canonical_u64(uint64_t{1} << log_n);
  // Zero at every point of the subgroup, so any such x other than 1 and g^(-1) yields (0, 0).
  const QuadraticExtension z = exp_power_of_2(x, log_n) - GoldilocksField::ONE;
  // For log_n = 1, g = -1 and x = 3: z = 8, the denominators are 4 and -8, and the result is (2,
  // -1).
  const std::array<QuadraticExtension, 2> denominators = {(x - GoldilocksField::ONE) * n,
                                                          (g * x - GoldilocksField::ONE) * n};
  const std::vector<QuadraticExtension> inverses =
      snark_field::types::batch_multiplicative_inverse(std::span<const QuadraticExtension>(denominators));
  return {z * inverses[0], z * inverses[1]};
}

}  // namespace stark::constraint_consumer
