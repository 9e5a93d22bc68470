// The symbolic evaluator against its builder-call table: every operation, built once
// through the evaluator and once by the table's gadget calls written out here, gives the
// same committed circuit digest; run on a witness it takes the native extension
// evaluator's values and accumulators. Plus what it must not simplify away and what it
// must not add.
#include "proof/zk_pow/circuit/utils/symbolic_evaluator.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"
#include "tests/proof/snark/stark/circuit_harness.h"

namespace {

using snark::gadgets::arithmetic_extension;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;
using stark::constraint_consumer::RecursiveConstraintConsumer;
using zk_pow::circuit::utils::native_evaluator::NativeEvaluator;
using zk_pow::circuit::utils::symbolic_evaluator::SymbolicEvaluator;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// inner_product needs all four inputs, pairing x[0], x[1] with x[2], x[3]. Three challenges make
// each constraint fold into three separate accumulators.
constexpr size_t kInputs = 4;
constexpr size_t kAlphas = 3;

// The consumer's state as the written-out calls keep it.
struct Accumulators {
  // alphas[i] belongs with accs[i]. The challenges are base-field targets, while the accumulators
  // and the three filters are extension targets.
  std::vector<Target> alphas;
  std::vector<ExtensionTarget> accs;
  ExtensionTarget z_last, first, last;
};

// The table's rows, by hand: one = (1, 0), zero = (0, 0) from constant_extension, and
// A(c0, c1, m0, m1, a) = arithmetic_extension.
struct WrittenOut {
  CircuitBuilder& b;
  Accumulators& s;

  ExtensionTarget one() { return b.constant_extension(FE::ONE); }
  ExtensionTarget zero() { return b.constant_extension(FE::ZERO); }
  // Computes c0 * m0 * m1 + c1 * a. The other helpers are choices of its constants and operands,
  // so each adds its arithmetic through this one gadget.
  ExtensionTarget A(F c0, F c1, ExtensionTarget m0, ExtensionTarget m1, ExtensionTarget a) {
    return arithmetic_extension(b, c0, c1, m0, m1, a);
  }
  ExtensionTarget add(ExtensionTarget x, ExtensionTarget y) {
    // An addition goes through the multiply-add as 1 * one * x + 1 * y, with the constant (1, 0)
    // requested before the operation. sub differs in c1 = -1.
    const ExtensionTarget o = one();
    return A(F::ONE, F::ONE, o, x, y);
  }
  ExtensionTarget sub(ExtensionTarget x, ExtensionTarget y) {
    const ExtensionTarget o = one();
    return A(F::ONE, F::NEG_ONE, o, x, y);
  }
  ExtensionTarget mul(ExtensionTarget x, ExtensionTarget y) {
    // The gadget takes an addend even for a plain product, so the zero target stands there with c1
    // = 0.
    const ExtensionTarget z = zero();
    return A(F::ONE, F::ZERO, x, y, z);
  }
  void constraint(ExtensionTarget c) {
    // Each fold replaces the accumulator's target with that of alpha * acc + c. Later folds build
    // on it, so constraints must be written in the order the evaluator emits them.
    for (size_t i = 0; i < std::min(s.alphas.size(), s.accs.size()); ++i) {
      // The challenge is a base target, so it enters the extension operation as the pair (alpha,
      // 0).
      const Target z = b.constant(F::ZERO);
      s.accs[i] = A(F::ONE, F::ONE, ExtensionTarget{{s.alphas[i], z}}, s.accs[i], c);
    }
  }
  // Multiplies by the filter before folding, so the product is built once and shared by the
  // accumulators. Filtering inside the loop would ask for it once per challenge.
  void filtered(ExtensionTarget c, ExtensionTarget filter) {
    const ExtensionTarget z = zero();
    constraint(A(F::ONE, F::ZERO, c, filter, z));
  }
};

struct Case {
  const char* name;
  // Through the evaluator, natively (extension values) or symbolically.
  std::function<ExtensionTarget(SymbolicEvaluator&, std::span<const ExtensionTarget>)> symbolic;
  std::function<FE(NativeEvaluator<FE>&, std::span<const FE>)> native;
  std::function<ExtensionTarget(WrittenOut&, std::span<const ExtensionTarget>)> written;
};

// Both forms of one generic evaluator expression.
#define LX_EVALUATOR_OP(expr)                                                                              \
  [](SymbolicEvaluator& e, std::span<const ExtensionTarget> x) -> ExtensionTarget { return expr; },       \
      [](NativeEvaluator<FE>& e, std::span<const FE> x) -> FE { return expr; }

// Every case must return a target. Operations that yield nothing, such as the constraints, return
// x[0] through a comma expression, and their effect is seen in the accumulators instead.
std::vector<Case> cases() {
  return {
      {"add", LX_EVALUATOR_OP(e.add(x[0], x[1])), [](WrittenOut& w, auto x) { return w.add(x[0], x[1]); }},
      {"sub", LX_EVALUATOR_OP(e.sub(x[0], x[1])), [](WrittenOut& w, auto x) { return w.sub(x[0], x[1]); }},
      {"mul", LX_EVALUATOR_OP(e.mul(x[0], x[1])), [](WrittenOut& w, auto x) { return w.mul(x[0], x[1]); }},
      {"mad", LX_EVALUATOR_OP(e.mad(x[0], x[1], x[2])),
       [](WrittenOut& w, auto x) { return w.A(F::ONE, F::ONE, x[0], x[1], x[2]); }},
      {"msub", LX_EVALUATOR_OP(e.msub(x[0], x[1], x[2])),
       [](WrittenOut& w, auto x) { return w.A(F::ONE, F::NEG_ONE, x[0], x[1], x[2]); }},
      {"i32(-1) times x", LX_EVALUATOR_OP(e.mul(e.i32(-1), x[0])),
       [](WrittenOut& w, auto x) {
         const ExtensionTarget c = w.b.constant_extension(FE::from_base(F::NEG_ONE));
         return w.mul(c, x[0]);
       }},
      {"u64(2^64 - 1) times x", LX_EVALUATOR_OP(e.mul(e.u64(~uint64_t{0}), x[0])),
       [](WrittenOut& w, auto x) {
         // u64 accepts a word above p and reduces it, so 2^64 - 1 becomes 2^32 - 2 = 0xfffffffe.
         // from_canonical_u64 is handed the value already reduced.
         const ExtensionTarget c = w.b.constant_extension(FE::from_canonical_u64(0xfffffffe));
         return w.mul(c, x[0]);
       }},
      {"scalar", LX_EVALUATOR_OP(e.scalar(x[3])), [](WrittenOut&, auto x) { return x[3]; }},
      {"constraint", LX_EVALUATOR_OP((e.constraint(x[0]), x[0])),
       [](WrittenOut& w, auto x) { return (w.constraint(x[0]), x[0]); }},
      {"constraint_transition", LX_EVALUATOR_OP((e.constraint_transition(x[0]), x[0])),
       [](WrittenOut& w, auto x) { return (w.filtered(x[0], w.s.z_last), x[0]); }},
      {"constraint_first_row", LX_EVALUATOR_OP((e.constraint_first_row(x[0]), x[0])),
       [](WrittenOut& w, auto x) { return (w.filtered(x[0], w.s.first), x[0]); }},
      {"constraint_last_row", LX_EVALUATOR_OP((e.constraint_last_row(x[0]), x[0])),
       [](WrittenOut& w, auto x) { return (w.filtered(x[0], w.s.last), x[0]); }},
      {"polyval of none", LX_EVALUATOR_OP(e.polyval(x.first(0), x[0])), [](WrittenOut& w, auto) { return w.zero(); }},
      {"polyval of one", LX_EVALUATOR_OP(e.polyval(x.first(1), x[3])), [](WrittenOut&, auto x) { return x[0]; }},
      {"polyval of three", LX_EVALUATOR_OP(e.polyval(x.first(3), x[3])),
       [](WrittenOut& w, auto x) {
         // Horner starts from the top coefficient, so three coefficients cost two operations: x[2]
         // * x[3] + x[1], then that times x[3] plus x[0]. Starting from a zero accumulator would
         // ask for a third.
         const ExtensionTarget acc = w.A(F::ONE, F::ONE, x[2], x[3], x[1]);
         return w.A(F::ONE, F::ONE, acc, x[3], x[0]);
       }},
      {"constraint_eq", LX_EVALUATOR_OP((e.constraint_eq(x[0], x[1]), x[0])),
       [](WrittenOut& w, auto x) { return (w.constraint(w.sub(x[0], x[1])), x[0]); }},
      {"constraint_eq_if", LX_EVALUATOR_OP((e.constraint_eq_if(x[2], x[0], x[1]), x[0])),
       [](WrittenOut& w, auto x) {
         const ExtensionTarget d = w.sub(x[0], x[1]);
         return (w.constraint(w.mul(x[2], d)), x[0]);
       }},
      {"constraint_bool", LX_EVALUATOR_OP((e.constraint_bool(x[1]), x[0])),
       [](WrittenOut& w, auto x) { return (w.constraint(w.A(F::ONE, F::NEG_ONE, x[1], x[1], x[1])), x[0]); }},
      {"constraint_transition_eq", LX_EVALUATOR_OP((e.constraint_transition_eq(x[0], x[1]), x[0])),
       [](WrittenOut& w, auto x) { return (w.filtered(w.sub(x[0], x[1]), w.s.z_last), x[0]); }},
      {"constraint_first_row_eq", LX_EVALUATOR_OP((e.constraint_first_row_eq(x[0], x[1]), x[0])),
       [](WrittenOut& w, auto x) { return (w.filtered(w.sub(x[0], x[1]), w.s.first), x[0]); }},
      {"constraint_last_row_eq", LX_EVALUATOR_OP((e.constraint_last_row_eq(x[0], x[1]), x[0])),
       [](WrittenOut& w, auto x) { return (w.filtered(w.sub(x[0], x[1]), w.s.last), x[0]); }},
      {"xor_bit", LX_EVALUATOR_OP(e.xor_bit(x[0], x[1])),
       [](WrittenOut& w, auto x) {
         // x[0] + x[1] - 2 * x[0] * x[1] in four operations. The doubling is t + t, not a product
         // with 2, and the named locals fix the order of the builder calls, which nested arguments
         // would leave unspecified.
         const ExtensionTarget t = w.mul(x[0], x[1]);
         const ExtensionTarget u = w.add(t, t);
         const ExtensionTarget s = w.add(x[0], x[1]);
         return w.sub(s, u);
       }},
      {"mux", LX_EVALUATOR_OP(e.mux(x[2], x[0], x[1])),
       [](WrittenOut& w, auto x) {
         // x[2] * (x[1] - x[0]) + x[0], so a selector of 0 gives x[0] and 1 gives x[1].
         const ExtensionTarget d = w.sub(x[1], x[0]);
         return w.A(F::ONE, F::ONE, x[2], d, x[0]);
       }},
      {"inner_product", LX_EVALUATOR_OP(e.inner_product(x.first(2), x.subspan(2))),
       [](WrittenOut& w, auto x) {
         // The first product is a plain mul with a zero addend and the next folds in as a
         // multiply-add, so two pairs cost two operations.
         const ExtensionTarget acc = w.mul(x[0], x[2]);
         return w.A(F::ONE, F::ONE, x[1], x[3], acc);
       }},
      {"sum", LX_EVALUATOR_OP(e.sum(x.first(3))),
       [](WrittenOut& w, auto x) {
         // Adds from the left, (x[0] + x[1]) + x[2]. Another grouping would have the same value
         // but be made of other operations, which the value test cannot tell apart.
         const ExtensionTarget acc = w.add(x[0], x[1]);
         return w.add(acc, x[2]);
       }},
  };
}

// A builder with the inputs, the alphas and the consumer's filters, allocated alike on
// both roads.
struct OperationCircuit {
  // Members initialise in declaration order, so builder must stay first: inputs and state allocate
  // from it.
  CircuitBuilder builder{lx_test::ci_recursion_sizes().inner_config};
  std::vector<ExtensionTarget> inputs = builder.add_virtual_extension_targets(kInputs);
  // The braces evaluate left to right, so the alphas, the zero accumulators, then z_last, first
  // and last are allocated in the same order in each circuit. The accumulators begin as three
  // copies of one zero target.
  Accumulators state{builder.add_virtual_targets(kAlphas),
                     std::vector<ExtensionTarget>(kAlphas, builder.constant_extension(FE::ZERO)),
                     builder.add_virtual_extension_target(), builder.add_virtual_extension_target(),
                     builder.add_virtual_extension_target()};

  // The result and the accumulators as public inputs, then the committed build's digest.
  snark::hash::HashOut digest(ExtensionTarget result, std::span<const ExtensionTarget> accs) && {
    // Both coordinates of each target become public inputs, result first, which ties the digest to
    // the targets an operation hands back as well as to the operations it adds.
    for (const ExtensionTarget& t : {result}) builder.add_public_input(t[0]), builder.add_public_input(t[1]);
    for (const ExtensionTarget& t : accs) builder.add_public_input(t[0]), builder.add_public_input(t[1]);
    // Moves the builder out, which is why digest is && qualified: an OperationCircuit can be built
    // once and takes no operations afterwards.
    return snark::plonk::build_with_options<snark::plonk::PoseidonGoldilocksConfig>(std::move(builder), true)
        .verifier_part.circuit_digest;
  }
};

TEST(SymbolicEvaluator, EveryOperationIsExactlyItsBuilderCalls) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    OperationCircuit through;
    RecursiveConstraintConsumer consumer(through.state.accs[0], through.state.alphas, through.state.z_last,
                                         through.state.first, through.state.last);
    SymbolicEvaluator e(through.builder, consumer);
    const ExtensionTarget result = c.symbolic(e, through.inputs);
    const std::vector<ExtensionTarget> accs = consumer.accumulators();
    const snark::hash::HashOut via_evaluator = std::move(through).digest(result, accs);

    // A second circuit from the same initialisers, so the two differ just in the calls made after
    // the setup.
    OperationCircuit by_hand;
    WrittenOut w{by_hand.builder, by_hand.state};
    const ExtensionTarget written = c.written(w, by_hand.inputs);
    // The call above updated this state through w's reference, so the accumulators have to be read
    // after it, not before.
    const std::vector<ExtensionTarget> written_accs = by_hand.state.accs;
    EXPECT_EQ(std::move(by_hand).digest(written, written_accs), via_evaluator);
  }
}

// On random values the symbolic road's witness equals the native extension evaluator:
// results and accumulators.
TEST(SymbolicEvaluator, ValuesEqualTheNativeExtensionEvaluator) {
  lx_test::RandomValues random(4);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<FE> inputs = random.exts(kInputs);
    const std::vector<F> alphas = random.bases(kAlphas);
    // In the order z_last, first row, last row, which both consumers below take.
    const std::array<FE, 3> filters = {random.ext(), random.ext(), random.ext()};
    // The native consumer over FE wants its challenges in the extension, while the circuit's
    // consumer takes base targets, so the same alphas are embedded for the native side.
    std::vector<FE> lifted;
    for (const F a : alphas) lifted.push_back(FE::from_base(a));
    stark::constraint_consumer::ConstraintConsumer<FE> native_consumer(lifted, filters[0], filters[1], filters[2]);
    NativeEvaluator<FE> native(native_consumer);
    const FE expected = c.native(native, inputs);

    lx_test::CircuitHarness h;
    const std::vector<ExtensionTarget> in = h.exts(inputs);
    RecursiveConstraintConsumer consumer(h.builder.constant_extension(FE::ZERO), h.bases(alphas), h.ext(filters[0]),
                                         h.ext(filters[1]), h.ext(filters[2]));
    SymbolicEvaluator e(h.builder, consumer);
    const ExtensionTarget result = c.symbolic(e, in);
    const std::vector<ExtensionTarget> accs = consumer.accumulators();
    const lx_test::CheckedCircuit<> run = h.run();
    // Values are worth comparing just when the circuit is satisfied, so an unsatisfied run ends
    // the test before the witness is read.
    ASSERT_TRUE(run.satisfied()) << run.outcome();
    EXPECT_EQ(run.witness->get_extension_target(result), expected);
    for (size_t i = 0; i < kAlphas; ++i) {
      EXPECT_EQ(run.witness->get_extension_target(accs[i]), native_consumer.accumulators()[i]) << i;
    }
  }
}

// polyval of one coefficient adds no operation; sub(a, a) and msub(x, x, x) still add one
// each; a consumer without challenges takes none; u64 of 0..2 is i32's constant.
TEST(SymbolicEvaluator, NeverSimplifiesAndAddsNothingOfItsOwn) {
  CircuitBuilder builder(lx_test::ci_recursion_sizes().inner_config);
  const std::vector<ExtensionTarget> x = builder.add_virtual_extension_targets(2);
  const ExtensionTarget zero = builder.constant_extension(FE::ZERO);
  // With no challenges there is no accumulator to fold into, so a constraint has to leave the
  // builder's operations unchanged.
  RecursiveConstraintConsumer no_challenges(zero, {}, zero, zero, zero);
  SymbolicEvaluator e(builder, no_challenges);
  // Reads the memo's size afresh at each call. The checks compare growth from before, so entries
  // made during the setup do not matter.
  auto operations = [&] { return builder.extension_operation_memo().size(); };
  const size_t before = operations();
  // Compares targets, not values: the coefficient itself comes back.
  EXPECT_EQ(e.polyval(std::span(x).first(1), x[1]), x[0]);
  EXPECT_EQ(operations(), before);
  (void)e.sub(x[0], x[0]);
  // The difference is zero whatever x[0] is, yet the operation is still made, so equal operands do
  // not change the circuit's shape.
  EXPECT_EQ(operations(), before + 1);
  (void)e.msub(x[1], x[1], x[1]);
  EXPECT_EQ(operations(), before + 2);
  e.constraint(x[0]);
  EXPECT_EQ(operations(), before + 2);
  EXPECT_TRUE(no_challenges.accumulators().empty());
  // The equality is between targets, so both calls must hand back the very same constant, not two
  // constants of equal value.
  for (const int32_t c : {0, 1, 2}) EXPECT_EQ(e.u64(static_cast<uint64_t>(c)), e.i32(c));
  EXPECT_EQ(e.i32(-1), builder.constant_extension(FE::from_base(F::NEG_ONE)));
}

}  // namespace
