// The pearl AIR in circuit: its constraint targets, listed in emission order by a
// recording wrapper around the symbolic evaluator and read from the witness, equal the
// extension instance's values entry by entry on random openings, and vanish where they
// bind on openings made of a real trace's rows; the constants it asks for again and again
// are registered once; and the fifteen lookups in circuit fold like the native ones.
#include "proof/zk_pow/circuit/pearl_stark_circuit.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/stark/lookup_circuit.h"
#include "proof/zk_pow/circuit/chip/i8u8/i8u8.h"
#include "proof/zk_pow/circuit/pearl_air.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/circuit/utils/symbolic_evaluator.h"
#include "tests/proof/support/pearl_stark_circuit_checks.h"
#include "tests/proof/snark/stark/circuit_harness.h"
#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/support/recording_evaluator.h"
#include "tests/support/recording_symbolic_evaluator.h"

namespace {

namespace ps = zk_pow::circuit::pearl_stark;
using lx_test::CircuitHarness;
using lx_test::ConstraintKind;
using lx_test::RandomValues;
using snark::iop::ExtensionTarget;
using stark::constraint_consumer::RecursiveConstraintConsumer;
using zk_pow::circuit::utils::symbolic_evaluator::SymbolicEvaluator;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using L = lx_test::PearlLayout;

constexpr size_t kPerRowPair = 1449;

using lx_test::RecordingSymbolicEvaluator;

struct Openings {
  std::vector<FE> local, next, pis;
};

// The composition in circuit on the openings: its records' values from the witness.
std::vector<lx_test::RecordedConstraint<FE>> circuit_records(const Openings& o) {
  CircuitHarness h;
  const std::vector<ExtensionTarget> local = h.exts(o.local), next = h.exts(o.next), pis = h.exts(o.pis);
  const ExtensionTarget zero = h.builder.constant_extension(FE::ZERO);
  RecursiveConstraintConsumer consumer(zero, h.bases(std::vector<F>{F{3}, F{5}, F{7}}), zero, zero, zero);
  RecordingSymbolicEvaluator e(h.builder, consumer);
  zk_pow::circuit::pearl_air::eval_constraints(zk_pow::circuit::pearl_air::PearlChips{},
                                               std::span<const ExtensionTarget>(local),
                                               std::span<const ExtensionTarget>(next),
                                               std::span<const ExtensionTarget>(pis), e);
  const lx_test::CheckedCircuit<> run = h.run();
  EXPECT_TRUE(run.satisfied()) << run.outcome();
  std::vector<lx_test::RecordedConstraint<FE>> out;
  if (!run.satisfied()) return out;
  for (const auto& r : e.records()) out.push_back({out.size(), r.kind, run.witness->get_extension_target(r.target)});
  return out;
}

std::vector<lx_test::RecordedConstraint<FE>> native_records(const Openings& o) {
  lx_test::RecordingEvaluator<FE> e;
  zk_pow::circuit::pearl_air::eval_constraints(zk_pow::circuit::pearl_air::PearlChips{}, std::span<const FE>(o.local),
                                               std::span<const FE>(o.next), std::span<const FE>(o.pis), e);
  return e.records();
}

TEST(PearlStarkCircuit, ConstraintTargetsEqualTheExtensionInstanceEntryByEntry) {
  RandomValues random(11);
  const Openings o{random.exts(L::kNumColumns), random.exts(L::kNumColumns), random.exts(L::kNumPublicInputs)};
  const auto expected = native_records(o);
  const auto got = circuit_records(o);
  ASSERT_EQ(expected.size(), kPerRowPair);
  ASSERT_EQ(got.size(), expected.size());
  size_t nonzero = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].kind, expected[i].kind) << i;
    ASSERT_EQ(got[i].value, expected[i].value) << i;
    nonzero += got[i].value.is_zero() ? 0 : 1;
  }
  EXPECT_GT(nonzero, kPerRowPair / 2);
}

// Row pairs of a real share's generated trace (the first, a middle and the wrap from the
// last row to row 0), lifted to openings: every constraint that binds the pair vanishes.
TEST(PearlStarkCircuit, ConstraintsVanishOnRowsOfARealTrace) {
  const auto t = lx_test::build_generated_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  auto lift = [](std::span<const F> v) {
    std::vector<FE> out;
    for (const F x : v) out.push_back(FE::from_base(x));
    return out;
  };
  for (const size_t r : {size_t{0}, size_t{21}, t.rows() - 1}) {
    SCOPED_TRACE(r);
    const auto records = circuit_records(Openings{lift(t.row(r)), lift(t.next_row(r)), lift(t.trace.public_inputs)});
    ASSERT_EQ(records.size(), kPerRowPair);
    for (const auto& record : records) {
      if (record.applies(r == 0, r + 1 == t.rows())) {
        EXPECT_TRUE(record.value.is_zero()) << record.index;
      }
    }
  }
}

// After one evaluation the constants of the in-line blocks (0..16 three times, 256, 257,
// -32640, 32639, 8192, 2^26) are registered, each once: asking for them again adds no
// target.
TEST(PearlStarkCircuit, RepeatedConstantsAreRegisteredOnce) {
  snark::plonk::CircuitBuilder builder(lx_test::ci_recursion_sizes().inner_config);
  const std::vector<ExtensionTarget> local = builder.add_virtual_extension_targets(L::kNumColumns);
  const std::vector<ExtensionTarget> pis = builder.add_virtual_extension_targets(L::kNumPublicInputs);
  const ExtensionTarget zero = builder.constant_extension(FE::ZERO);
  RecursiveConstraintConsumer consumer(zero, builder.add_virtual_targets(3), zero, zero, zero);
  SymbolicEvaluator e(builder, consumer);
  const auto frame = stark::CircuitFrameOf<ps::PearlStark>::from_values(local, local, pis);
  ps::PearlStark{}.eval_ext_circuit(builder, frame, consumer);
  const uint64_t targets = builder.num_virtual_targets();
  const size_t constants = builder.state().constant_targets.size();
  for (int round = 0; round < 3; ++round) (void)zk_pow::circuit::utils::air_utils::small_constants(e);
  for (const int32_t c : {256, 257, zk_pow::circuit::chip::i8u8::kFirstPair, zk_pow::circuit::chip::i8u8::kLastPair,
                          8192, 1 << 26}) {
    const ExtensionTarget t = e.i32(c);
    EXPECT_EQ(builder.target_as_constant(t[0]), F::from_noncanonical_i64(c)) << c;
  }
  EXPECT_EQ(builder.num_virtual_targets(), targets);
  EXPECT_EQ(builder.state().constant_targets.size(), constants);
}

// The fifteen lookups (252 helper columns over three challenges) in circuit, on random
// openings, fold like eval_packed_lookups_generic.
TEST(PearlStarkCircuit, LookupConstraintsFoldLikeTheNativeOnes) {
  lx_test::expect_lookups_fold_in_circuit_like_native(ps::PearlStark{}, ps::stark_config(2, 18), 252, 13);
}

}  // namespace
