// One gate row outside a circuit, for gate tests: the row's generators run on a witness of
// its own (every wire its own partition), and the row is evaluated in the two field forms
// and, through a circuit built around the circuit form, in the third.
#pragma once

#include <cstdint>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/circuit_run.h"

namespace lx_test {

using snark::gates::F;
using snark::gates::FE;

// A set wire of the row: (column, value).
using WireValue = std::pair<uint64_t, F>;

// A witness of `rows` rows of `num_wires` wires, every wire its own partition.
struct RowWitness {
  std::vector<size_t> representatives;
  snark::iop::PartitionWitness witness;

  RowWitness(uint64_t num_wires, uint64_t rows)
      : representatives(identity(num_wires * rows)), witness(num_wires, rows, representatives) {}

  static std::vector<size_t> identity(size_t n) {
    std::vector<size_t> reps(n);
    std::iota(reps.begin(), reps.end(), 0);
    return reps;
  }
};

// The values of row `row` after running the row's generators (until none makes progress)
// from the given wires; unset wires read 0. `pushed`, when given, receives the first run's
// pushes of every generator, in order.
inline std::vector<F> generate_row(const snark::gates::Gate& gate, uint64_t row, std::span<const WireValue> inputs,
                                   std::span<const F> constants = {},
                                   std::vector<std::pair<snark::iop::Target, F>>* pushed = nullptr) {
  RowWitness w(gate.num_wires(), row + 1);
  for (const auto& [column, value] : inputs) {
    (void)w.witness.set_target_returning_rep(snark::iop::Target::wire(row, column), value);
  }
  std::vector<snark::iop::WitnessGeneratorRef> gens = gate.generators(row, constants);
  std::vector<bool> done(gens.size(), false);
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t g = 0; g < gens.size(); ++g) {
      if (done[g]) continue;
      snark::iop::GeneratedValues out;
      if (!gens[g]->run(w.witness, out)) continue;
      done[g] = progress = true;
      for (const auto& [target, value] : out.target_values()) {
        (void)w.witness.set_target_returning_rep(target, value);
        if (pushed) pushed->emplace_back(target, value);
      }
    }
  }
  std::vector<F> values(gate.num_wires(), F::ZERO);
  for (uint64_t c = 0; c < gate.num_wires(); ++c) {
    values[c] = w.witness.try_get_target(snark::iop::Target::wire(row, c)).value_or(F::ZERO);
  }
  return values;
}

// The base-field constraints of one row, through the batch form with a batch of one.
inline std::vector<F> eval_base(const snark::gates::Gate& gate, std::span<const F> wires,
                                std::span<const F> constants = {}) {
  const snark::hash::HashOut pi_hash{};
  const snark::plonk::EvaluationVarsBaseBatch batch(1, constants, wires, &pi_hash);
  return gate.eval_unfiltered_base_batch(batch);
}

inline std::vector<FE> lift(std::span<const F> xs) {
  std::vector<FE> out;
  for (F x : xs) out.push_back(FE::from_base(x));
  return out;
}

// The extension constraints of one row.
inline std::vector<FE> eval_ext(const snark::gates::Gate& gate, std::span<const FE> wires,
                                std::span<const FE> constants = {}) {
  const snark::hash::HashOut pi_hash{};
  return gate.eval_unfiltered(snark::plonk::EvaluationVars{constants, wires, &pi_hash});
}

// The circuit form's constraints on the given row values: the row's wires and constants
// become virtual extension targets of a circuit under `config`, the circuit form is built
// on them, and witness generation computes the constraint targets. `rows_of`, when given,
// receives the ids of the rows the circuit form added.
inline std::vector<FE> eval_circuit(const snark::gates::Gate& gate, const snark::plonk::CircuitConfig& config,
                                    std::span<const FE> wires, std::span<const FE> constants = {},
                                    std::vector<std::string>* rows_of = nullptr) {
  snark::plonk::CircuitBuilder builder(config);
  std::vector<snark::iop::ExtensionTarget> wire_targets, constant_targets;
  for (size_t i = 0; i < wires.size(); ++i) wire_targets.push_back(builder.add_virtual_extension_target());
  for (size_t i = 0; i < constants.size(); ++i) constant_targets.push_back(builder.add_virtual_extension_target());
  const snark::hash::HashOutTarget pi_hash{};
  const uint64_t first_row = builder.num_gates();
  const std::vector<snark::iop::ExtensionTarget> constraints =
      gate.eval_unfiltered_circuit(builder, snark::plonk::EvaluationTargets{constant_targets, wire_targets, &pi_hash});
  if (rows_of) {
    for (uint64_t r = first_row; r < builder.num_gates(); ++r) rows_of->push_back(builder.state().rows[r].gate_handle->id());
  }
  const auto data = build_circuit(std::move(builder));
  snark::iop::PartialWitness pw;
  for (size_t i = 0; i < wires.size(); ++i) (void)pw.set_extension_target(wire_targets[i], wires[i]);
  for (size_t i = 0; i < constants.size(); ++i) (void)pw.set_extension_target(constant_targets[i], constants[i]);
  const snark::iop::PartitionWitness witness = generate(*data, pw);
  std::vector<FE> values;
  for (const auto& c : constraints) values.push_back(witness.get_extension_target(c));
  return values;
}

inline bool all_zero(std::span<const F> xs) {
  for (F x : xs) {
    if (!x.is_zero()) return false;
  }
  return true;
}
inline bool all_zero(std::span<const FE> xs) {
  for (const FE& x : xs) {
    if (!(x == FE::ZERO)) return false;
  }
  return true;
}

}  // namespace lx_test

namespace lx_test {

// The index of the first non-zero constraint value, or the list's length when all are zero.
template <class T>
size_t first_nonzero(const std::vector<T>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i].is_zero()) return i;
  }
  return values.size();
}

}  // namespace lx_test
