// Copying an inner proof of the Poseidon configuration into the targets of an outer
// circuit before it is proved: the FRI openings, and a whole proof with its public
// inputs. Works through the setter interface of the witness it is given (one thread at a
// time); conflicts behave as that witness's set_target.
#pragma once

#include "proof/platform/error.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/fri/structure_circuit.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/proof_circuit.h"

namespace snark::iop {

// Batch by batch (equally many batches, else the one-list-ended stop), each batch's values
// paired with its targets up to the shorter of the two. Returns the first setter error.
platform::Status set_fri_openings(WitnessWrite& witness, const fri::FriOpeningsTarget& target,
                                  const fri::FriOpenings& openings);

// In order: the public inputs (equally many, else the one-list-ended stop), the wires cap,
// the Z and partial-products cap, the quotient cap, both opening sets as FRI openings, and
// the opening proof (set_fri_proof_target). The first error ends the call.
platform::Status set_proof_with_pis_target(
    WitnessWrite& witness, const plonk::ProofWithPublicInputsTarget& target,
    const plonk::ProofWithPublicInputs<plonk::PoseidonGoldilocksConfig>& proof_with_public_inputs);

}  // namespace snark::iop
