/*
 * Tests the gate that holds one Poseidon permutation per row. Twelve words and a swap flag become
 * wire values, generate_row has the gate's generator fill the other wires, and the outputs are
 * compared with known vectors or with the hash module's permutation. The base, extension and
 * circuit forms must then give zeros on a valid row. Invalid rows come from changing one wire or
 * from random values, and views or buffers that are too short must stop the evaluation.
 */
#include "proof/snark/snark/gates/poseidon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <random>
#include <vector>

#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"

namespace {

using lx_test::eval_base;
using lx_test::eval_ext;
using lx_test::generate_row;
using lx_test::lift;
using lx_test::WireValue;
using snark::gates::F;
using snark::gates::FE;
using snark::gates::PoseidonGate;
using snark::gates::PoseidonGenerator;
using snark::gates::PoseidonWires;
using State = snark::hash::poseidon::State<F>;
using Words = std::array<uint64_t, 12>;

constexpr uint64_t kP = F::ORDER;

// Sets the 13 wires the generator depends on: the words on wires 0 to 11 and the flag on its own
// wire. Outputs, deltas and S-box wires are left for the generator.
std::vector<WireValue> inputs_of(const Words& x, uint64_t swap) {
  std::vector<WireValue> in;
  for (uint64_t i = 0; i < 12; ++i) in.emplace_back(i, F{x[i]});
  in.emplace_back(PoseidonWires::kSwap, F{swap});
  return in;
}

// The canonical form is below the modulus, so results compare as plain words whichever
// representative the row stores.
Words outputs_of(const std::vector<F>& row) {
  Words out;
  for (size_t i = 0; i < 12; ++i) out[i] = row[PoseidonWires::output(i)].to_canonical_u64();
  return out;
}

// Gives the expected outputs without building a row, so a wiring error in the gate cannot affect
// them.
Words permuted(const Words& x) {
  State s;
  for (size_t i = 0; i < 12; ++i) s[i] = F{x[i]};
  const State out = snark::hash::poseidon::permute(s);
  Words w;
  for (size_t i = 0; i < 12; ++i) w[i] = out[i].to_canonical_u64();
  return w;
}

// The words are not reduced, so one may be at or above the modulus; F then stands for its residue.
Words random_words(std::mt19937_64& rng) {
  Words x;
  for (auto& v : x) v = rng();
  return x;
}

// The gate's own record is in the gate table; here its generator's.
TEST(PoseidonGate, GeneratorRecord) {
  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  snark::util::serialization::Write gen_bytes;
  // All eight bytes of the row number differ, so a wrong byte order or a dropped byte would show
  // in the record.
  const PoseidonGenerator gen{0x0102030405060708};
  EXPECT_EQ(gen.id(), "PoseidonGenerator");
  EXPECT_TRUE(gen.serialize(gen_bytes, common).ok());
  EXPECT_EQ(gen_bytes.bytes(), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(gen.debug_text(), "PoseidonGenerator { row: 72623859790382856 }");

  std::vector<snark::iop::Target> deps = PoseidonGenerator{3}.dependencies();
  ASSERT_EQ(deps.size(), 13u);
  for (uint64_t i = 0; i < 12; ++i) EXPECT_EQ(deps[i], snark::iop::Target::wire(3, i));
  // Wires 12 to 23 hold outputs, so the dependencies jump from the last input, 11, to the swap
  // flag at 24.
  EXPECT_EQ(deps[12], snark::iop::Target::wire(3, 24));
}

// The published permutation vectors, reproduced by the generator on the output wires.
TEST(PoseidonGate, GeneratorReproducesThePermutationVectors) {
  const PoseidonGate gate;
  struct Case {
    Words input;
    Words output;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {0xd64e1e3efc5b8e9e, 0x53666633020aaa47, 0xd40285597c6a8825, 0x613a4f81e81231d2, 0x414754bfebd051f0,
        0xcb1f8980294a023f, 0x6eb2a9e4d54a9d0f, 0x1902bc3af467e056, 0xf045d5eafdc6021f, 0xe4150f77caaa3be5,
        0xc9bfd01d39b50cce, 0x5c0a27fcb0e1459b}},
      {{},
       {0x3c18a9786cb0b359, 0xc4055e3364a246c3, 0x7953db0ab48808f4, 0xc71603f33a1144ca, 0xd7709673896996dc,
        0x46a84e87642f44ed, 0xd032648251ee0b3c, 0x1c687363b207df62, 0xdf8565563e8045fe, 0x40f5b37ff4254dae,
        0xd070f637b431067c, 0x1792b1c4342109d7}},
  };
  for (const Case& c : cases) {
    const std::vector<F> row = generate_row(gate, 0, inputs_of(c.input, 0));
    EXPECT_EQ(outputs_of(row), c.output);
    // A delta is swap · (x[i + 4] − x[i]), so flag 0 makes all four zero whatever the input.
    for (uint64_t i = 0; i < 4; ++i) EXPECT_TRUE(row[PoseidonWires::delta(i)].is_zero());
    EXPECT_TRUE(lx_test::all_zero(eval_base(gate, row)));
    EXPECT_TRUE(lx_test::all_zero(eval_ext(gate, lift(row))));
  }
}

// The swap flag: 1 and its non-canonical word p + 1 exchange the first two quarters; 5
// computes deltas with 5, exchanges nothing and leaves constraint 0 at 5·4 = 20.
TEST(PoseidonGate, SwapFlagValues) {
  const PoseidonGate gate;
  std::mt19937_64 rng(1);
  const Words x = random_words(rng);
  Words exchanged = x;
  // Words 0 to 3 trade places with 4 to 7; words 8 to 11 stay.
  for (size_t i = 0; i < 4; ++i) std::swap(exchanged[i], exchanged[i + 4]);

  struct Case {
    uint64_t swap;
    Words permutation_of;
    uint64_t constraint_0;
  };
  // Constraint 0 is swap · (swap − 1). The word p + 1 differs from 1 in memory but is the same
  // field element, so the generator has to compare values in the field, or it would miss the
  // exchange.
  const Case cases[] = {{1, exchanged, 0}, {kP + 1, exchanged, 0}, {5, x, 20}};
  for (const Case& c : cases) {
    const std::vector<F> row = generate_row(gate, 0, inputs_of(x, c.swap));
    EXPECT_EQ(outputs_of(row), permuted(c.permutation_of)) << c.swap;
    for (uint64_t i = 0; i < 4; ++i) {
      EXPECT_EQ(row[PoseidonWires::delta(i)], F{c.swap} * (F{x[i + 4]} - F{x[i]})) << c.swap;
    }
    const std::vector<F> base = eval_base(gate, row);
    EXPECT_EQ(base[0], F{c.constraint_0});
    EXPECT_EQ(lx_test::all_zero(base), c.constraint_0 == 0) << c.swap;
    EXPECT_EQ(eval_ext(gate, lift(row))[0], FE::from_base(F{c.constraint_0}));
  }
}

// Every wire matters: on a generated row, changing any one of the 135 wires leaves some
// constraint non-zero, in both field forms.
TEST(PoseidonGate, EveryWireIsConstrained) {
  const PoseidonGate gate;
  std::mt19937_64 rng(2);
  // Both legal flags get a row: 0 leaves the deltas zero and the words in place, 1 fills the
  // deltas and exchanges words.
  for (uint64_t swap : {0, 1}) {
    const std::vector<F> row = generate_row(gate, 0, inputs_of(random_words(rng), swap));
    ASSERT_TRUE(lx_test::all_zero(eval_base(gate, row)));
    for (uint64_t c = 0; c < gate.num_wires(); ++c) {
      std::vector<F> tampered = row;
      // Adding one gives a different element whatever the wire holds, whereas a fixed replacement
      // could happen to equal it.
      tampered[c] = tampered[c] + F::ONE;
      EXPECT_FALSE(lx_test::all_zero(eval_base(gate, tampered))) << "column " << c << ", swap " << swap;
      EXPECT_FALSE(lx_test::all_zero(eval_ext(gate, lift(tampered)))) << "column " << c << ", swap " << swap;
    }
  }
}

// Row 7 pushes 122 wires of row 7: deltas, the S-box groups in column order, then outputs.
TEST(PoseidonGate, GeneratorPushOrder) {
  const PoseidonGate gate;
  std::vector<std::pair<snark::iop::Target, F>> pushed;
  std::mt19937_64 rng(3);
  (void)generate_row(gate, 7, inputs_of(random_words(rng), 1), {}, &pushed);
  std::vector<snark::iop::Target> expected;
  // The 12 inputs and the flag are given and so not pushed, which leaves 135 − 13 = 122. Columns
  // 25 to 134 are 110 of them, 4 deltas and 106 S-box wires; the 12 outputs come last although
  // their columns are lower.
  for (uint64_t c = 25; c < 135; ++c) expected.push_back(snark::iop::Target::wire(7, c));
  for (uint64_t c = 12; c < 24; ++c) expected.push_back(snark::iop::Target::wire(7, c));
  ASSERT_EQ(pushed.size(), 122u);
  for (size_t k = 0; k < pushed.size(); ++k) EXPECT_EQ(pushed[k].first, expected[k]) << k;
}

// The circuit form in its fast form (34 routed wires, no MDS rows) and its standard form
// (48 routed wires, one MDS row per MDS layer: 8 full and 22 partial rounds) gives the
// extension form's 123 values on random extension wires, and zeros on a generated row.
TEST(PoseidonGate, FastAndStandardCircuitFormsEqualTheExtensionForm) {
  const PoseidonGate gate;
  std::mt19937_64 rng(5);
  // On a valid row the forms would agree at zero even if one of them lost a factor. Random wires
  // with both components set make the constraint values themselves comparable.
  std::vector<FE> random_row(135);
  for (FE& w : random_row) w = FE(F{rng()}, F{rng()});
  const std::vector<F> valid = generate_row(gate, 0, inputs_of(random_words(rng), 1));
  const std::vector<FE> expected = eval_ext(gate, random_row);
  const std::string mds_id = snark::gates::PoseidonMdsGate().id();
  // An MDS row routes 24 input and 24 output wires, so 48 is the smallest count that admits it;
  // with 34 the layers have to be computed without such rows.
  for (uint64_t routed : {34, 48}) {
    snark::plonk::CircuitConfig config = lx_test::small_test_config();
    config.num_routed_wires = routed;
    std::vector<std::string> rows;
    EXPECT_EQ(lx_test::eval_circuit(gate, config, random_row, {}, &rows), expected) << routed << " routed wires";
    EXPECT_EQ(std::count(rows.begin(), rows.end(), mds_id), routed >= 48 ? 30 : 0) << routed << " routed wires";
    EXPECT_TRUE(lx_test::all_zero(lx_test::eval_circuit(gate, config, lift(valid)))) << routed << " routed wires";
  }
  EXPECT_FATAL(lx_test::eval_circuit(gate, lx_test::small_test_config(), std::vector<FE>(134)),
               "index out of bounds: the len is 134 but the index is 134");
}

TEST(PoseidonGate, ShortViewsAndConsumersStop) {
  const PoseidonGate gate;
  // The short views end right before a wire that is needed: 24 wires stop before the swap flag,
  // 134 before the last S-box wire.
  const std::vector<FE> ext24(24), ext134(134);
  EXPECT_FATAL(eval_ext(gate, ext24), "index out of bounds: the len is 24 but the index is 24");
  EXPECT_FATAL(eval_ext(gate, ext134), "index out of bounds: the len is 134 but the index is 134");
  const std::vector<F> base134(134);
  // The base form reads through a strided view, so the same missing wire stops it with another
  // message.
  EXPECT_FATAL(eval_base(gate, base134), "invalid memory access in PackedStridedView");

  const std::vector<F> wires(135);
  const snark::hash::HashOut pi_hash{};
  const snark::plonk::EvaluationVarsBaseBatch batch(1, {}, wires, &pi_hash);
  // Room for 122 of the gate's 123 constraints, so the last one has no place. The wires are long
  // enough here, which leaves the consumer as the only thing that can stop the call.
  std::vector<F> room(122);
  snark::gates::util::StridedConstraintConsumer yield(room, 1, 0);
  EXPECT_FATAL(gate.eval_unfiltered_base_one(batch.view(0), yield), "gate produced too many constraints");
}

}  // namespace
