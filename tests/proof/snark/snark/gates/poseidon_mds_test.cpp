#include "proof/snark/snark/gates/poseidon_mds.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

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
using snark::gates::PoseidonMdsGate;

// Input i as the extension value (a, b) on wires 2i, 2i + 1.
std::vector<WireValue> inputs_of(const std::array<FE, 12>& x) {
  std::vector<WireValue> in;
  for (uint64_t i = 0; i < 12; ++i) {
    in.emplace_back(2 * i, x[i].coeffs[0]);
    in.emplace_back(2 * i + 1, x[i].coeffs[1]);
  }
  return in;
}

// The gate's own record is in the gate table; here its generator's and its wire pairs.
TEST(PoseidonMdsGate, GeneratorRecordAndWirePairs) {
  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  snark::util::serialization::Write gen_bytes;
  const snark::gates::PoseidonMdsGenerator gen{5};
  EXPECT_EQ(gen.id(), "PoseidonMdsGenerator");
  EXPECT_TRUE(gen.serialize(gen_bytes, common).ok());
  EXPECT_EQ(gen_bytes.bytes(), (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(gen.dependencies(), snark::iop::Target::wires_from_range(5, 0, 24));
  EXPECT_EQ(PoseidonMdsGate::wires_output(11), (snark::util::IndexRange{46, 48}));
  EXPECT_FATAL(PoseidonMdsGate::wires_input(12), "assertion failed: i < SPONGE_WIDTH");
  EXPECT_FATAL(PoseidonMdsGate::wires_output(12), "assertion failed: i < SPONGE_WIDTH");
}

// The unit input e0 gives column 0 of the matrix; an input on component 1 only gives
// outputs on component 1 only.
TEST(PoseidonMdsGate, GeneratorComputesTheMatrixColumns) {
  const PoseidonMdsGate gate;
  const uint64_t column0[12] = {25, 20, 34, 18, 39, 13, 13, 28, 2, 16, 41, 15};
  for (size_t component : {0, 1}) {
    std::array<FE, 12> x{};
    x[0].coeffs[component] = F::ONE;
    const std::vector<F> row = generate_row(gate, 2, inputs_of(x));
    for (uint64_t r = 0; r < 12; ++r) {
      EXPECT_EQ(row[24 + 2 * r + component], F{column0[r]}) << r;
      EXPECT_TRUE(row[24 + 2 * r + 1 - component].is_zero()) << r;
    }
    EXPECT_TRUE(lx_test::all_zero(eval_base(gate, row)));
  }
}

// A generated row satisfies both field forms; changing output i alone shows only in
// constraints 2i and 2i + 1.
TEST(PoseidonMdsGate, ChangedOutputShowsInItsOwnConstraints) {
  const PoseidonMdsGate gate;
  std::mt19937_64 rng(9);
  std::array<FE, 12> x;
  for (auto& v : x) v = FE(F{rng()}, F{rng()});
  const std::vector<F> row = generate_row(gate, 0, inputs_of(x));
  ASSERT_TRUE(lx_test::all_zero(eval_base(gate, row)));
  ASSERT_TRUE(lx_test::all_zero(eval_ext(gate, lift(row))));
  for (uint64_t column = 24; column < 48; ++column) {
    std::vector<F> tampered = row;
    tampered[column] = tampered[column] + F{3};
    const std::vector<F> base = eval_base(gate, tampered);
    for (uint64_t j = 0; j < 24; ++j) EXPECT_EQ(base[j].is_zero(), j != column - 24) << column << " " << j;
    const std::vector<FE> ext = eval_ext(gate, lift(tampered));
    for (uint64_t j = 0; j < 24; ++j) EXPECT_EQ(ext[j].is_zero(), j != column - 24) << column << " " << j;
  }
}

// A generated row satisfies the circuit form too; a view too short for the last output
// pair stops.
TEST(PoseidonMdsGate, CircuitFormOnAGeneratedRowAndShortViews) {
  const PoseidonMdsGate gate;
  std::mt19937_64 rng(10);
  std::array<FE, 12> x;
  for (auto& v : x) v = FE(F{rng()}, F{rng()});
  const std::vector<F> row = generate_row(gate, 0, inputs_of(x));
  EXPECT_TRUE(lx_test::all_zero(lx_test::eval_circuit(gate, lx_test::small_test_config(), lift(row))));
  EXPECT_FATAL(eval_base(gate, std::vector<F>(47)), "Invalid access");
}

}  // namespace
