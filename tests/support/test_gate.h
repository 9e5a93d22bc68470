// A configurable gate for tests of the circuit bookkeeping: its counts are constructor
// arguments, each operation has one do-nothing generator, and it is never evaluated.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/gate.h"

namespace lx_test {

using snark::gates::F;

// Finishes at once and writes nothing.
class IdleGenerator final : public snark::iop::WitnessGenerator {
 public:
  std::string debug_text() const override { return "IdleGenerator"; }
  std::string id() const override { return "IdleGenerator"; }
  // Empty because run() reads nothing from the witness, so there is no target whose value it would
  // have to wait for.
  std::vector<snark::iop::Target> watch_list() const override { return {}; }
  bool run(const snark::iop::PartitionWitness&, snark::iop::GeneratedValues&) const override { return true; }
  // Writes no bytes: the generator has no fields, so every instance is interchangeable.
  platform::Status serialize(snark::util::serialization::Write&, const snark::plonk::CommonCircuitData&) const override {
    return platform::ok_status();
  }
};

// With the defaults, a shape describes a gate of one wire, no constants, degree 1 and no
// generators, so a test sets just the counts it is about.
struct TestGateShape {
  std::string name = "TestGate";
  uint64_t wires = 1;
  uint64_t constants = 0;
  uint64_t degree = 1;
  uint64_t generators = 0;  // one per operation
  // Not part of the text that TestGate hands to its base: two shapes that differ only here produce
  // the same text.
  std::vector<snark::gates::ConstantWire> extra_constant_wires = {};
};

class TestGate final : public snark::gates::Gate {
 public:
  // The base is initialized before shape_, so the text is built while `shape` is still whole; the
  // move into shape_ comes last and must stay after those reads.
  explicit TestGate(TestGateShape shape)
      : Gate(snark::gates::GateDebugForm(shape.name)
                 .field("wires", shape.wires)
                 .field("constants", shape.constants)
                 .field("degree", shape.degree)
                 .field("generators", shape.generators)
                 .text()),
        shape_(std::move(shape)) {}

  // Of the whole shape only the wire count is written; name, constants, degree and generators
  // leave no trace in the bytes.
  platform::Status serialize(snark::util::serialization::Write& dst,
                             const snark::plonk::CommonCircuitData&) const override {
    dst.write_usize(shape_.wires);
    return platform::ok_status();
  }
  std::vector<snark::gates::FE> eval_unfiltered(const snark::plonk::EvaluationVars&) const override { stop(); }
  void eval_unfiltered_base_one(const snark::plonk::EvaluationVarsBase&,
                                snark::gates::util::StridedConstraintConsumer&) const override {
    stop();
  }
  std::vector<F> eval_unfiltered_base_batch(const snark::plonk::EvaluationVarsBaseBatch&) const override { stop(); }
  std::vector<snark::iop::ExtensionTarget> eval_unfiltered_circuit(snark::plonk::CircuitBuilder&,
                                                                   const snark::plonk::EvaluationTargets&) const override {
    stop();
  }
  // The filtered forms are overridden too, so a call to one ends in stop() directly instead of
  // running inherited code.
  std::vector<snark::gates::FE> eval_filtered(const snark::plonk::EvaluationVars&,
                                              const snark::gates::FilterParams&) const override {
    stop();
  }
  std::vector<F> eval_filtered_base_batch(const snark::plonk::EvaluationVarsBaseBatch&,
                                          const snark::gates::FilterParams&) const override {
    stop();
  }
  void eval_filtered_circuit(snark::plonk::CircuitBuilder&, const snark::plonk::EvaluationTargets&,
                             const snark::gates::FilterParams&,
                             std::vector<snark::iop::ExtensionTarget>&) const override {
    stop();
  }
  // Ignores the row and the constants. Each call builds new generators owned by the returned
  // vector: a count of 3 gives three separate IdleGenerators, 0 an empty vector.
  std::vector<snark::iop::WitnessGeneratorRef> generators(uint64_t, std::span<const F>) const override {
    std::vector<snark::iop::WitnessGeneratorRef> out;
    for (uint64_t i = 0; i < shape_.generators; ++i) out.push_back(std::make_unique<IdleGenerator>());
    return out;
  }
  uint64_t num_wires() const override { return shape_.wires; }
  uint64_t num_constants() const override { return shape_.constants; }
  uint64_t degree() const override { return shape_.degree; }
  // Zero whatever the shape, even when degree() reports a high value.
  uint64_t num_constraints() const override { return 0; }
  std::vector<snark::gates::ConstantWire> extra_constant_wires() const override { return shape_.extra_constant_wires; }
  snark::gates::GateKind as_any() const override { return snark::gates::GateKind::kNoop; }

 private:
  // [[noreturn]] lets the overrides with a return type consist of this call alone, without a
  // return statement.
  [[noreturn]] static void stop() { platform::fatal("a test gate is never evaluated"); }

  TestGateShape shape_;
};

// For example, a shape with wires = 3 and generators = 2 gives a gate with num_wires() 3,
// num_constants() 0, degree() 1 and two generators.
inline snark::gates::GateRef test_gate(TestGateShape shape) {
  return snark::gates::make_gate<TestGate>(std::move(shape));
}

}  // namespace lx_test
