// One gate row filled by the gate's own generators, for gate tests: the caller's inputs
// are set, then every generator runs until none makes progress; the row's values and the
// evaluation views over them follow. Single-threaded test helpers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <span>
#include <vector>

#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/vars.h"

namespace lx_test {

struct GateRow {
  std::vector<snark::gates::F> wires;  // unset cells are zero
  std::vector<bool> set;               // which cells were set
  size_t pending = 0;                  // generators that never finished
};

// Runs the generators of `gate` placed in row `row` on a one-row witness (targets of other
// rows stop, as reading an unknown cell does).
inline GateRow run_gate_row(const snark::gates::Gate& gate, const std::map<uint64_t, snark::gates::F>& inputs,
                            std::span<const snark::gates::F> constants = {}, uint64_t row = 0) {
  using snark::iop::Target;
  const uint64_t width = gate.num_wires();
  const uint64_t degree = row + 1;
  std::vector<size_t> representatives(width * degree);
  std::iota(representatives.begin(), representatives.end(), 0);
  snark::iop::PartitionWitness witness(width, degree, representatives);
  for (const auto& [column, value] : inputs) (void)witness.set_target_returning_rep(Target::wire(row, column), value);

  std::vector<snark::gates::F> row_constants(constants.begin(), constants.end());
  row_constants.resize(gate.num_constants(), snark::gates::F::ZERO);
  std::vector<snark::iop::WitnessGeneratorRef> gens = gate.generators(row, row_constants);
  std::vector<bool> done(gens.size(), false);
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t g = 0; g < gens.size(); ++g) {
      if (done[g]) continue;
      snark::iop::GeneratedValues out;
      if (!gens[g]->run(witness, out)) continue;
      for (const auto& [target, value] : out.target_values()) (void)witness.set_target_returning_rep(target, value);
      done[g] = progress = true;
    }
  }
  GateRow result;
  for (uint64_t column = 0; column < width; ++column) {
    const auto value = witness.try_get_target(Target::wire(row, column));
    result.wires.push_back(value.value_or(snark::gates::F::ZERO));
    result.set.push_back(value.has_value());
  }
  result.pending = static_cast<size_t>(std::count(done.begin(), done.end(), false));
  return result;
}

// The row embedded in the extension field.
inline std::vector<snark::gates::FE> embedded(std::span<const snark::gates::F> values) {
  std::vector<snark::gates::FE> out;
  out.reserve(values.size());
  for (const snark::gates::F v : values) out.push_back(snark::gates::FE::from_base(v));
  return out;
}

// eval_unfiltered of a base row with `constants`, both embedded.
inline std::vector<snark::gates::FE> eval_embedded(const snark::gates::Gate& gate,
                                                   std::span<const snark::gates::F> wires,
                                                   std::span<const snark::gates::F> constants = {}) {
  const std::vector<snark::gates::FE> w = embedded(wires), c = embedded(constants);
  return gate.eval_unfiltered(snark::plonk::EvaluationVars{c, w, nullptr});
}

// eval_unfiltered_base_batch of one row.
inline std::vector<snark::gates::F> eval_base_row(const snark::gates::Gate& gate, std::span<const snark::gates::F> wires,
                                                  std::span<const snark::gates::F> constants = {}) {
  return gate.eval_unfiltered_base_batch(snark::plonk::EvaluationVarsBaseBatch(1, constants, wires, nullptr));
}

// The index of the first non-zero value, or the list's length.
template <class T>
size_t first_nonzero(const std::vector<T>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i].is_zero()) return i;
  }
  return values.size();
}

}  // namespace lx_test
