// End to end: a circuit that checks a Merkle path, splits a value into bits and sums them
// back, exponentiates, and interpolates on a coset proves in the Blake3 configuration; the
// compact verifier accepts the proof and rejects it with a changed public input.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "proof/snark/field/interpolation.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gadgets/split_base.h"
#include "proof/snark/snark/gadgets/split_join.h"
#include "proof/snark/snark/gates/coset_interpolation.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/hash/merkle_proofs_circuit.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"

namespace {

using Config = snark::plonk::Blake3GoldilocksConfig;
using Compact = snark::plonk::CompactProofWithPublicInputs<Config>;
using snark::gates::CosetInterpolationGate;
using snark::iop::BoolTarget;
using snark::iop::PartialWitness;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The tree takes its leaves as one flat vector, so leaf i covers elements 5i to 5i + 4, and leaf 9
// covers 45 to 49.
constexpr size_t kLeafLen = 5;

// Carries the unbuilt circuit together with what the test needs after the builder has been moved
// into the build step: the inputs, the expected public values in registration order, and one wire
// with its expected content.
struct Circuit {
  snark::plonk::CircuitBuilder builder;
  PartialWitness inputs;
  std::vector<F> public_values;
  Target interpolated;  // component 0 of the evaluation value
  F expected_interpolation;
};

// Lays down four independent gadget groups in one builder and sets their inputs as it goes.
// Expected results are computed natively from the same random values, and the fixed seed makes
// each run build the same circuit.
Circuit gadget_circuit() {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = 34;
  Circuit c{snark::plonk::CircuitBuilder(config), {}, {}, {}, {}};
  snark::plonk::CircuitBuilder& b = c.builder;
  std::mt19937_64 rng(23);

  // A Merkle path of leaf 9 in a Poseidon tree of 16 leaves under a cap of 2.
  std::vector<F> leaves(16 * kLeafLen);
  for (F& v : leaves) v = F{rng() % F::ORDER};
  // The last argument is the cap height: 2^1 = 2 cap digests over 2^4 = 16 leaves, which leaves 4
  // - 1 = 3 siblings on a path.
  const snark::hash::MerkleTree<snark::hash::PoseidonHash> tree(leaves, kLeafLen, 1);
  const size_t leaf_index = 9;
  const auto proof = tree.prove(leaf_index);
  std::vector<Target> leaf = b.add_virtual_targets(kLeafLen);
  std::vector<BoolTarget> bits;
  snark::hash::MerkleProofTarget proof_target;
  snark::hash::MerkleCapTarget cap_target;
  for (size_t i = 0; i < kLeafLen; ++i) EXPECT_TRUE(c.inputs.set_target(leaf[i], tree.leaf(leaf_index)[i]).ok());
  for (size_t i = 0; i < proof.siblings.size(); ++i) {
    bits.push_back(BoolTarget::new_unsafe(b.add_virtual_target()));
    // The index bits go in from the leaf upwards: 9 is 1001 in binary, so the three levels get 1,
    // 0, 0.
    EXPECT_TRUE(c.inputs.set_bool_target(bits.back(), (leaf_index >> i) & 1).ok());
    snark::hash::HashOutTarget sibling;
    for (Target& t : sibling.elements) t = b.add_virtual_target();
    EXPECT_TRUE(c.inputs.set_hash_target(sibling, proof.siblings[i]).ok());
    proof_target.siblings.push_back(sibling);
  }
  for (size_t i = 0; i < 2; ++i) {
    snark::hash::HashOutTarget digest;
    for (Target& t : digest.elements) t = b.add_virtual_target();
    cap_target.digests.push_back(digest);
  }
  EXPECT_TRUE(c.inputs.set_cap_target(cap_target, tree.cap()).ok());
  const Target cap_index = b.add_virtual_target();
  // What remains of the index after the path bits selects the cap digest: 9 >> 3 = 1. Bits and cap
  // index must come from the same leaf index, or the path ends at the wrong digest.
  EXPECT_TRUE(c.inputs.set_target(cap_index, F{leaf_index >> proof.siblings.size()}).ok());
  snark::hash::verify_merkle_proof_to_cap_with_cap_index(b, leaf, bits, cap_index, cap_target, proof_target);

  // A value split into 30 bits (one gate row holds 33 at 34 routed wires) and summed back;
  // then 3 to the power of its low 20 bits.
  const uint64_t value = rng() >> 34;
  const Target x = b.add_virtual_target();
  EXPECT_TRUE(c.inputs.set_target(x, F{value}).ok());
  const std::vector<BoolTarget> x_bits = snark::gadgets::split_le(b, x, 30);
  // Ties the sum of the bits back to the value they were split from, so split_le and le_sum have
  // to agree on the bit order.
  b.connect(snark::gadgets::le_sum(b, x_bits), x);
  const std::vector<BoolTarget> low(x_bits.begin(), x_bits.begin() + 20);
  const Target power = snark::gadgets::exp_from_bits(b, b.constant(F{3}), low);
  // Takes the second road to the same power: the low bits are summed to a number, which exp splits
  // again into 20 bits. The connect below makes a difference between the two roads a conflict.
  const Target power_by_exp = snark::gadgets::exp(b, b.constant(F{3}), snark::gadgets::le_sum(b, low), 20);
  b.connect(power, power_by_exp);
  b.add_public_input(x);
  b.add_public_input(power);
  // Must keep the order of the add_public_input calls: the value, then the power. The mask keeps
  // the same 20 low bits as `low`.
  c.public_values = {F{value}, snark_field::types::exp_u64(F{3}, value & ((1 << 20) - 1))};

  // The interpolant of 8 values on the coset 7·<ω> at a point of the extension.
  const CosetInterpolationGate gate = CosetInterpolationGate::with_max_degree(3, 8);
  // The gate is placed directly and not through a gadget, so each of its input wires has to be
  // connected by hand, using this row number.
  const uint64_t row = b.add_gate(snark::gates::make_gate<CosetInterpolationGate>(gate), {});
  const F shift{7};
  std::vector<std::pair<FE, FE>> points;
  const Target shift_target = b.add_virtual_target();
  EXPECT_TRUE(c.inputs.set_target(shift_target, shift).ok());
  b.connect(shift_target, Target::wire(row, CosetInterpolationGate::wire_shift()));
  // Gives an extension wire range of the gate row a value: a fresh virtual target receives v as
  // input and is then tied to the range's wires.
  auto connect_ext = [&](snark::util::IndexRange wires, FE v) {
    const snark::iop::ExtensionTarget t = b.add_virtual_extension_target();
    EXPECT_TRUE(c.inputs.set_extension_target(t, v).ok());
    b.connect_extension(t, snark::iop::ExtensionTarget::from_range(row, wires.start, wires.end));
  };
  for (uint64_t i = 0; i < gate.num_points(); ++i) {
    const FE v(F{rng() % F::ORDER}, F{rng() % F::ORDER});
    connect_ext(gate.wires_value(i), v);
    // The native point list mirrors the gate's inputs: point i is 7 times domain element i, paired
    // with the same value that was just wired in. Both sides must use the same order.
    points.emplace_back(FE::from_base(shift * gate.interpolation_domain()[i]), v);
  }
  const FE point(F{rng() % F::ORDER}, F{rng() % F::ORDER});
  connect_ext(gate.wires_evaluation_point(), point);
  // No input is set for this wire; generation fills it from the values, the shift and the point,
  // so comparing it with the native interpolant tests the gate's generator.
  c.interpolated = Target::wire(row, gate.wires_evaluation_value().start);
  c.expected_interpolation =
      snark_field::interpolation::interpolate(points, point, snark_field::interpolation::barycentric_weights(points))
          .coeffs[0];
  return c;
}

TEST(GadgetCircuit, ProvesInTheBlake3ConfigurationAndVerifiesCompactly) {
  Circuit c = gadget_circuit();
  const std::vector<F> values = c.public_values;
  const PartialWitness inputs = c.inputs;
  const Target interpolated = c.interpolated;
  const auto data = lx_test::build_circuit<Config>(std::move(c.builder), true);
  // Confirms that the gadgets really brought in these gates; if one chose another gate, the proof
  // would still pass but cover less.
  std::set<snark::gates::GateKind> kinds;
  for (const auto& gate : data->common.gates) kinds.insert(gate->as_any());
  for (const auto kind : {snark::gates::GateKind::kBaseSum, snark::gates::GateKind::kExponentiation,
                          snark::gates::GateKind::kRandomAccess, snark::gates::GateKind::kCosetInterpolation,
                          snark::gates::GateKind::kPoseidon}) {
    EXPECT_TRUE(kinds.count(kind)) << static_cast<int>(kind);
  }
  snark::iop::PartitionWitness witness = lx_test::generate(*data, inputs);
  // Read before the witness is moved into the prover below.
  EXPECT_EQ(witness.get_target(interpolated), c.expected_interpolation);

  snark::util::TimingTree timing;
  auto proof = snark::plonk::prove_with_partition_witness<Config>(data->prover_part, data->common, std::move(witness),
                                                                  timing);
  ASSERT_TRUE(proof.ok()) << proof.error().message();
  EXPECT_EQ(proof->public_inputs, values);

  const auto& polys = data->prover_part.fixed_columns_batch.polynomials;
  const std::vector<uint8_t> bytes = Compact::from(*proof).to_proof_bytes();
  // The proof bytes do not contain the public inputs; they are passed in separately. That lets the
  // same bytes be read once with the right values and once with changed ones.
  auto read_back = [&](std::vector<F> public_inputs) {
    auto compact = Compact::from_bytes(bytes, std::move(public_inputs), data->common);
    EXPECT_TRUE(compact.ok());
    return std::move(compact).value();
  };
  const auto accepted = read_back(values).verify(data->verifier_part, data->common, polys);
  EXPECT_TRUE(accepted.ok()) << accepted.error().message();

  std::vector<F> changed = values;
  // Entry 1 is the power, so the changed claim says 3^low + 1 while the proof bytes stay the same.
  changed[1] += F::ONE;
  const auto rejected = read_back(changed).verify(data->verifier_part, data->common, polys);
  ASSERT_FALSE(rejected.ok());
  // Checking the message, and not just the failure, shows that parsing went through and that the
  // quotient identity is what caught the changed value.
  EXPECT_EQ(rejected.error().message(), snark::plonk::kQuotientIdentityFailed);
}

}  // namespace
