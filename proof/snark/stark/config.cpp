/*
 * Absorbs the configuration into the native transcript, in an order that observe_target must
 * mirror for both transcripts to yield equal challenges.
 */
#include "proof/snark/stark/config.h"

namespace stark::config {

using snark_field::GoldilocksField;

void StarkConfig::observe(snark::iop::Challenger<snark::hash::PoseidonHash>& challenger) const {
  challenger.observe_element(GoldilocksField::from_canonical_u64(security_bits));
  challenger.observe_element(GoldilocksField::from_canonical_u64(num_challenges));
  fri_config.observe(challenger);
  // The count precedes the indices, so an empty list still absorbs a 0.
  challenger.observe_element(GoldilocksField::from_canonical_usize(preprocessed_columns.size()));
  for (const uint64_t column : preprocessed_columns) challenger.observe_element(GoldilocksField::from_canonical_u64(column));
}

}  // namespace stark::config
