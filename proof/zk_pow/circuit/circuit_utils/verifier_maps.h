// The verifier half of a circuit cache, the part that has a byte form: circuit 1's
// verifier data by FirstCircuitKey and circuit 2's, with its constant and sigma
// polynomials, by SecondCircuitKey. The same types serve every prover version: circuit 1
// is hashed with Poseidon and circuit 2 with the BLAKE3 permutation in all of them.
// Plain values; a filled map may be read from any thread.
#pragma once

#include <unordered_map>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_keys.h"

namespace zk_pow::circuit::circuit_utils {

using FirstConfig = snark::plonk::PoseidonGoldilocksConfig;
using SecondConfig = snark::plonk::Blake3GoldilocksConfig;

// What verifies proofs of recursion circuit 2: its verifier data and, since the compact
// proof omits their openings, its constant polynomials then its sigma polynomials, in
// coefficient form, 2^degree_bits coefficients each.
struct VerifierCircuitWithPolynomials {
  snark::plonk::VerifierCircuitData<SecondConfig> verifier_data;
  std::vector<snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> constants_sigmas;

  friend bool operator==(const VerifierCircuitWithPolynomials&, const VerifierCircuitWithPolynomials&) = default;
};

using FirstVerifierMap =
    std::unordered_map<FirstCircuitKey, snark::plonk::VerifierCircuitData<FirstConfig>, FirstCircuitKeyHash>;
using SecondVerifierMap = std::unordered_map<SecondCircuitKey, VerifierCircuitWithPolynomials, SecondCircuitKeyHash>;

struct VerifierMaps {
  FirstVerifierMap first_verifiers;
  SecondVerifierMap second_verifiers;
};

}  // namespace zk_pow::circuit::circuit_utils
