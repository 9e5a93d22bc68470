// ReducingFactor: combines many terms into one with the powers of a challenge alpha,
// counting the terms since the last shift so that separately reduced groups can be
// chained; ReducingFactorTarget, the same in a circuit (short lists as extension
// multiply-adds, long ones on reducing-gate rows), and convert_all_to_ext. A value owned by
// one opening proof or verification; not shared. The circuit forms extend the builder they
// are given: one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::util {

class ReducingFactor {
 public:
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;

  // Starts with count 0.
  explicit ReducingFactor(FE base) : base_(base) {}

  FE base() const { return base_; }
  // Terms reduced since the last shift.
  uint64_t count() const { return count_; }

  // Σ alpha^i · terms[i] by Horner's rule from the last term; count += terms.size().
  FE reduce(std::span<const FE> terms);
  FE reduce_base(std::span<const F> terms);

  // The extension polynomial whose coefficient k is Σ alpha^i · polys[i][k], with as many
  // coefficients as polys[0] (none for an empty list); count += polys.size(). Every
  // polynomial must have at least as many coefficients as the first (a bounds stop
  // otherwise). Coefficients are summed in parallel on the proof library's pool.
  snark_field::PolynomialCoeffs<FE> reduce_polys_base(
      std::span<const snark_field::PolynomialCoeffs<F>* const> polys);

  // alpha^count · x; resets count.
  FE shift(FE x);
  // Multiplies every coefficient by alpha^count; resets count.
  void shift_poly(snark_field::PolynomialCoeffs<FE>& poly);

 private:
  FE base_;
  uint64_t count_ = 0;
};

// The reducer in a circuit: base is the extension target alpha. A list of n terms is
// reduced with arithmetic_extension steps when n <= num_routed_wires / 8 + 1, otherwise on
// reducing-gate rows of the largest size the configuration routes, the list padded with
// zeros to whole rows and fed in reverse, so that the first row takes the highest terms.
class ReducingFactorTarget {
 public:
  using Target = iop::Target;
  using ExtensionTarget = iop::ExtensionTarget;

  // Starts with count 0.
  explicit ReducingFactorTarget(ExtensionTarget base) : base_(base) {}

  ExtensionTarget base() const { return base_; }
  uint64_t count() const { return count_; }

  // Σ base^i · terms[i]; count += terms.size(). The gate path stops with a fatal error
  // naming the configuration when it cannot route a single coefficient per row.
  ExtensionTarget reduce_base(std::span<const Target> terms, plonk::CircuitBuilder& builder);
  ExtensionTarget reduce(std::span<const ExtensionTarget> terms, plonk::CircuitBuilder& builder);
  // base^count · x (no power for x the zero extension itself); resets count.
  ExtensionTarget shift(ExtensionTarget x, plonk::CircuitBuilder& builder);

 private:
  ExtensionTarget base_;
  uint64_t count_ = 0;
};

// Every target t as the extension target (t, constant 0).
std::vector<iop::ExtensionTarget> convert_all_to_ext(plonk::CircuitBuilder& builder, std::span<const iop::Target> targets);

}  // namespace snark::util
