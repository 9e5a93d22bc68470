/*
 * Holds the parts of the recursion that do not depend on the prover version: a shape check that
 * RecursionCircuit::verify runs before evaluating the preprocessed columns, and the text of the
 * stage timings.
 */
#include "proof/zk_pow/circuit/pearl_circuit/recursion_circuit.h"

namespace zk_pow::circuit::pearl_circuit {

platform::Status check_preprocessed_shape(std::span<const snark_field::PolynomialValues<F>> columns, size_t count,
                                          uint64_t stark_degree_bits) {
  const auto shape_error = [&](size_t found) {
    return platform::Error("preprocessed columns: expected " + std::to_string(count) + " of 2^" +
                           std::to_string(stark_degree_bits) + " values, got a column of " + std::to_string(found));
  };
  if (columns.size() != count) {
    return platform::Error("preprocessed columns: expected " + std::to_string(count) + ", got " +
                           std::to_string(columns.size()));
  }
  for (const snark_field::PolynomialValues<F>& column : columns) {
    // The bound comes first because shifting a 64-bit one by 64 or more is undefined. With 3
    // degree bits each column must hold 8 values.
    if (stark_degree_bits >= 64 || column.len() != uint64_t{1} << stark_degree_bits) return shape_error(column.len());
  }
  return platform::ok_status();
}

std::string elapsed_text(std::chrono::steady_clock::time_point since) {
  return snark::util::format_seconds(
             std::chrono::duration_cast<snark::util::Duration>(std::chrono::steady_clock::now() - since)) +
         "s";
}

}  // namespace zk_pow::circuit::pearl_circuit
