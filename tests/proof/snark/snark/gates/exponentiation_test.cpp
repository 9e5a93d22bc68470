/*
 * Checks the exponentiation gate, which proves a power by square-and-multiply over the power's
 * bits. power_inputs() sets the base and the bits, a witness generator fills in the output and the
 * intermediates, and the constraints then have to vanish on that row. Further cases cover sizing
 * from a configuration, the generator's record, a wrong intermediate, and zero bits or an
 * oversized count, both of which the reader refuses.
 */
#include "proof/snark/snark/gates/exponentiation.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/snark/field/types.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"

namespace {

using snark::gates::ExponentiationGate;
using snark::gates::F;
using snark::gates::FE;
using snark::iop::Target;

// The inputs of a row: the base and the power's n low bits.
std::vector<lx_test::WireValue> power_inputs(F base, uint64_t power, uint64_t n) {
  std::vector<lx_test::WireValue> inputs = {{ExponentiationGate::wire_base(), base}};
  // Bits go in lowest first, so power 5 with n = 3 gives 1, 0, 1. Bits at n and above are dropped,
  // and n may not exceed 64, since a wider shift is undefined.
  for (uint64_t i = 0; i < n; ++i) inputs.emplace_back(ExponentiationGate::wire_power_bit(i), F::from_bool((power >> i) & 1));
  return inputs;
}

TEST(ExponentiationGate, IdAndTheLargestGateOfAConfiguration) {
  EXPECT_EQ(ExponentiationGate(32).id(),
            "ExponentiationGate { num_power_bits: 32, _phantom: "
            "PhantomData<snark_field::goldilocks_field::GoldilocksField> }<D=2>");
  struct Case {
    uint64_t wires, routed, bits;
  };
  // Two limits apply and the smaller wins: n + 2 routed wires (base, bits, output) and 2n + 2
  // wires in all. So 34 routed wires give 32 bits, while 135 wires cap the third case at (135 - 2)
  // / 2 = 66, although 80 routed ones would allow 78.
  for (const Case c : {Case{135, 34, 32}, Case{135, 37, 35}, Case{135, 80, 66}, Case{20, 80, 9}}) {
    snark::plonk::CircuitConfig config = lx_test::small_test_config();
    config.num_wires = c.wires;
    config.num_routed_wires = c.routed;
    EXPECT_EQ(ExponentiationGate::new_from_config(config).num_power_bits(), c.bits) << c.wires << "/" << c.routed;
  }
  const ExponentiationGate gate(3);
  EXPECT_EQ(gate.num_wires(), 8u);
  EXPECT_EQ(gate.num_constraints(), 4u);
  EXPECT_EQ(gate.degree(), 4u);
}

TEST(ExponentiationGenerator, ThreeToTheFifthWritesEachSquareAndMultiplyStep) {
  const ExponentiationGate gate(3);
  const std::vector<F> row = lx_test::generate_row(gate, 0, power_inputs(F{3}, 5, 3));
  // Columns: base, bits 1 0 1, output, intermediates 3, 9, 243.
  EXPECT_EQ(row, (std::vector<F>{F{3}, F{1}, F{0}, F{1}, F{243}, F{3}, F{9}, F{243}}));
  EXPECT_EQ(lx_test::eval_ext(gate, lx_test::lift(row)), std::vector<FE>(4, FE::ZERO));

  const auto gens = gate.generators(2, {});
  ASSERT_EQ(gens.size(), 1u);
  EXPECT_EQ(gens[0]->id(), "ExponentiationGenerator");
  EXPECT_EQ(gens[0]->watch_list(),
            (std::vector<Target>{Target::wire(2, 0), Target::wire(2, 1), Target::wire(2, 2), Target::wire(2, 3)}));
  snark::util::serialization::Write dst;
  // The record is the row, 2, then the bit count, 3, each as eight little-endian bytes.
  ASSERT_TRUE(gens[0]->serialize(dst, lx_test::bare_common_data()).ok());
  EXPECT_EQ(dst.bytes(), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ExponentiationGenerator, OutputsEqualNativePowersAndAWrongWireShowsInItsConstraint) {
  std::mt19937_64 rng(3);
  struct Case {
    F base;
    uint64_t power, n;
  };
  std::vector<Case> cases = {{F{0}, 0, 4}, {F{7}, 0, 4}, {F{0}, 1, 1}, {F{9}, 1, 1}, {F{9}, 0, 1}};
  // The shift leaves a power below 2^32, which fits the gate's 32 bits.
  for (int i = 0; i < 6; ++i) cases.push_back({F{rng() % F::ORDER}, rng() >> 32, 32});
  for (const Case& c : cases) {
    const ExponentiationGate gate(c.n);
    std::vector<F> row = lx_test::generate_row(gate, 0, power_inputs(c.base, c.power, c.n));
    EXPECT_EQ(row[gate.wire_output()], snark_field::types::exp_u64(c.base, c.power)) << c.power;
    // An index equal to the constraint count means that no constraint was nonzero.
    EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_base(gate, row)), gate.num_constraints());
    // Intermediate k enters constraint k (and, squared, constraint k + 1) but none before.
    const uint64_t k = c.n / 2;
    row[gate.wire_intermediate_value(k)] += F::ONE;
    EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_ext(gate, lx_test::lift(row))), k);
  }
}

// The last intermediate has index n - 1, which for n = 0 wraps to 2^64 - 1, the index in both
// messages.
TEST(ExponentiationGate, ZeroBitsHaveNoLastIntermediateAndStop) {
  const ExponentiationGate gate(0);
  const std::vector<F> wires(2, F::ZERO);
  EXPECT_FATAL(lx_test::eval_ext(gate, lx_test::lift(wires)), "index out of bounds: the len is 0 but the index is 18446744073709551615");
  EXPECT_FATAL(lx_test::generate_row(gate, 0, std::vector<lx_test::WireValue>{{0, F{5}}}),
               "index out of bounds: the len is 0 but the index is 18446744073709551615");
}

TEST(ExponentiationGate, ReaderRefusesZeroBitsAndRowsWiderThanTheConfiguration) {
  auto reads = [](uint64_t value) {
    snark::util::serialization::Write dst;
    dst.write_usize(value);
    snark::util::serialization::Buffer src(dst.bytes());
    return ExponentiationGate::deserialize(src, lx_test::bare_common_data()).ok();
  };
  EXPECT_FALSE(reads(0));
  EXPECT_TRUE(reads(1));
  EXPECT_TRUE(reads(66));  // 134 wires of 135
  EXPECT_FALSE(reads(67));
  // Here 2n + 2 is exactly 2^64 and wraps to 0, so a plain 64-bit wire count would look small
  // enough.
  EXPECT_FALSE(reads(~uint64_t{0} / 2));
}

}  // namespace
