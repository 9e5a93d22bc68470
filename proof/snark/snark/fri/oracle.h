// PolynomialBatch: one committed oracle, its polynomials in coefficient form and the Merkle
// tree over the rows of their low-degree extension, for one hash configuration (both are
// instantiated in oracle.cpp). A batch is immutable once committed and may be read from any
// thread.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/plonk/config.h"

namespace snark::fri::oracle {

template <plonk::GenericConfig C>
struct PolynomialBatch {
  // The committed polynomials, all of 2^degree_log coefficients.
  std::vector<snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> polynomials;
  // Leaf i is the row of LDE values at the bit-reversed point i (and salt when blinding).
  hash::MerkleTree<typename C::Hasher> merkle_tree;
  uint64_t degree_log = 0;
  // The LDE has 2^(degree_log + rate_bits) points.
  uint64_t rate_bits = 0;
  // Every leaf ends with random salt elements.
  bool blinding = false;
};

extern template struct PolynomialBatch<plonk::PoseidonGoldilocksConfig>;
extern template struct PolynomialBatch<plonk::Blake3GoldilocksConfig>;

}  // namespace snark::fri::oracle
