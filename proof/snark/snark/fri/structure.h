// What a FRI opening proof opens where: the committed oracles, and the batches of
// polynomials opened at one point each, with the claimed values. Plain records, built
// by the circuit data and the STARK code and only read by the FRI code.
#pragma once

#include <cstddef>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"

namespace snark::fri {

// One committed polynomial batch, in commitment order.
struct FriOracleInfo {
  size_t num_polys = 0;
  // The batch's leaves carry salt elements (when the parameters are hiding).
  bool blinding = false;
  friend bool operator==(const FriOracleInfo&, const FriOracleInfo&) = default;
};

// Polynomial `polynomial_index` of oracle `oracle_index`.
struct FriPolynomialInfo {
  size_t oracle_index = 0;
  size_t polynomial_index = 0;

  // One entry per index of [begin, end) of that oracle, ascending (none when begin >= end).
  static std::vector<FriPolynomialInfo> from_range(size_t oracle_index, size_t begin, size_t end) {
    std::vector<FriPolynomialInfo> out;
    for (size_t i = begin; i < end; ++i) out.push_back({oracle_index, i});
    return out;
  }
  friend bool operator==(const FriPolynomialInfo&, const FriPolynomialInfo&) = default;
};

// Polynomials opened at one point. When the parameters are hiding, the FRI code sets
// apart the last polynomial of the first batch.
struct FriBatchInfo {
  snark_field::QuadraticExtension point;
  std::vector<FriPolynomialInfo> polynomials;
  friend bool operator==(const FriBatchInfo&, const FriBatchInfo&) = default;
};

struct FriInstanceInfo {
  std::vector<FriOracleInfo> oracles;
  std::vector<FriBatchInfo> batches;
  friend bool operator==(const FriInstanceInfo&, const FriInstanceInfo&) = default;
};

// The claimed values of one batch, in the batch's polynomial order.
struct FriOpeningBatch {
  std::vector<snark_field::QuadraticExtension> values;
  friend bool operator==(const FriOpeningBatch&, const FriOpeningBatch&) = default;
};

struct FriOpenings {
  std::vector<FriOpeningBatch> batches;
  friend bool operator==(const FriOpenings&, const FriOpenings&) = default;
};

}  // namespace snark::fri
