// PolynomialCoeffsExtTarget: a polynomial with extension-target coefficients, lowest
// degree first, and its evaluation at a base point in circuit. Plain value; evaluation
// extends the builder it is given (one thread at a time).
#pragma once

#include <vector>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::gadgets {

struct PolynomialCoeffsExtTarget {
  std::vector<iop::ExtensionTarget> coeffs;

  // Σ coeffs[i]·point^i, by the reducer's Horner evaluation with the point lifted to
  // (point, 0).
  iop::ExtensionTarget eval_scalar(plonk::CircuitBuilder& builder, iop::Target point) const;
};

}  // namespace snark::gadgets
