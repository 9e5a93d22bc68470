/*
 * Tabulates one period of Z_H and its inverses at construction, so later lookups only reduce the
 * index modulo the rate.
 */
#include "proof/snark/field/zero_poly_coset.h"

#include "proof/snark/field/batch_util.h"
#include "proof/snark/field/types.h"

namespace snark_field::zero_poly_coset {

ZeroPolyOnCoset::ZeroPolyOnCoset(size_t n_log, size_t rate_bits)
    : n_(GoldilocksField::ZERO), rate_(0) {
  const GoldilocksField g_n = types::exp_power_of_2(GoldilocksField::MULTIPLICATIVE_GROUP_GENERATOR, n_log);
  evals_ = batch_util::scaled_minus_one(types::two_adic_subgroup<GoldilocksField>(rate_bits), g_n);
  inverses_ = types::batch_multiplicative_inverse(evals_);
  n_ = types::exp_u64(GoldilocksField::TWO, n_log);
  rate_ = size_t{1} << rate_bits;
}

// x must be the coset point of index j, because the numerator comes from the table by j and is not
// recomputed from x.
GoldilocksField ZeroPolyOnCoset::eval_l_0(size_t j, GoldilocksField x) const {
  return evals_[j % rate_] * (n_ * (x - GoldilocksField::ONE)).inverse();
}

}  // namespace snark_field::zero_poly_coset
