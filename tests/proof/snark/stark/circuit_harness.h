// One road for the tests that compare a circuit form of the STARK layer with its native
// twin: inputs are virtual targets set from native values, the circuit is built with its
// fixed columns committed (ci_recursion_sizes().inner_config, recursion circuit 1's
// routed width), the witness generated and the satisfiability checker run
// (tests/support/circuit_check.h); outputs are read back from the witness.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "proof/platform/random.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_check.h"
#include "tests/support/recursion_example.h"

namespace lx_test {

class CircuitHarness {
 public:
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;
  using Target = snark::iop::Target;
  using ExtensionTarget = snark::iop::ExtensionTarget;

  CircuitHarness() : builder(ci_recursion_sizes().inner_config) {}

  snark::plonk::CircuitBuilder builder;
  snark::iop::PartialWitness inputs;

  Target base(F value) {
    const Target t = builder.add_virtual_target();
    EXPECT_TRUE(inputs.set_target(t, value).ok());
    return t;
  }
  std::vector<Target> bases(std::span<const F> values) {
    std::vector<Target> out;
    for (const F v : values) out.push_back(base(v));
    return out;
  }
  ExtensionTarget ext(FE value) {
    const ExtensionTarget t = builder.add_virtual_extension_target();
    EXPECT_TRUE(inputs.set_extension_target(t, value).ok());
    return t;
  }
  std::vector<ExtensionTarget> exts(std::span<const FE> values) {
    std::vector<ExtensionTarget> out;
    for (const FE& v : values) out.push_back(ext(v));
    return out;
  }

  // Builds, generates and checks; the harness is spent.
  CheckedCircuit<> run() { return check_circuit(std::move(builder), inputs); }
};

// Random values for the cross-form tests.
struct RandomValues {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;

  explicit RandomValues(uint64_t seed) : rng(platform::random::ChaCha20Rng::from_u64(seed)) {}
  F base() { return F::from_noncanonical_u64(rng.next_u64()); }
  FE ext() {
    const F a = base();
    return FE(a, base());
  }
  std::vector<F> bases(size_t n) {
    std::vector<F> out;
    for (size_t i = 0; i < n; ++i) out.push_back(base());
    return out;
  }
  std::vector<FE> exts(size_t n) {
    std::vector<FE> out;
    for (size_t i = 0; i < n; ++i) out.push_back(ext());
    return out;
  }

  platform::random::ChaCha20Rng rng;
};

}  // namespace lx_test
