/*
 * Evaluates the polynomial with a reducer made afresh for each call, so no power of the point
 * carries over from one evaluation to the next.
 */
#include "proof/snark/snark/gadgets/polynomial.h"

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/snark/util/reducing_circuit.h"

namespace snark::gadgets {

iop::ExtensionTarget PolynomialCoeffsExtTarget::eval_scalar(plonk::CircuitBuilder& builder, iop::Target point) const {
  util::ReducingFactorTarget reducer(builder.convert_to_ext(point));
  return reducer.reduce(coeffs, builder);
}

}  // namespace snark::gadgets
