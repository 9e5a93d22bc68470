// A demo circuit of the hashing layer: public inputs (hashed by the build into the
// public-input row), an in-circuit sponge over them, a Merkle-leaf hash that passes its
// inputs through, and a reduction long enough for reducing-gate rows of both kinds. For
// tests.
#pragma once

#include <utility>
#include <vector>

#include "proof/snark/snark/hash/hashing_circuit.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/snark/util/reducing_circuit.h"

namespace lx_test {

// The demo's targets of interest; they stay valid in the built circuit.
struct HashingDemoTargets {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;

  static constexpr size_t kPublicInputs = 10;

  std::vector<snark::iop::Target> public_inputs;
  snark::iop::ExtensionTarget alpha;
  std::vector<snark::iop::Target> digest;   // the sponge over the public inputs
  snark::iop::ExtensionTarget reduced;      // Σ public_inputs[i]·alpha^i
  snark::iop::ExtensionTarget reduced_ext;  // the same over the lifted inputs, on extension rows

  // The public input values 1, 2, ... and alpha = (3, 5).
  static std::vector<F> public_values() {
    std::vector<F> xs;
    for (size_t i = 0; i < kPublicInputs; ++i) xs.push_back(F{i + 1});
    return xs;
  }
  static FE alpha_value() { return FE(F{3}, F{5}); }

  snark::iop::PartialWitness inputs(const std::vector<F>& values) const {
    snark::iop::PartialWitness pw;
    for (size_t i = 0; i < public_inputs.size(); ++i) (void)pw.set_target(public_inputs[i], values[i]);
    (void)pw.set_extension_target(alpha, alpha_value());
    return pw;
  }
};

struct HashingDemo {
  snark::plonk::CircuitBuilder builder;
  HashingDemoTargets targets;
};

// Under `config`, whose routed wires must make 10 terms a gate-path reduction (fewer than
// 72 routed wires).
inline HashingDemo hashing_demo(const snark::plonk::CircuitConfig& config) {
  HashingDemo demo{snark::plonk::CircuitBuilder(config), {}};
  snark::plonk::CircuitBuilder& b = demo.builder;
  HashingDemoTargets& t = demo.targets;
  for (size_t i = 0; i < HashingDemoTargets::kPublicInputs; ++i) {
    t.public_inputs.push_back(b.add_virtual_target());
    b.add_public_input(t.public_inputs.back());
  }
  t.alpha = b.add_virtual_extension_target();
  t.digest = snark::hash::hash_n_to_m_no_pad(b, t.public_inputs);
  (void)snark::hash::hash_or_noop(b, t.digest);
  snark::util::ReducingFactorTarget reducer(t.alpha);
  t.reduced = reducer.reduce_base(t.public_inputs, b);
  t.reduced_ext = reducer.reduce(snark::util::convert_all_to_ext(b, t.public_inputs), b);
  return demo;
}

}  // namespace lx_test
