// A satisfiability checker for built circuits: every gate's filtered constraints on every
// row (constants read from the committed batch on the subgroup, the public-inputs hash
// computed natively) and every copy constraint through the sigma columns, against a wire
// matrix. Reports the first violation. For tests; single-threaded.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/vars.h"

namespace lx_test {

struct Violation {
  enum class Kind { kGateConstraint, kCopyConstraint };
  Kind kind = Kind::kGateConstraint;
  uint64_t row = 0;
  std::string gate_id;      // gate constraints
  uint64_t constraint = 0;  // gate constraints
  uint64_t column = 0;      // copy constraints: the cell (row, column) differs from its image

  std::string text() const {
    if (kind == Kind::kCopyConstraint) {
      return "copy constraint broken at row " + std::to_string(row) + ", column " + std::to_string(column);
    }
    return "row " + std::to_string(row) + ": " + gate_id + " constraint " + std::to_string(constraint) + " is not zero";
  }
};

namespace satisfiability_detail {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The constant columns' values on the subgroup, from the committed polynomials.
template <class C>
std::vector<std::vector<F>> constant_columns(const snark::plonk::CircuitData<C>& data) {
  const auto& polys = data.prover_part.fixed_columns_batch.polynomials;
  std::vector<std::vector<F>> columns;
  for (uint64_t j = 0; j < data.common.num_constants; ++j) columns.push_back(polys.at(j).fft().values);
  return columns;
}

}  // namespace satisfiability_detail

// `data` must have been built with commit_fixed_columns on; `public_inputs` are the values
// of the circuit's public inputs in order.
template <class C>
std::optional<Violation> check_satisfiability(const snark::plonk::CircuitData<C>& data,
                                              const snark::iop::MatrixWitness& witness,
                                              std::span<const snark_field::GoldilocksField> public_inputs) {
  using namespace satisfiability_detail;
  const snark::plonk::CommonCircuitData& common = data.common;
  const uint64_t n = common.degree(), num_wires = common.config.num_wires;
  const std::vector<std::vector<F>> constants = constant_columns(data);
  const snark::hash::HashOut pi_hash = C::InnerHasher::hash_no_pad(public_inputs);

  std::vector<FE> row_constants(constants.size()), row_wires(num_wires);
  for (uint64_t r = 0; r < n; ++r) {
    for (size_t j = 0; j < constants.size(); ++j) row_constants[j] = FE::from_base(constants[j][r]);
    for (uint64_t c = 0; c < num_wires; ++c) row_wires[c] = FE::from_base(witness.get_wire(r, c));
    const snark::plonk::EvaluationVars vars{row_constants, row_wires, &pi_hash};
    for (uint64_t g = 0; g < common.gates.size(); ++g) {
      const uint64_t selector = common.selectors_info.selector_indices.at(g);
      const snark::gates::FilterParams filter{g, selector, common.selectors_info.groups.at(selector),
                                              common.selectors_info.num_selectors(), common.num_lookup_selectors};
      const std::vector<FE> values = common.gates[g]->eval_filtered(vars, filter);
      for (uint64_t k = 0; k < values.size(); ++k) {
        if (!values[k].is_zero()) {
          return Violation{Violation::Kind::kGateConstraint, r, common.gates[g]->id(), k, 0};
        }
      }
    }
  }

  // Every routed cell equals the cell its sigma value names.
  std::unordered_map<uint64_t, std::pair<uint64_t, uint64_t>> cell_of;  // k_c·g^r -> (column, row)
  for (uint64_t c = 0; c < common.config.num_routed_wires; ++c) {
    for (uint64_t r = 0; r < n; ++r) cell_of[(common.k_is[c] * data.prover_part.subgroup[r]).to_canonical_u64()] = {c, r};
  }
  for (uint64_t r = 0; r < n; ++r) {
    for (uint64_t c = 0; c < common.config.num_routed_wires; ++c) {
      const auto [image_column, image_row] = cell_of.at(data.prover_part.sigma_rows[r][c].to_canonical_u64());
      if (witness.get_wire(r, c) != witness.get_wire(image_row, image_column)) {
        return Violation{Violation::Kind::kCopyConstraint, r, "", 0, c};
      }
    }
  }
  return std::nullopt;
}

}  // namespace lx_test
