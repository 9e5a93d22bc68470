/*
 * Gives a cap its height and its flat element form, and instantiates the template for each hasher.
 */
#include "proof/snark/snark/hash/merkle_cap.h"

#include "proof/snark/util/logarithms.h"

namespace snark::hash {

using snark_field::GoldilocksField;

template <class H>
size_t MerkleCap<H>::height() const {
  return snark_util::log2_strict(digests.size());
}

template <class H>
std::vector<GoldilocksField> MerkleCap<H>::flatten() const {
  std::vector<GoldilocksField> out;
  // Sized for four elements per digest, so a cap of 16 reserves 64 and the inserts don't
  // reallocate.
  out.reserve(NUM_HASH_OUT_ELTS * digests.size());
  for (const Hash& d : digests) {
    const auto elements = d.to_vec();
    out.insert(out.end(), elements.begin(), elements.end());
  }
  return out;
}

#define LX_MERKLE_CAP_INSTANCE(H) \
  template struct MerkleCap<H>;
LX_FOR_EACH_HASHER(LX_MERKLE_CAP_INSTANCE)
#undef LX_MERKLE_CAP_INSTANCE

}  // namespace snark::hash
