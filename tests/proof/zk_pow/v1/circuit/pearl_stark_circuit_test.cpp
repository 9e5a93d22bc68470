// The legacy AIR in three forms: on random base openings the base, extension and circuit
// instances give the same 1437 values and kinds entry by entry (the circuit's read from
// the witness), and on random extension openings the extension and circuit instances; on
// rows of the mined share's trace every binding constraint vanishes in circuit; the
// legacy PearlStark's eval_ext_circuit folds like its eval_packed_generic; and its
// fifteen lookups (246 helper columns over three challenges) fold in circuit like the
// native ones.
#include "proof/zk_pow/v1/circuit/pearl_stark_circuit.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/stark/lookup_circuit.h"
#include "tests/proof/support/pearl_stark_circuit_checks.h"
#include "tests/proof/snark/stark/circuit_harness.h"
#include "tests/proof/support/v1_stark_fixture.h"
#include "tests/support/recording_evaluator.h"
#include "tests/support/recording_symbolic_evaluator.h"

namespace {

namespace ps = zk_pow::v1::circuit::pearl_stark;
using lx_test::CircuitHarness;
using lx_test::RandomValues;
using lx_test::RecordingSymbolicEvaluator;
using snark::iop::ExtensionTarget;
using stark::constraint_consumer::RecursiveConstraintConsumer;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using L = lx_test::V1Layout;

// The number of constraints one evaluation emits for a row and its successor. Adding or dropping a
// constraint in the AIR changes it, and the size checks below fail until it is updated.
constexpr size_t kPerRowPair = 1437;

struct Openings {
  std::vector<FE> local, next, pis;
};

// Embeds base values in the extension field, so one set of openings can feed the base, extension
// and circuit evaluations.
std::vector<FE> lift(std::span<const F> v) {
  std::vector<FE> out;
  for (const F x : v) out.push_back(FE::from_base(x));
  return out;
}

// Builds a circuit that evaluates the constraints on o, runs it, and reads each recorded target
// back from the witness. The targets have no values until the run is done.
std::vector<lx_test::RecordedConstraint<FE>> circuit_records(const Openings& o) {
  CircuitHarness h;
  const std::vector<ExtensionTarget> local = h.exts(o.local), next = h.exts(o.next), pis = h.exts(o.pis);
  const ExtensionTarget zero = h.builder.constant_extension(FE::ZERO);
  // The consumer is needed to drive the evaluator, but its accumulators are not read here, so
  // fixed challenges and zero filters are enough.
  RecursiveConstraintConsumer consumer(zero, h.bases(std::vector<F>{F{3}, F{5}, F{7}}), zero, zero, zero);
  RecordingSymbolicEvaluator e(h.builder, consumer);
  zk_pow::v1::circuit::pearl_air::eval_constraints(zk_pow::v1::circuit::pearl_air::PearlChips{},
                                                   std::span<const ExtensionTarget>(local),
                                                   std::span<const ExtensionTarget>(next),
                                                   std::span<const ExtensionTarget>(pis), e);
  const lx_test::CheckedCircuit<> run = h.run();
  EXPECT_TRUE(run.satisfied()) << run.outcome();
  std::vector<lx_test::RecordedConstraint<FE>> out;
  // An empty result makes the callers' size checks fail, instead of reading values from a failed
  // run.
  if (!run.satisfied()) return out;
  // The index is the position in emission order, which lets callers compare entry by entry with
  // the native records.
  for (const auto& r : e.records()) out.push_back({out.size(), r.kind, run.witness->get_extension_target(r.target)});
  return out;
}

// P is the base field or the extension; the same constraint code runs over either, without a
// circuit.
template <class P>
std::vector<lx_test::RecordedConstraint<P>> native_records(std::span<const P> local, std::span<const P> next,
                                                           std::span<const P> pis) {
  lx_test::RecordingEvaluator<P> e;
  zk_pow::v1::circuit::pearl_air::eval_constraints(zk_pow::v1::circuit::pearl_air::PearlChips{}, local, next, pis, e);
  return e.records();
}

}  // namespace

TEST(V1PearlStarkCircuit, BaseExtensionAndCircuitGiveTheSameValues) {
  RandomValues random(21);
  const std::vector<F> local = random.bases(L::kNumColumns), next = random.bases(L::kNumColumns),
                       pis = random.bases(L::kNumPublicInputs);
  const auto base = native_records<F>(local, next, pis);
  const Openings lifted{lift(local), lift(next), lift(pis)};
  const auto ext = native_records<FE>(lifted.local, lifted.next, lifted.pis);
  const auto circuit = circuit_records(lifted);
  // The sizes must match before the loop indexes all three lists together.
  ASSERT_EQ(base.size(), kPerRowPair);
  ASSERT_EQ(ext.size(), kPerRowPair);
  ASSERT_EQ(circuit.size(), kPerRowPair);
  for (size_t i = 0; i < kPerRowPair; ++i) {
    ASSERT_EQ(ext[i].value, FE::from_base(base[i].value)) << i;
    ASSERT_EQ(circuit[i].value, ext[i].value) << i;
    ASSERT_EQ(circuit[i].kind, base[i].kind) << i;
    ASSERT_EQ(ext[i].kind, base[i].kind) << i;
  }

  // Lifted base values have a zero second coordinate, so mistakes in extension arithmetic could
  // cancel out above. Full extension openings exercise both coordinates.
  const Openings o{random.exts(L::kNumColumns), random.exts(L::kNumColumns), random.exts(L::kNumPublicInputs)};
  const auto expected = native_records<FE>(o.local, o.next, o.pis);
  const auto got = circuit_records(o);
  ASSERT_EQ(got.size(), expected.size());
  size_t nonzero = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].kind, expected[i].kind) << i;
    ASSERT_EQ(got[i].value, expected[i].value) << i;
    nonzero += got[i].value.is_zero() ? 0 : 1;
  }
  // More than 718 values must be nonzero, since two evaluations that returned zeros throughout
  // would also agree.
  EXPECT_GT(nonzero, kPerRowPair / 2);
}

TEST(V1PearlStarkCircuit, ConstraintsVanishOnRowsOfTheMinedTrace) {
  const auto& t = lx_test::mined_v1_trace();
  // The first and last rows bring in the constraints bound to the boundaries; the other two lie
  // inside the trace.
  for (const size_t r : {size_t{0}, size_t{83}, size_t{2183}, t.rows() - 1}) {
    SCOPED_TRACE(r);
    const auto records = circuit_records(Openings{lift(t.row(r)), lift(t.next_row(r)), lift(t.public_inputs())});
    ASSERT_EQ(records.size(), kPerRowPair);
    for (const auto& record : records) {
      // A constraint for the first row, the last row or transitions may be nonzero where its kind
      // does not bind, so those records are skipped.
      if (record.applies(r == 0, r + 1 == t.rows())) {
        EXPECT_TRUE(record.value.is_zero()) << record.index;
      }
    }
  }
}

// The STARK's two entry points: eval_ext_circuit's accumulators equal eval_packed_generic's
// over extension values, with every filter of the consumer in play.
TEST(V1PearlStarkCircuit, EvalExtCircuitFoldsLikeEvalPackedGeneric) {
  RandomValues random(23);
  const Openings o{random.exts(L::kNumColumns), random.exts(L::kNumColumns), random.exts(L::kNumPublicInputs)};
  const std::vector<F> alphas = random.bases(3);
  // The filters are drawn independently and match no real evaluation point. The two folds must
  // agree as algebra for whatever values they get, and nonzero filters keep the filtered
  // constraints visible in the sums.
  const FE z_last = random.ext(), first = random.ext(), last = random.ext();
  // The native consumer works in the extension field and needs lifted challenges, while the
  // circuit consumer takes them as base targets.
  std::vector<FE> lifted;
  for (const F a : alphas) lifted.push_back(FE::from_base(a));
  stark::constraint_consumer::ConstraintConsumer<FE> native(lifted, z_last, first, last);
  const ps::PearlStark stark;
  stark.eval_packed_generic(stark::FrameOf<ps::PearlStark, FE>::from_values(o.local, o.next, o.pis), native);

  CircuitHarness h;
  const std::vector<ExtensionTarget> l = h.exts(o.local), n = h.exts(o.next), p = h.exts(o.pis);
  // The filters go in the same order as in the native consumer: z_last, first, last. Swapping two
  // would weight the constraints differently and break the equality.
  RecursiveConstraintConsumer circuit(h.builder.constant_extension(FE::ZERO), h.bases(alphas), h.ext(z_last),
                                      h.ext(first), h.ext(last));
  stark.eval_ext_circuit(h.builder, stark::CircuitFrameOf<ps::PearlStark>::from_values(l, n, p), circuit);
  // These are targets, one per challenge; their values are read from the witness after the run.
  const std::vector<ExtensionTarget> accumulators = circuit.accumulators();
  const lx_test::CheckedCircuit<> run = h.run();
  ASSERT_TRUE(run.satisfied()) << run.outcome();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(run.witness->get_extension_target(accumulators[i]), native.accumulators()[i]);
}

TEST(V1PearlStarkCircuit, LookupConstraintsFoldLikeTheNativeOnes) {
  // 82 helper columns for each of the three challenges give the 246 expected in total.
  lx_test::expect_lookups_fold_in_circuit_like_native(ps::PearlStark{}, ps::stark_config(2, 18), 3u * 82, 25);
}
