/*
 * Constrains one row so that its output pairs equal the Poseidon MDS layer of its input pairs, and
 * fills those outputs when the witness is built. The two native evaluators and the generator share
 * one helper for the matrix product, while the circuit form spells the product out from the matrix
 * tables. All three evaluators emit output minus computed value, ordered by output and then by
 * component, and that order has to stay the same in each. The generator writes the same product
 * the constraints compare against, so its rows satisfy them.
 */
#include "proof/snark/snark/gates/poseidon_mds.h"

#include <memory>

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/algebra.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

namespace poseidon = hash::poseidon;
using snark_field::extension::ExtensionAlgebra;

constexpr uint64_t kWidth = PoseidonMdsGate::kWidth;

// The MDS layer of extension values.
poseidon::State<FE> mds_of(poseidon::State<FE> inputs) {
  // The layer works in place on the by-value parameter, so the caller keeps its own inputs for
  // later use.
  poseidon::mds_layer_field(inputs);
  return inputs;
}

}  // namespace

PoseidonMdsGate::PoseidonMdsGate() = default;

std::string PoseidonMdsGate::debug_form() const { return with_width_suffix(marker_form(id_text::kPoseidonMdsGate)); }

// Reads nothing from the buffer, matching serialize, which writes nothing.
PoseidonMdsGate PoseidonMdsGate::deserialize(::snark::util::serialization::Buffer&, const plonk::CommonCircuitData&) {
  return PoseidonMdsGate();
}

::snark::util::IndexRange PoseidonMdsGate::wires_input(uint64_t i) {
  platform::assert_that(i < hash::SPONGE_WIDTH, "i < SPONGE_WIDTH");
  // Half-open range: i = 11 gives {22, 24}, which ends where the outputs begin.
  return {2 * i, 2 * i + 2};
}

::snark::util::IndexRange PoseidonMdsGate::wires_output(uint64_t i) {
  platform::assert_that(i < hash::SPONGE_WIDTH, "i < SPONGE_WIDTH");
  // Outputs follow the 24 input wires: i = 0 gives {24, 26} and i = 11 gives {46, 48}, ending
  // exactly at kNumWires.
  return {2 * kWidth + 2 * i, 2 * kWidth + 2 * i + 2};
}

// The matrix acts on the two algebra components separately.
std::vector<FE> PoseidonMdsGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  std::array<ExtensionAlgebra, kWidth> inputs;
  for (uint64_t i = 0; i < kWidth; ++i) inputs[i] = vars.get_local_ext_algebra(wires_input(i));
  std::array<poseidon::State<FE>, 2> computed;
  for (size_t j = 0; j < 2; ++j) {
    poseidon::State<FE> component;
    // Here each wire already holds an extension value, so a wire pair is an algebra element with
    // two such coefficients. The matrix entries are base-field constants and never mix the two, so
    // coefficient j of all twelve inputs forms one ordinary state.
    for (uint64_t i = 0; i < kWidth; ++i) component[i] = inputs[i].coeffs[j];
    computed[j] = mds_of(component);
  }
  std::vector<FE> constraints;
  constraints.reserve(kNumConstraints);
  for (uint64_t i = 0; i < kWidth; ++i) {
    const ExtensionAlgebra output = vars.get_local_ext_algebra(wires_output(i));
    for (size_t j = 0; j < 2; ++j) constraints.push_back(output.coeffs[j] - computed[j][i]);
  }
  return constraints;
}

// On base-field wires a pair is a single extension value, so one MDS pass covers both components.
// The two coefficients of each difference become constraints 2i and 2i + 1, as in eval_unfiltered.
void PoseidonMdsGate::eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                               util::StridedConstraintConsumer& yield) const {
  poseidon::State<FE> inputs;
  for (uint64_t i = 0; i < kWidth; ++i) inputs[i] = vars.get_local_ext(wires_input(i));
  const poseidon::State<FE> computed = mds_of(inputs);
  for (uint64_t i = 0; i < kWidth; ++i) {
    const FE diff = vars.get_local_ext(wires_output(i)) - computed[i];
    yield.one(diff.coeffs[0]);
    yield.one(diff.coeffs[1]);
  }
}

std::vector<ExtensionTarget> PoseidonMdsGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                      const plonk::EvaluationTargets& vars) const {
  std::array<iop::ExtensionAlgebraTarget, kWidth> inputs;
  for (uint64_t i = 0; i < kWidth; ++i) inputs[i] = vars.get_local_ext_algebra(wires_input(i));
  // acc_j += c·x_j on both algebra components.
  auto add_term = [&](std::array<ExtensionTarget, 2>& acc, uint64_t c, const iop::ExtensionAlgebraTarget& x) {
    const ExtensionTarget constant = builder.constant_extension(FE::from_canonical_u64(c));
    // Each call adds 1·c·x[j] + 1·acc[j], so the accumulator is replaced by a new target on each
    // term.
    for (size_t j = 0; j < 2; ++j) acc[j] = gadgets::arithmetic_extension(builder, F::ONE, F::ONE, constant, x[j], acc[j]);
  };
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(kNumConstraints);
  for (uint64_t r = 0; r < kWidth; ++r) {
    std::array<ExtensionTarget, 2> acc = builder.constant_ext_algebra(ExtensionAlgebra::ZERO).components;
    // Row r of the circulant part pairs entry i with input (r + i) mod 12; for r = 11, i = 1 wraps
    // round to input 0.
    for (uint64_t i = 0; i < kWidth; ++i) add_term(acc, poseidon::POSEIDON_MDS_CIRC[i], inputs[(r + i) % kWidth]);
    // The diagonal part adds one more multiple of input r on top of its circulant term.
    add_term(acc, poseidon::POSEIDON_MDS_DIAG[r], inputs[r]);
    const iop::ExtensionAlgebraTarget diff =
        gadgets::sub_ext_algebra(builder, vars.get_local_ext_algebra(wires_output(r)), iop::ExtensionAlgebraTarget{acc});
    constraints.push_back(diff[0]);
    constraints.push_back(diff[1]);
  }
  return constraints;
}

// The whole row is one operation, so a single generator serves it; the gate has no constants to
// pass on.
std::vector<WitnessGeneratorRef> PoseidonMdsGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<PoseidonMdsGenerator>>(PoseidonMdsGenerator{row}));
  return gens;
}

std::string PoseidonMdsGenerator::debug_text() const {
  return "PoseidonMdsGenerator { row: " + std::to_string(row) + " }";
}

std::vector<iop::Target> PoseidonMdsGenerator::dependencies() const {
  // The end column 24 is excluded, so the outputs are not among their own dependencies.
  return iop::Target::wires_from_range(row, 0, 2 * kWidth);
}

platform::Status PoseidonMdsGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  poseidon::State<FE> inputs;
  for (uint64_t i = 0; i < kWidth; ++i) {
    const ::snark::util::IndexRange r = PoseidonMdsGate::wires_input(i);
    inputs[i] = witness.get_extension_target(ExtensionTarget::from_range(row, r.start, r.end));
  }
  const poseidon::State<FE> outputs = mds_of(inputs);
  for (uint64_t i = 0; i < kWidth; ++i) {
    const ::snark::util::IndexRange r = PoseidonMdsGate::wires_output(i);
    out.set_ext_wires(row, r.start, r.end, outputs[i]);
  }
  return platform::ok_status();
}

platform::Status PoseidonMdsGenerator::serialize(::snark::util::serialization::Write& dst,
                                                 const plonk::CommonCircuitData&) const {
  // The row is the generator's whole state, as the gate has no parameters to store with it.
  dst.write_usize(row);
  return platform::ok_status();
}

}  // namespace snark::gates
