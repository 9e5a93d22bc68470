// The vanishing polynomial of an inner circuit evaluated inside an outer circuit from the
// inner proof's opened values: the Z first-row terms, the partial-product checks, the
// lookup terms (with lookup polynomials) and the filtered gate constraints, in the native
// evaluation's term order, reduced to one extension target per alpha. Extends the builder
// it is given (one thread at a time) and leaves its context stack as it found it.
#pragma once

#include <span>
#include <vector>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::plonk {

class CircuitBuilder;

// x is zeta and x_pow_deg zeta^(2^degree_bits) (the caller's); the lists are slices of the
// inner proof's opening targets and challenges as in the native form, deltas 4 per
// challenge index (read only with lookup polynomials). Shorter lists than the inner common
// data implies are index stops.
std::vector<iop::ExtensionTarget> eval_vanishing_poly_circuit(
    CircuitBuilder& builder, const CommonCircuitData& common, iop::ExtensionTarget x, iop::ExtensionTarget x_pow_deg,
    const EvaluationTargets& vars, std::span<const iop::ExtensionTarget> local_zs,
    std::span<const iop::ExtensionTarget> next_zs, std::span<const iop::ExtensionTarget> local_lookup_zs,
    std::span<const iop::ExtensionTarget> next_lookup_zs, std::span<const iop::ExtensionTarget> partial_products,
    std::span<const iop::ExtensionTarget> s_sigmas, std::span<const iop::Target> betas,
    std::span<const iop::Target> gammas, std::span<const iop::Target> alphas, std::span<const iop::Target> deltas);

}  // namespace snark::plonk
