// The PLONK prover: turns a built circuit's prover data, its common data and a witness into
// a ProofWithPublicInputs. It commits to the wires, to the permutation and lookup
// accumulators and to the quotient chunks, draws every challenge from one transcript
// (observe_proof_start .. fri challenges, the same helpers the verifier replays), opens all
// committed polynomials at zeta and g·zeta and proves the openings with FRI. The heavy loops
// run on the proof library's pool; the challenger and the timing tree are touched only by
// the calling thread. Both hash configurations are instantiated in prover.cpp.
//
// One prover data serves one proof at a time: prove_maybe_warmup writes its generator
// schedule, so the caller holds the prover data exclusively for the whole call.
#pragma once

#include <cstdint>

#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/util/timing.h"

namespace snark::plonk {

// The opening-point test lives with the opening code, which the STARK prover shares.
using fri::oracle::check_opening_point;
using fri::oracle::kOpeningPointInSubgroup;

inline constexpr const char* kRoutedWiresBelowDegree =
    "When the number of routed wires is smaller that the degree, we should change the logic to avoid computing "
    "partial products.";

// The timing labels of the prover's stages (each a scope at the debug level).
inline constexpr const char* kFullWitnessLabel = "compute full witness";
inline constexpr const char* kWirePolynomialsLabel = "compute wire polynomials";
inline constexpr const char* kWiresCommitmentLabel = "compute wires commitment";
inline constexpr const char* kPartialProductsLabel = "compute partial products";
inline constexpr const char* kZsCommitmentLabel = "commit to partial products, Z's and, if any, lookup polynomials";
inline constexpr const char* kQuotientPolysLabel = "compute quotient polys";
inline constexpr const char* kSplitQuotientLabel = "split up quotient polys";
inline constexpr const char* kQuotientCommitmentLabel = "commit to quotient polys";
inline constexpr const char* kOpeningSetLabel = "construct the opening set, including lookups";
inline constexpr const char* kOpeningProofsLabel = "compute opening proofs";

// The proof of a built circuit for the caller's inputs (consumed). On fresh prover data
// (an empty generator_schedule) the witness generators run event-driven with recording on,
// and the recorded schedule is stored into the prover data once the proof has succeeded;
// on warm prover data the stored schedule is replayed. Either pass's error ("<n>
// generators weren't run") is returned at once, as is every error of
// prove_with_partition_witness, and nothing is stored then. The caller holds the prover
// data exclusively for the call: one prover data serves one proof at a time.
template <GenericConfig C>
platform::Result<ProofWithPublicInputs<C>> prove_maybe_warmup(ProverOnlyCircuitData<C>& prover_data,
                                                              const CommonCircuitData& common,
                                                              iop::PartialWitness inputs, util::TimingTree& timing);

// Everything after witness generation: the lookup wires are completed in the partition
// witness (consumed), the public inputs read from it (a public input without a value
// stops), then the commitments, challenges, openings and the FRI proof. Returns
// kOpeningPointInSubgroup for an unlucky zeta, and kQuotientNotDivisible for a witness that
// does not satisfy the circuit, before any opening proof is made: with the cause "the
// quotient has coefficients past degree D" where the quotient's domain leaves room for a
// remainder, else the verifier's identity failure, which its openings at zeta then fail.
// Stops for quotient_degree_factor >= num_routed_wires
// (kRoutedWiresBelowDegree), and for common data whose lookup tables and lookup polynomials
// disagree (check_lookup_shape). The three new commitments are freed in the background
// after the call. Only reads the prover data.
template <GenericConfig C>
platform::Result<ProofWithPublicInputs<C>> prove_with_partition_witness(const ProverOnlyCircuitData<C>& prover_data,
                                                                        const CommonCircuitData& common,
                                                                        iop::PartitionWitness partition_witness,
                                                                        util::TimingTree& timing);

}  // namespace snark::plonk
