// ReducingFactorTarget, the reducer of reducing.h in a circuit (short lists as extension
// multiply-adds, long ones on reducing-gate rows), and convert_all_to_ext. The circuit
// forms extend the builder they are given: one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::util {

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
