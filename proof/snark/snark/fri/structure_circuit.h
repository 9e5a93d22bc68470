// The circuit forms of a FRI instance and of its claimed openings: the committed
// oracles with the batches of polynomials opened at one point target each, and per batch
// the claimed values. Plain values, built by the recursive verifiers.
#pragma once

#include <vector>

#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/iop/ext_target.h"

namespace snark::fri {

struct FriBatchInfoTarget {
  iop::ExtensionTarget point;
  std::vector<FriPolynomialInfo> polynomials;
  bool operator==(const FriBatchInfoTarget&) const = default;
};

struct FriInstanceInfoTarget {
  std::vector<FriOracleInfo> oracles;
  std::vector<FriBatchInfoTarget> batches;
  bool operator==(const FriInstanceInfoTarget&) const = default;
};

// The claimed values of one batch, in the batch's polynomial order.
struct FriOpeningBatchTarget {
  std::vector<iop::ExtensionTarget> values;
  bool operator==(const FriOpeningBatchTarget&) const = default;
};

struct FriOpeningsTarget {
  std::vector<FriOpeningBatchTarget> batches;
  bool operator==(const FriOpeningsTarget&) const = default;
};

}  // namespace snark::fri
