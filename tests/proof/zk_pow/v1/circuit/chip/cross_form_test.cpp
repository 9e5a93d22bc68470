// The legacy chips in circuit: per chip, on random rows, the constraint targets read from
// the witness equal the extension instance's values entry by entry (the base instance is
// held against the extension one in the chips' own tests); on rows of a filled legacy
// trace they vanish where they bind; and the chips whose text the two versions share
// (range tables, input chip, BLAKE3 rounds and initial state) build the same circuit at
// either layout's columns, as does the row counter, whose two first-row forms the builder
// folds into one, while the byte-pair table's hook gives another circuit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/zk_pow/circuit/chip/blake3/chip.h"
#include "proof/zk_pow/v1/circuit/utils/evaluator.h"
#include "tests/proof/snark/stark/circuit_harness.h"
#include "tests/proof/support/v1_trace_fixture.h"
#include "tests/support/recording_evaluator.h"
#include "tests/support/recording_symbolic_evaluator.h"

namespace {

namespace v1chip = zk_pow::v1::circuit::chip;
namespace cur = zk_pow::circuit::chip;
using lx_test::CircuitHarness;
using lx_test::RandomValues;
using lx_test::RecordingSymbolicEvaluator;
using lx_test::V1Layout;
using snark::iop::ExtensionTarget;
using stark::constraint_consumer::RecursiveConstraintConsumer;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using CL = zk_pow::circuit::pearl_layout::PearlLayout;

// A view is a cursor over one row: it starts at the column it is given and moves on as a chip
// reads its cells, so the start column decides which cells the chip sees.
template <class T>
using View = zk_pow::circuit::utils::air_utils::RowView<T>;

// One chip of the legacy layout on a row pair and the public inputs.
struct Chip {
  const char* name;
  // The native form runs the chip on extension values and records each constraint's value; the
  // symbolic form below makes the same call on circuit targets and records targets. Both must emit
  // in the same order, since the tests pair the records by index.
  std::function<void(lx_test::RecordingEvaluator<FE>&, std::span<const FE>, std::span<const FE>, std::span<const FE>)>
      native;
  std::function<void(RecordingSymbolicEvaluator&, std::span<const ExtensionTarget>, std::span<const ExtensionTarget>,
                     std::span<const ExtensionTarget>)>
      symbolic;
};

// Both forms of one generic chip call: e, local, next, pis.
#define LX_CHIP(...)                                                                                         \
  [](lx_test::RecordingEvaluator<FE>& e, std::span<const FE> local, std::span<const FE> next,               \
     std::span<const FE> pis) {                                                                              \
    using T = FE;                                                                                           \
    (void)next, (void)pis;                                                                                  \
    __VA_ARGS__;                                                                                            \
  },                                                                                                        \
      [](RecordingSymbolicEvaluator& e, std::span<const ExtensionTarget> local,                              \
         std::span<const ExtensionTarget> next, std::span<const ExtensionTarget> pis) {                     \
        using T = ExtensionTarget;                                                                          \
        (void)next, (void)pis;                                                                              \
        __VA_ARGS__;                                                                                        \
      }

// The BLAKE3 chip alone, its control fields read from the row and its bytes the row's.
template <class E, class T>
void legacy_blake3_chip(E& e, std::span<const T> local, std::span<const T> next, std::span<const T> pis) {
  // The control fields are gathered through a cursor of their own, so the chip can run without the
  // control chip, which otherwise hands them on as part of its result. The second cursor then
  // starts at the message window, and the eight input bytes go in as a plain slice beside it.
  View<T> fields(local, V1Layout::kBlake3Control);
  const auto control = zk_pow::circuit::chip::control_fields_v1::Blake3ControlFields<T>::consume_fields(fields);
  View<T> view(local, V1Layout::kMsgWindow);
  v1chip::blake3::constraints::eval_constraints(local, next, pis, e, view, control,
                                                local.subspan(V1Layout::kInputBytes, 8));
}

// Start columns follow the legacy layout: four two-column tables at 0, 2, 4 and 6, the byte pairs
// at 8, the control word and its parts at 11..43, the counter at 44 and the input chip from 45.
// Each lambda builds its own view, so no chip depends on another having run before it.
std::vector<Chip> legacy_chips() {
  return {
      {"range u8", LX_CHIP({ View<T> v(local, 0); v1chip::range_table::RangeU8Chip::eval_constraints(e, v, next); })},
      {"range u13", LX_CHIP({ View<T> v(local, 2); v1chip::range_table::RangeU13Chip::eval_constraints(e, v, next); })},
      {"range noise",
       LX_CHIP({ View<T> v(local, 4); v1chip::range_table::RangeNoiseChip::eval_constraints(e, v, next); })},
      {"range i8", LX_CHIP({ View<T> v(local, 6); v1chip::range_table::RangeI8Chip::eval_constraints(e, v, next); })},
      {"i8u8", LX_CHIP({ View<T> v(local, 8); v1chip::i8u8::I8U8Chip::eval_constraints(e, v, next); })},
      {"control", LX_CHIP({
         View<T> v(local, 11);
         v1chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, v);
       })},
      {"row counter",
       LX_CHIP({ View<T> v(local, 44); v1chip::monotonic_increment::MonotonicIncrement::eval_constraints(e, v, next); })},
      {"input", LX_CHIP({ View<T> v(local, 45); v1chip::input::eval_constraints(e, v); })},
      {"blake3", LX_CHIP({ legacy_blake3_chip<decltype(e), T>(e, local, next, pis); })},
  };
}

struct Openings {
  std::vector<FE> local, next, pis;
};

// Wires the openings into a fresh circuit, lets the chip's symbolic form add its gates, generates
// the witness and reads back the value at each recorded target. The result is what the gates
// compute, in emission order.
std::vector<lx_test::RecordedConstraint<FE>> circuit_values(const Chip& chip, const Openings& o) {
  CircuitHarness h;
  const auto local = h.exts(o.local), next = h.exts(o.next), pis = h.exts(o.pis);
  const ExtensionTarget zero = h.builder.constant_extension(FE::ZERO);
  // The challenges can be arbitrary and the filters zero, because the comparison reads each
  // constraint's own recorded target and not the accumulators that the filters and challenges
  // enter.
  RecursiveConstraintConsumer consumer(zero, h.bases(std::vector<F>{F{3}, F{5}, F{7}}), zero, zero, zero);
  RecordingSymbolicEvaluator e(h.builder, consumer);
  chip.symbolic(e, local, next, pis);
  const auto run = h.run();
  // gtest's ASSERT macros need a void function, so a failure is reported here and an empty list
  // returned; the callers' size checks then stop the test before an element is read.
  EXPECT_TRUE(run.satisfied()) << chip.name << ": " << run.outcome();
  std::vector<lx_test::RecordedConstraint<FE>> out;
  if (!run.satisfied()) return out;
  // The index is the number of records copied so far, hence 0, 1, 2 and so on.
  for (const auto& r : e.records()) out.push_back({out.size(), r.kind, run.witness->get_extension_target(r.target)});
  return out;
}

TEST(V1CrossForm, CircuitValuesEqualTheExtensionInstancePerChip) {
  RandomValues random(40);
  // Braced initializers are evaluated left to right, so the three draws leave the generator in a
  // fixed order. Random rows do not satisfy the constraints, so a wrong term shows as a differing
  // value and is not hidden behind a zero.
  const Openings o{random.exts(V1Layout::kNumColumns), random.exts(V1Layout::kNumColumns),
                   random.exts(V1Layout::kNumPublicInputs)};
  size_t total = 0;
  for (const Chip& chip : legacy_chips()) {
    lx_test::RecordingEvaluator<FE> native;
    chip.native(native, o.local, o.next, o.pis);
    const auto got = circuit_values(chip, o);
    // The counts must agree before the loop indexes both lists with i.
    ASSERT_EQ(got.size(), native.records().size()) << chip.name;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].kind, native.records()[i].kind) << chip.name << " " << i;
      ASSERT_EQ(got[i].value, native.records()[i].value) << chip.name << " " << i;
    }
    total += got.size();
  }
  // The input columns give 56 (12 from the four range tables, 8 byte pairs, 31 control, 2 counter,
  // 3 input) and the BLAKE3 chip 1262. The sum catches a chip missing from the list, or a
  // constraint missing from both forms, which the comparison per chip would pass.
  EXPECT_EQ(total, 56u + 1262);
}

// Row pairs of a filled legacy trace (the first, a compression's, the wrap), lifted to
// openings: in circuit every constraint of columns 0..1186 that binds the pair vanishes.
TEST(V1CrossForm, CircuitVanishesOnRowsOfAFilledTrace) {
  const auto t = lx_test::make_v1_blake_trace(lx_test::mined_v1_share(7));
  const auto pis = lx_test::v1_public_inputs(t);
  // Embeds base cells in the extension. A constraint with base coefficients then takes the image
  // of its base value, so it is zero here exactly when it is zero over the base field.
  auto lift = [](std::span<const F> v) {
    std::vector<FE> out;
    for (const F x : v) out.push_back(FE::from_base(x));
    return out;
  };
  // Wrapping the joint evaluation as one Chip lets circuit_values treat it like a single chip,
  // with one running index over all its constraints.
  const Chip all{"columns 0..1186",
                 [](lx_test::RecordingEvaluator<FE>& e, std::span<const FE> local, std::span<const FE> next,
                    std::span<const FE> p) { lx_test::eval_v1_through_blake(e, local, next, p); },
                 [](RecordingSymbolicEvaluator& e, std::span<const ExtensionTarget> local,
                    std::span<const ExtensionTarget> next,
                    std::span<const ExtensionTarget> p) { lx_test::eval_v1_through_blake(e, local, next, p); }};
  for (const size_t r : {size_t{0}, size_t{83}, t.rows - 1}) {
    SCOPED_TRACE(r);
    // Each call builds and solves a whole circuit, so every row added to the list above costs
    // another one. For the last row, next_row gives row 0.
    const auto records = circuit_values(all, Openings{lift(t.row(r)), lift(t.next_row(r)), lift(pis)});
    ASSERT_EQ(records.size(), 56u + 1262);
    for (const auto& record : records) {
      // The flags tell whether the pair starts at the first or at the last row. A constraint that
      // does not bind there is skipped, as its value may well be non-zero: a table's start value
      // is required of row 0, not of row 83.
      if (record.applies(r == 0, r + 1 == t.rows)) {
        EXPECT_TRUE(record.value.is_zero()) << record.index;
      }
    }
  }
}

// The digest of the circuit that one chip builds on fresh targets: a row pair of `width`
// columns, 48 public inputs, three challenges and the filters, the accumulators public.
snark::hash::HashOut chip_digest(size_t width,
                                 const std::function<void(zk_pow::circuit::utils::symbolic_evaluator::SymbolicEvaluator&,
                                                          std::span<const ExtensionTarget>,
                                                          std::span<const ExtensionTarget>,
                                                          std::span<const ExtensionTarget>)>& chip) {
  // No witness is set and nothing is proved; the circuit is only built. Its digest stands for
  // gates, constants and wiring together, so two chips can be compared without evaluating a
  // constraint.
  snark::plonk::CircuitBuilder b(lx_test::ci_recursion_sizes().inner_config);
  const auto local = b.add_virtual_extension_targets(width), next = b.add_virtual_extension_targets(width);
  const auto pis = b.add_virtual_extension_targets(CL::kNumPublicInputs);
  const ExtensionTarget zero = b.constant_extension(FE::ZERO);
  // Challenges and filters are free targets here, unlike in circuit_values. As zero constants they
  // could let the builder fold filtered constraints away, and different chips might then build the
  // same circuit.
  RecursiveConstraintConsumer consumer(zero, b.add_virtual_targets(3), b.add_virtual_extension_target(),
                                       b.add_virtual_extension_target(), b.add_virtual_extension_target());
  // Both sides of a pair pass through this evaluator type, so differing digests come from the chip
  // call and its columns.
  zk_pow::v1::circuit::utils::symbolic_evaluator::SymbolicEvaluator e(b, consumer);
  chip(e, local, next, pis);
  // An accumulator is an extension element and adds two public inputs, which makes the combined
  // constraints outputs of the circuit.
  for (const ExtensionTarget& acc : consumer.accumulators()) b.add_public_input(acc[0]), b.add_public_input(acc[1]);
  return snark::plonk::build_with_options<snark::plonk::PoseidonGoldilocksConfig>(std::move(b), true)
      .verifier_part.circuit_digest;
}

TEST(V1CrossForm, SharedTextSameGatesHooksOtherGates) {
  using SE = zk_pow::circuit::utils::symbolic_evaluator::SymbolicEvaluator;
  using Span = std::span<const ExtensionTarget>;
  using Fn = std::function<void(SE&, Span, Span, Span)>;
  struct Pair {
    const char* name;
    Fn legacy, current;
    // Tells which way the digests must compare. A false entry is a real check too: if both
    // byte-pair chips came to build one circuit, the test would fail.
    bool same;
  };
  // Returns the shared BLAKE3 calls bound to one layout's five column offsets. The inner lambda
  // captures them by value because it outlives this call.
  const auto rounds = [](size_t state, size_t round_msg, size_t first_round, size_t cv, size_t tweak) {
    return [=](SE& e, Span local, Span next, Span) {
      View<ExtensionTarget> view(local, state);
      // The first-round flag is used twice: the next row's value goes into the round transition,
      // this row's into the initial-state check. The transition must run first, since it yields
      // the block0 that the check takes.
      const auto t = cur::blake3::blake3_eval_transition_constraints(e, view, local.subspan(round_msg, 16),
                                                                     next.subspan(state), next[first_round]);
      cur::blake3::verify_init_state(e, t.block0, local[first_round], local.subspan(cv, 8), next[tweak]);
    };
  };
  const std::vector<Pair> pairs = {
      {"range tables",
       [](SE& e, Span local, Span next, Span) {
         // One cursor serves all four tables, each leaving it two columns further on. The calls
         // must therefore keep the column order u8, u13, noise, i8.
         View<ExtensionTarget> v(local);
         v1chip::range_table::RangeU8Chip::eval_constraints(e, v, next);
         v1chip::range_table::RangeU13Chip::eval_constraints(e, v, next);
         v1chip::range_table::RangeNoiseChip::eval_constraints(e, v, next);
         v1chip::range_table::RangeI8Chip::eval_constraints(e, v, next);
       },
       [](SE& e, Span local, Span next, Span) {
         View<ExtensionTarget> v(local);
         cur::range_table::RangeU8Chip::eval_constraints(e, v, next);
         cur::range_table::RangeU13Chip::eval_constraints(e, v, next);
         cur::range_table::RangeNoiseChip::eval_constraints(e, v, next);
         cur::range_table::RangeI8Chip::eval_constraints(e, v, next);
       },
       true},
      {"input chip",
       [](SE& e, Span local, Span, Span) {
         View<ExtensionTarget> v(local, V1Layout::kInput);
         v1chip::input::eval_constraints(e, v);
       },
       [](SE& e, Span local, Span, Span) {
         View<ExtensionTarget> v(local, CL::kInput);
         cur::input::constraints::eval_constraints(e, v);
       },
       true},
      {"BLAKE3 rounds and initial state",
       rounds(V1Layout::kState, V1Layout::kRoundMsg, V1Layout::kFirstRoundControl, V1Layout::kInputCv,
              V1Layout::kLinkOrTweak),
       rounds(CL::kState, CL::kRoundMsg, CL::kFirstRoundControl, CL::kInputCv, CL::kLinkOrTweak), true},
      {"byte pairs (first-row form)",
       [](SE& e, Span local, Span next, Span) {
         // Both sides read from column 8, so the digests differ through the chips' own constraints
         // and not through a shifted column.
         View<ExtensionTarget> v(local, 8);
         v1chip::i8u8::I8U8Chip::eval_constraints(e, v, next);
       },
       [](SE& e, Span local, Span next, Span) {
         View<ExtensionTarget> v(local, 8);
         cur::i8u8::I8U8Chip::eval_constraints(e, v, next);
       },
       false},
      // x and x − 0 are one circuit: the builder folds the subtraction of the zero constant.
      {"row counter (first-row form)",
       [](SE& e, Span local, Span next, Span) {
         View<ExtensionTarget> v(local, 44);
         v1chip::monotonic_increment::MonotonicIncrement::eval_constraints(e, v, next);
       },
       [](SE& e, Span local, Span next, Span) {
         View<ExtensionTarget> v(local, 44);
         cur::monotonic_increment::MonotonicIncrement::eval_constraints(e, v, next);
       },
       true},
  };
  // The current layout's width serves both sides, so the legacy columns used above must lie inside
  // it too.
  const size_t width = CL::kNumColumns;
  for (const Pair& p : pairs) {
    const auto legacy = chip_digest(width, p.legacy), current = chip_digest(width, p.current);
    if (p.same) {
      EXPECT_EQ(legacy, current) << p.name;
    } else {
      // Different gates do not imply different values: the two byte-pair forms agree on each
      // constraint's value and still build different circuits.
      EXPECT_NE(legacy, current) << p.name;
    }
  }
}

}  // namespace
