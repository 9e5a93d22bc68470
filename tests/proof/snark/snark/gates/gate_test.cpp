// ctest-labels: threaded
#include "proof/snark/snark/gates/gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "proof/snark/snark/gates/filter.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/fatal.h"
#include "tests/support/square_gate.h"
#include "tests/support/test_gate.h"

namespace {

using lx_test::test_gate;
using lx_test::TestGateShape;
using snark::gates::F;
using snark::gates::GateDebugForm;
using snark::gates::GateRef;
using FE = snark::gates::FE;
using snark::gates::FilterParams;
using snark::gates::NO_GATE_SELECTOR;
using snark::plonk::EvaluationVars;
using snark::plonk::EvaluationVarsBaseBatch;

// Equality and hashing of handles go by the gate's id, not by its address. The first two gates are
// separate objects, as their differing pointers show, but equal shapes give equal ids. The third
// differs only in its wire count, which is part of the id text, so it counts as another gate.
TEST(GateRef, EqualIdsAreOneGateInTheGateSet) {
  const GateRef a = test_gate({.name = "Same", .wires = 3});
  const GateRef b = test_gate({.name = "Same", .wires = 3});
  const GateRef c = test_gate({.name = "Same", .wires = 4});
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  std::unordered_set<GateRef> gate_set;
  // The set needs the hash to agree with equality: the second insert is refused because an equal
  // gate is present, so three inserts leave two members. The count at the end looks up with a
  // handle made on the spot, so a hit there can't come from a shared address.
  EXPECT_TRUE(gate_set.insert(a).second);
  EXPECT_FALSE(gate_set.insert(b).second);
  EXPECT_TRUE(gate_set.insert(c).second);
  EXPECT_EQ(gate_set.size(), 2u);
  EXPECT_EQ(gate_set.count(test_gate({.name = "Same", .wires = 3})), 1u);
}

TEST(GateRef, GateListSortsByDegreeThenIdBytes) {
  // The gate whose name sorts last has the lowest degree and is listed last, so it reaches the
  // front only if degree is compared before the id. The two gates of degree 3 are listed against
  // their byte order, so the tie-break has to swap them.
  std::vector<GateRef> gates = {
      test_gate({.name = "ArithmeticGate", .degree = 3}),
      test_gate({.name = "ArithmeticExtensionGate", .degree = 3}),
      test_gate({.name = "Zeta", .degree = 1}),
  };
  std::sort(gates.begin(), gates.end(), snark::gates::gate_order_less);
  EXPECT_EQ(gates[0]->id().substr(0, 4), "Zeta");
  EXPECT_EQ(gates[1]->id().substr(0, 23), "ArithmeticExtensionGate");
  // The 15 characters take in the space that follows the name in the id, so the whole name is
  // compared and not just a prefix of it.
  EXPECT_EQ(gates[2]->id().substr(0, 15), "ArithmeticGate ");

  // The renderer's own example ids: 'E' (0x45) sorts before 'G' (0x47).
  EXPECT_LT(GateDebugForm("ArithmeticExtensionGate").field("num_ops", 4).text(),
            GateDebugForm("ArithmeticGate").field("num_ops", 9).text());
}

TEST(Gate, DefaultOpsCountGeneratorsOfRowZeroAndDefaultConstantWiresAreNone) {
  // The default num_ops is the number of generators the gate returns, so a gate with constants but
  // no generators reports 0, and 20 generators give 20 whatever the constant count is.
  EXPECT_EQ(test_gate({.constants = 2, .generators = 0})->num_ops(), 0u);
  EXPECT_EQ(test_gate({.constants = 1, .generators = 20})->num_ops(), 20u);
  // The qualified name calls the base class's own definition, so an override in the test gate's
  // class could not answer in its place.
  EXPECT_TRUE(test_gate({})->snark::gates::Gate::extra_constant_wires().empty());
}

TEST(GateDebugForm, RendersEveryFormGateIdsUse) {
  // Two of these are edge values: ORDER + 2 must render as its residue 2, and ORDER - 1, the
  // largest residue, as 18446744069414584320. Equal field elements therefore give equal id text
  // however they were built.
  const std::vector<F> weights = {F{1}, F{F::ORDER + 2}, F{F::ORDER - 1}};
  const std::vector<uint8_t> hash = {0, 255, 7};
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {GateDebugForm("NoopGate").text(), "NoopGate"},
      {GateDebugForm("ConstantGate").field("num_consts", 2).text(), "ConstantGate { num_consts: 2 }"},
      {GateDebugForm("BaseSumGate").field("num_limbs", 36).text() + " + Base: 2",
       "BaseSumGate { num_limbs: 36 } + Base: 2"},
      {snark::gates::with_width_suffix(snark::gates::marker_form("PoseidonGate")),
       "PoseidonGate(PhantomData<snark_field::goldilocks_field::GoldilocksField>)<WIDTH=12>"},
      {snark::gates::with_degree_suffix(GateDebugForm("CosetInterpolationGate")
                                            .field("subgroup_bits", 4)
                                            .field("degree", 6)
                                            .field("barycentric_weights", weights)
                                            .phantom()
                                            .text()),
       "CosetInterpolationGate { subgroup_bits: 4, degree: 6, barycentric_weights: [1, 2, 18446744069414584320], "
       "_phantom: PhantomData<snark_field::goldilocks_field::GoldilocksField> }<D=2>"},
      {GateDebugForm("Hashed").bytes_field("lut_hash", hash).text(), "Hashed { lut_hash: [0, 255, 7] }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(GateRef, HandlesAreSharedAcrossThreads) {
  const GateRef gate = test_gate({.name = "Shared"});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The lambda captures the handle by value, so each thread owns one and also makes and drops
    // 1000 copies, while all of them refer to the same gate object.
    threads.emplace_back([gate] {
      for (int i = 0; i < 1000; ++i) {
        GateRef copy = gate;
        // A failed ASSERT_EQ returns from the lambda alone: it ends this thread's loop, while the
        // other threads and the test body carry on.
        ASSERT_EQ(copy, gate);
      }
    });
  }
  // Joining comes before the last check and before the vector goes out of scope, since destroying
  // a std::thread that is still joinable ends the process.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(gate->id(), "Shared { wires: 1, constants: 0, degree: 1, generators: 0 }");
}

// A value-major batch of B rows: 2 selector columns, 1 lookup selector column, the gate's
// constant; 2 wires. Row k's selector column 1 holds selectors[k].
struct Batch {
  // Two selector columns, one lookup selector column and the gate's own constant make 4. Column j
  // of row k lies at j * rows + k in both vectors.
  static constexpr size_t kConstantsPerRow = 4;
  size_t rows;
  std::vector<F> constants;
  std::vector<F> wires;

  // The number of selectors given sets the number of rows. Most columns change with k, so a mix-up
  // of rows shows in the results: row 2 gets constants 1002, selectors[2], 77 and 5, and wires 11
  // and 13.
  explicit Batch(const std::vector<uint64_t>& selectors) : rows(selectors.size()) {
    constants.resize(kConstantsPerRow * rows);
    wires.resize(2 * rows);
    for (size_t k = 0; k < rows; ++k) {
      // The filter used below reads column 1, so 1000 + k here and 77 in column 2 are values that
      // must not affect the result. Taking either as the selector would change the filter.
      constants[0 * rows + k] = F{1000 + k};
      constants[1 * rows + k] = F{selectors[k]};
      constants[2 * rows + k] = F{77};
      constants[3 * rows + k] = F{3 + k};
      wires[0 * rows + k] = F{5 * k + 1};
      wires[1 * rows + k] = F{k * k + 9};
    }
  }
  EvaluationVarsBaseBatch vars() const { return EvaluationVarsBaseBatch(rows, constants, wires, nullptr); }
  // Row k lifted into the extension.
  std::vector<FE> row_constants(size_t k) const { return column_values(constants, kConstantsPerRow, k); }
  std::vector<FE> row_wires(size_t k) const { return column_values(wires, 2, k); }

 private:
  // Collects one row by stepping a whole column at a time: with 5 rows, row 2 of the constants
  // comes from indices 2, 7, 12 and 17. k must be below rows, as nothing here checks it.
  std::vector<FE> column_values(const std::vector<F>& values, size_t per_row, size_t k) const {
    std::vector<FE> out;
    for (size_t j = 0; j < per_row; ++j) out.push_back(FE::from_base(values[j * rows + k]));
    return out;
  }
};

// Describes gate 1 of a group covering selector values 0 to 2, with its selector in column 1. The
// 2 + 1 selector columns form the prefix that is removed before the gate reads its constant, which
// leaves column 3.
const FilterParams kFilter{.gate_index = 1,
                           .selector_index = 1,
                           .group_range = {0, 3},
                           .num_selectors = 2,
                           .num_lookup_selectors = 1};

TEST(GateDefaults, FilteredBatchEqualsFilteredPointPerRowInBothBatchPaths) {
  // Own rows, rows of the two other gates of the group, a row outside the group, any value.
  const Batch batch({1, 0, 2, NO_GATE_SELECTOR, 12345});
  const lx_test::SquareGate per_row;
  const lx_test::PackedSquareGate packed;
  // Both gates are called through base pointers, so the same checks cover the two ways of
  // evaluating a batch, and both must agree with the single-point result and with the product
  // worked out by hand.
  for (const snark::gates::Gate* gate : {static_cast<const snark::gates::Gate*>(&per_row),
                                         static_cast<const snark::gates::Gate*>(&packed)}) {
    const std::vector<F> res = gate->eval_filtered_base_batch(batch.vars(), kFilter);
    // Two constraints per row, stored constraint by constraint: with 5 rows the result has 10
    // values, and constraint 1 of row 3 is at 1 * 5 + 3 = 8.
    ASSERT_EQ(res.size(), 2 * batch.rows);
    for (size_t k = 0; k < batch.rows; ++k) {
      const std::vector<FE> constants = batch.row_constants(k);
      const std::vector<FE> wires = batch.row_wires(k);
      const std::vector<FE> point = gate->eval_filtered(EvaluationVars{constants, wires, nullptr}, kFilter);
      ASSERT_EQ(point.size(), 2u);
      // The gate sees its own constant only (the three selector columns are stripped).
      const FE filter = snark::gates::compute_filter(1, {0, 3}, constants[1], true);
      // The row here still has its selector columns, so the gate's constant is at index 3, while
      // the gate itself finds it at index 0 after the prefix is removed.
      const std::vector<FE> expected = lx_test::square_constraints(constants[3], wires[0], wires[1]);
      for (size_t j = 0; j < 2; ++j) {
        EXPECT_EQ(point[j], filter * expected[j]) << gate->id() << " row " << k;
        // The batch works in the base field and the point in the extension, so the batch value is
        // lifted before the two are compared.
        EXPECT_EQ(FE::from_base(res[j * batch.rows + k]), point[j]) << gate->id() << " row " << k;
      }
    }
    // Rows of other gates and rows outside the group vanish.
    for (size_t k : {1u, 2u, 3u}) EXPECT_EQ(res[k], F::ZERO);
    // Row 0 carries the gate's own index, so its filter must not be zero. Without this check a
    // filter that wiped out all rows would pass the loop above. Row 4, with selector 12345, is
    // left out of both checks.
    EXPECT_NE(res[0], F::ZERO);
  }
}

TEST(GateDefaults, UnfilteredBatchIsConstraintMajorAndABatchOfOneIsTheConstraintList) {
  const Batch batch({0, 0, 0});
  const lx_test::SquareGate gate;
  snark::plonk::EvaluationVarsBaseBatch vars = batch.vars();
  // The unfiltered call does not remove the selector columns itself. Without this step the gate
  // would read 1000 + k as its constant instead of 3 + k.
  vars.remove_prefix(3);
  const std::vector<F> res = gate.eval_unfiltered_base_batch(vars);
  ASSERT_EQ(res.size(), 6u);
  for (size_t k = 0; k < 3; ++k) {
    // The inputs are spelled out from the Batch formulas, not read back from the batch, so a wrong
    // column or row would show up here.
    const auto c = lx_test::square_constraints(F{3 + k}, F{5 * k + 1}, F{k * k + 9});
    EXPECT_EQ(res[0 * 3 + k], c[0]);
    EXPECT_EQ(res[1 * 3 + k], c[1]);
  }

  // With one row the stride is 1, so index j * 1 + 0 is simply constraint j. The constant 4 and
  // wires 2 and 16 satisfy the first constraint and leave -14 in the second, written as ZERO - 14
  // because the field has no negative numbers.
  const std::vector<F> one_constants = {F{4}};
  const std::vector<F> one_wires = {F{2}, F{16}};
  EXPECT_EQ(gate.eval_unfiltered_base_batch(EvaluationVarsBaseBatch(1, one_constants, one_wires, nullptr)),
            (std::vector<F>{F::ZERO, F::ZERO - F{14}}));
}

TEST(GateDefaults, Stops) {
  const Batch batch({0, 0});
  const lx_test::SquareGate gate;
  EXPECT_FATAL(lx_test::OverflowingGate().eval_filtered_base_batch(batch.vars(), kFilter),
               "gate produced too many constraints");

  FilterParams far = kFilter;
  // A row has 4 constants, at indices 0 to 3, so 4 is the first index past the end. The batch path
  // fails in its strided view and the point path in its slice index, hence two messages for one
  // mistake.
  far.selector_index = 4;
  EXPECT_FATAL(gate.eval_filtered_base_batch(batch.vars(), far), "invalid memory access in PackedStridedView");
  const std::vector<FE> constants = batch.row_constants(0);
  const std::vector<FE> wires = batch.row_wires(0);
  EXPECT_FATAL(gate.eval_filtered(EvaluationVars{constants, wires, nullptr}, far),
               "index out of bounds: the len is 4 but the index is 4");

  FilterParams long_prefix = kFilter;
  // The prefix becomes 3 + 2 = 5 columns out of 4, while selector_index stays valid, so the stop
  // comes from removing the prefix. The point path removes it in two steps: 3 selectors leave 1
  // constant, and taking 2 more starts past that length.
  long_prefix.num_selectors = 3;
  long_prefix.num_lookup_selectors = 2;
  EXPECT_FATAL(gate.eval_filtered(EvaluationVars{constants, wires, nullptr}, long_prefix),
               "range start index 2 out of range for slice of length 1");
  // The batch path removes the prefix in one cut over both rows: 5 columns * 2 rows = 10, past the
  // 4 * 2 = 8 values held.
  EXPECT_FATAL(gate.eval_filtered_base_batch(batch.vars(), long_prefix),
               "range start index 10 out of range for slice of length 8");
}

}  // namespace
