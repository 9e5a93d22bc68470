/*
 * Reads an opened leaf of a query without its trailing salt, as a whole or one element at a time.
 * The single-element read goes through the whole-leaf one, so both strip alike; the caller must
 * say whether the oracle is salted, since the record does not store it.
 */
#include "proof/snark/snark/fri/proof.h"

#include <string>

#include "proof/platform/fatal.h"

namespace snark::fri {

template <plonk::GenericConfig C>
std::span<const snark_field::GoldilocksField> FriInitialTreeProof<C>::unsalted_evals(size_t oracle_index,
                                                                                      bool salted) const {
  const std::vector<F>& leaf = platform::at_checked(evals_proofs, oracle_index).first;
  const size_t salt = salted ? SALT_SIZE : 0;
  // Tested before the subtraction below, which would wrap; a leaf of exactly SALT_SIZE elements
  // yields an empty span.
  if (leaf.size() < salt) {
    platform::fatal("a salted leaf of " + std::to_string(leaf.size()) + " elements is shorter than its salt");
  }
  return std::span<const F>(leaf).first(leaf.size() - salt);
}

template <plonk::GenericConfig C>
snark_field::GoldilocksField FriInitialTreeProof<C>::unsalted_eval(size_t oracle_index, size_t poly_index,
                                                                   bool salted) const {
  const std::span<const F> evals = unsalted_evals(oracle_index, salted);
  // Bounded by the stripped length, so salt cannot be read as an evaluation.
  return evals[platform::checked_index(poly_index, evals.size())];
}

#define LX_PROOF_INSTANCE(C)              \
  template struct FriInitialTreeProof<C>;
LX_FOR_EACH_HASH_CONFIG(LX_PROOF_INSTANCE)
#undef LX_PROOF_INSTANCE

}  // namespace snark::fri
