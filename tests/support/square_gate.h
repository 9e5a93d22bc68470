// An evaluating gate for tests of the gate defaults: two wires and one constant with the
// constraints w1 - c0·w0² and w0 - w1 (degree 3). SquareGate evaluates base rows one at a
// time (the default batch path), PackedSquareGate in packed form. Neither has generators
// nor a circuit form.
#pragma once

#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/gates/packed_util.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/vars.h"

namespace lx_test {

// The constraints over any field type: from the row's constant c and wires w0, w1.
template <class T>
std::vector<T> square_constraints(T c, T w0, T w1) {
  return {w1 - c * w0 * w0, w0 - w1};
}

template <class Base>
class SquareGateT : public Base {
 public:
  using F = snark::gates::F;
  using FE = snark::gates::FE;

  explicit SquareGateT(const char* name) : Base(name) {}

  platform::Status serialize(snark::util::serialization::Write&, const snark::plonk::CommonCircuitData&) const override {
    return platform::ok_status();
  }
  std::vector<FE> eval_unfiltered(const snark::plonk::EvaluationVars& vars) const override {
    return square_constraints(vars.local_constant(0), vars.local_wire(0), vars.local_wire(1));
  }
  std::vector<snark::iop::ExtensionTarget> eval_unfiltered_circuit(snark::plonk::CircuitBuilder&,
                                                                   const snark::plonk::EvaluationTargets&) const override {
    platform::fatal("no circuit form");
  }
  std::vector<snark::iop::WitnessGeneratorRef> generators(uint64_t, std::span<const F>) const override { return {}; }
  uint64_t num_wires() const override { return 2; }
  uint64_t num_constants() const override { return 1; }
  uint64_t degree() const override { return 3; }
  uint64_t num_constraints() const override { return 2; }
  snark::gates::GateKind as_any() const override { return snark::gates::GateKind::kNoop; }

 protected:
  static std::vector<F> base_constraints(const snark::plonk::EvaluationVarsBase& vars) {
    return square_constraints(vars.local_constants[0], vars.local_wires[0], vars.local_wires[1]);
  }
};

class SquareGate final : public SquareGateT<snark::gates::Gate> {
 public:
  SquareGate() : SquareGateT("SquareGate") {}
  void eval_unfiltered_base_one(const snark::plonk::EvaluationVarsBase& vars,
                                snark::gates::util::StridedConstraintConsumer& yield) const override {
    yield.many(base_constraints(vars));
  }
};

class PackedSquareGate final : public SquareGateT<snark::gates::packed_util::PackedEvaluableBase> {
 public:
  PackedSquareGate() : SquareGateT("PackedSquareGate") {}
  void eval_unfiltered_base_packed(const snark::plonk::EvaluationVarsBase& vars,
                                   snark::gates::util::StridedConstraintConsumer& yield) const override {
    yield.many(base_constraints(vars));
  }
};

// One constraint too many for its consumer share: the consumer's stop.
class OverflowingGate final : public SquareGateT<snark::gates::Gate> {
 public:
  OverflowingGate() : SquareGateT("OverflowingGate") {}
  void eval_unfiltered_base_one(const snark::plonk::EvaluationVarsBase& vars,
                                snark::gates::util::StridedConstraintConsumer& yield) const override {
    yield.many(base_constraints(vars));
    yield.one(F::ONE);
  }
};

}  // namespace lx_test
