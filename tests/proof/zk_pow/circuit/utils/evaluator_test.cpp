// The evaluator's derived operations against their defining formulas, on both native
// instances (folding into a real consumer), the recording evaluator agreeing with the
// native one, the row cursor and the degree-2 indicators.
#include "proof/zk_pow/circuit/utils/native_evaluator.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "tests/proof/snark/field/field_oracle.h"
#include "tests/support/fatal.h"
#include "tests/support/recording_evaluator.h"

namespace ne = zk_pow::circuit::utils::native_evaluator;
namespace au = zk_pow::circuit::utils::air_utils;
using snark_field::GoldilocksField;
using snark_field::extension::quadratic::QuadraticExtension;
using stark::constraint_consumer::ConstraintConsumer;

namespace {

// p = 2^64 - 2^32 + 1, so a 64-bit word can lie at or above p and then has a smaller equal
// representative.
constexpr uint64_t kP = GoldilocksField::ORDER;

template <class P>
P lift(uint64_t v) {
  return ne::lift_base<P>(GoldilocksField{v});
}

// Draws canonical values, one word for the base field and two for the extension. The braces
// evaluate the two draws left to right, so a given seed fixes which coordinate gets which word.
template <class P>
P random_value(std::mt19937_64& rng) {
  if constexpr (std::is_same_v<P, GoldilocksField>) {
    return GoldilocksField{rng() % kP};
  } else {
    return P{GoldilocksField{rng() % kP}, GoldilocksField{rng() % kP}};
  }
}

template <class P>
class NativeEvaluatorTest : public ::testing::Test {};
using Instances = ::testing::Types<GoldilocksField, QuadraticExtension>;
TYPED_TEST_SUITE(NativeEvaluatorTest, Instances);

TYPED_TEST(NativeEvaluatorTest, ConstantsAndArithmetic) {
  using P = TypeParam;
  ConstraintConsumer<P> consumer({lift<P>(3)}, P{}, P{}, P{});
  ne::NativeEvaluator<P> e(consumer);
  // Negative constants become p - |v|: -1 gives p - 1 = 0xffffffff00000000. INT32_MIN is the edge
  // case, as its absolute value does not fit an int32_t.
  EXPECT_EQ(e.i32(-1), lift<P>(0xffffffff00000000ull));
  EXPECT_EQ(e.i32(INT32_MIN), lift<P>(kP - (uint64_t{1} << 31)));
  EXPECT_EQ(e.u64(kP), lift<P>(0));
  // The word lies above p and needs one subtraction: 2^64 - 1 - p = 2^32 - 2.
  EXPECT_EQ(e.u64(~uint64_t{0}), lift<P>(0xfffffffeull));
  std::mt19937_64 rng(11);
  const P a = random_value<P>(rng), b = random_value<P>(rng), c = random_value<P>(rng), x = random_value<P>(rng);
  EXPECT_EQ(e.mad(a, b, c), a * b + c);
  EXPECT_EQ(e.msub(a, b, c), a * b - c);
  EXPECT_EQ(e.mux(lift<P>(0), a, b), a);
  EXPECT_EQ(e.mux(lift<P>(1), a, b), b);
  // The selector is not confined to bits: other values of x follow the line through a at 0 and b
  // at 1.
  EXPECT_EQ(e.mux(x, a, b), x * (b - a) + a);
  EXPECT_EQ(e.xor_bit(a, b), a + b - (a * b + a * b));
  const P bits[2] = {lift<P>(0), lift<P>(1)};
  for (const P& u : bits)
    for (const P& v : bits) EXPECT_EQ(e.xor_bit(u, v), lift<P>(u != v ? 1 : 0));
  // The fused base-field forms on raw words: second representatives and the words next
  // to 0, p and 2^64, where a single reduction of a·b + c must not wrap.
  field_oracle::WordSource words(15);
  auto word = [&] {
    if constexpr (std::is_same_v<P, GoldilocksField>) {
      return words.element();
    } else {
      return words.ext();
    }
  };
  for (int i = 0; i < 2000; ++i) {
    const P u = word(), v = word(), w = word();
    ASSERT_EQ(e.mad(u, v, w), u * v + w);
    ASSERT_EQ(e.msub(u, v, w), u * v - w);
    ASSERT_EQ(e.xor_bit(u, v), u + v - (u * v + u * v));
  }
}

TYPED_TEST(NativeEvaluatorTest, PolyvalInnerProductAndSum) {
  using P = TypeParam;
  ConstraintConsumer<P> consumer({lift<P>(3)}, P{}, P{}, P{});
  ne::NativeEvaluator<P> e(consumer);
  std::mt19937_64 rng(12);
  const P x = random_value<P>(rng);
  std::vector<P> c;
  for (int i = 0; i < 5; ++i) c.push_back(random_value<P>(rng));
  EXPECT_EQ(e.polyval(std::span<const P>(), x), lift<P>(0));
  EXPECT_EQ(e.polyval(std::span<const P>(c.data(), 1), x), c[0]);
  EXPECT_EQ(e.polyval(std::span<const P>(c.data(), 3), x), c[0] + c[1] * x + c[2] * x * x);
  P direct{};
  // Horner's rule from c[4] down to c[0]. Testing i before the decrement lets the unsigned index
  // stop after 0 without reading in front of the list.
  for (size_t i = c.size(); i-- > 0;) direct = direct * x + c[i];
  EXPECT_EQ(e.polyval(c, x), direct);

  const std::vector<P> xs = {c[0], c[1]}, ys = {c[2], c[3], c[4]};
  // The first list sets the length: with 2 and 3 terms, c[4] is left unused.
  EXPECT_EQ(e.inner_product(xs, ys), c[0] * c[2] + c[1] * c[3]);
  EXPECT_EQ(e.inner_product(std::span<const P>(xs.data(), 1), ys), c[0] * c[2]);
  EXPECT_EQ(e.sum(c), c[0] + c[1] + c[2] + c[3] + c[4]);
  // The first pair is read even when the first list is empty, so this stops at index 0, whereas
  // polyval of an empty list is zero.
  EXPECT_FATAL(e.inner_product(std::span<const P>(), ys), "index out of bounds: the len is 0 but the index is 0");
  EXPECT_FATAL(e.inner_product(ys, xs), "index out of bounds: the len is 2 but the index is 2");
  // A sum needs at least two terms; a single one stops at index 1.
  EXPECT_FATAL(e.sum(std::span<const P>(c.data(), 1)), "index out of bounds: the len is 1 but the index is 1");
}

// Two challenges fold c1 then c2 into c1·α + c2; the filtered forms multiply by the
// consumer's factors first, so a transition constraint adds nothing where its factor is 0.
TYPED_TEST(NativeEvaluatorTest, ConstraintsFoldInHornerOrderWithTheirFilters) {
  using P = TypeParam;
  std::mt19937_64 rng(13);
  const P a1 = random_value<P>(rng), a2 = random_value<P>(rng);
  const P z_last = random_value<P>(rng), first = random_value<P>(rng), last = random_value<P>(rng);
  const P c1 = random_value<P>(rng), c2 = random_value<P>(rng), c3 = random_value<P>(rng);
  {
    ConstraintConsumer<P> consumer({a1, a2}, z_last, first, last);
    ne::NativeEvaluator<P> e(consumer);
    e.constraint(c1);
    e.constraint(c2);
    // The accumulator starts at zero, so the steps are 0 * a1 + c1 and then c1 * a1 + c2. Each
    // challenge keeps an accumulator of its own.
    EXPECT_EQ(consumer.accumulators()[0], c1 * a1 + c2);
    EXPECT_EQ(consumer.accumulators()[1], c1 * a2 + c2);
  }
  {
    ConstraintConsumer<P> consumer({a1}, z_last, first, last);
    ne::NativeEvaluator<P> e(consumer);
    e.constraint_transition_eq(c1, c2);
    e.constraint_first_row_eq(c2, c3);
    e.constraint_last_row_eq(c3, c1);
    e.constraint_eq_if(c1, c2, c3);
    e.constraint_bool(c1);
    P acc{};
    // The terms must stand in the order of the calls above, since position sets the power of a1:
    // the first of the five ends up multiplied by a1^4 and the last by 1.
    for (const P& v : {(c1 - c2) * z_last, (c2 - c3) * first, (c3 - c1) * last, c1 * (c2 - c3), c1 * c1 - c1})
      acc = acc * a1 + v;
    EXPECT_EQ(consumer.accumulators()[0], acc);
  }
  {
    ConstraintConsumer<P> consumer({a1}, P{}, P{}, P{});
    ne::NativeEvaluator<P> e(consumer);
    e.constraint(c1);
    e.constraint_transition(c2);
    e.constraint_bool(lift<P>(0));
    e.constraint_bool(lift<P>(1));
    // The three constraints after c1 add zero, the transition because its factor is 0 and the two
    // bools because 0 and 1 satisfy v * v - v. Each still multiplies the accumulator by a1, hence
    // the cube.
    EXPECT_EQ(consumer.accumulators()[0], c1 * a1 * a1 * a1);
  }
}

// The recording evaluator runs the same operations: its values, folded by hand, give the
// native accumulator; its multiplication count follows the operations' definitions.
TEST(RecordingEvaluator, AgreesWithTheNativeFoldAndCountsMultiplications) {
  using P = GoldilocksField;
  std::mt19937_64 rng(14);
  std::vector<P> v;
  for (int i = 0; i < 8; ++i) v.push_back(random_value<P>(rng));
  const P alpha = random_value<P>(rng), z_last = random_value<P>(rng);
  // Generic in the evaluator, so the same calls drive both. polyval over 8 coefficients takes 7
  // steps because it starts from the top one, and the total checked at the end is 1 + 1 + 7 + 1 =
  // 10.
  auto body = [&](auto& e) {
    e.constraint_bool(v[0]);                  // 1 multiplication
    e.constraint_transition_eq(v[1], v[2]);   // 1 for the filter
    e.constraint_eq(e.polyval(v, v[3]), v[4]);  // 7 multiply-adds
    e.constraint(e.xor_bit(v[5], v[6]));      // 1
  };
  ConstraintConsumer<P> consumer({alpha}, z_last, P{}, P{});
  ne::NativeEvaluator<P> native(consumer);
  body(native);
  lx_test::RecordingEvaluator<P> rec;
  body(rec);
  ASSERT_EQ(rec.records().size(), 4u);
  EXPECT_EQ(rec.records()[1].kind, lx_test::ConstraintKind::kTransition);
  P acc{};
  // The records hold values before the filter, so the transition's z_last factor is applied here,
  // ahead of the fold.
  for (const auto& r : rec.records())
    acc = acc * alpha + (r.kind == lx_test::ConstraintKind::kTransition ? r.value * z_last : r.value);
  EXPECT_EQ(consumer.accumulators()[0], acc);
  EXPECT_EQ(rec.multiplications(), 10u);
}

TEST(RowView, ConsumesInOrderAndStopsPastTheEnd) {
  std::vector<GoldilocksField> row(300);
  for (size_t i = 0; i < row.size(); ++i) row[i] = GoldilocksField{i};
  au::RowView<GoldilocksField> view(row, 128);
  // Each cell holds its own index, so a value tells where it was read. From 128, four runs of 32
  // begin at 128, 160, 192 and 224 and leave the cursor at 256.
  const auto runs = view.consume_slices<4, 32>();
  for (size_t r = 0; r < 4; ++r) EXPECT_EQ(runs[r][0].value, 128 + 32 * r);
  EXPECT_EQ(view.position(), 256u);
  const auto four = view.consume_array<4>();
  EXPECT_EQ(four[3].value, 259u);
  EXPECT_EQ(view.consume().value, 260u);
  // The cursor is at 256 + 4 + 1 = 261, and 39 more cells reach exactly 300: consuming up to the
  // end is allowed, one further cell is not.
  const auto rest = view.consume_slice(39);
  EXPECT_EQ(rest.back().value, 299u);
  EXPECT_FATAL(view.consume(), "index out of bounds: the len is 300 but the index is 300");
  au::RowView<GoldilocksField> short_view(row, 290);
  EXPECT_FATAL(short_view.consume_slice(11), "range end index 301 out of range for slice of length 300");
  // Starts above 0 so that adding the largest size_t overflows; from 0 the sum would still fit.
  au::RowView<GoldilocksField> overflow(row, 10);
  EXPECT_FATAL(overflow.consume_slice(~size_t{0}), "attempt to add with overflow");
}

TEST(Degree2Indicators, TriangularOrderAndBounds) {
  using P = GoldilocksField;
  lx_test::RecordingEvaluator<P> e;
  std::mt19937_64 rng(15);
  const P a = random_value<P>(rng), b = random_value<P>(rng);
  const std::vector<P> two = {a, b};
  // The order is (0, 0), (1, 0), (1, 1). A diagonal entry is v * (2v - sum), here a * (a - b), and
  // an off-diagonal one is the plain product.
  EXPECT_EQ(au::degree_2_indicators(e, two, 0, 3),
            (std::vector<P>{a * (a + a - (a + b)), b * a, b * (b + b - (a + b))}));
  EXPECT_TRUE(au::degree_2_indicators(e, std::span<const P>(two.data(), 1), 2, 2).empty());

  // On 0/1 bits with at most two set, exactly the indicator of the set pair is 1.
  std::vector<P> bits(8, P::ZERO);
  bits[5] = P::ONE;
  bits[1] = P::ONE;
  const auto all = au::degree_2_indicators(e, bits, 0, 36);
  ASSERT_EQ(all.size(), 36u);
  // Pair (i, j) with j <= i has index i(i + 1)/2 + j, so (5, 1) is 15 + 1 = 16. The diagonals of
  // the two set bits vanish because the sum is 2: 1 * (2 - 2) = 0.
  for (size_t k = 0; k < 36; ++k) EXPECT_EQ(all[k], k == 5 * 6 / 2 + 1 ? P::ONE : P::ZERO) << k;
  const auto stored = au::degree_2_indicators(e, bits, 16, 32);
  EXPECT_EQ(stored.front(), P::ONE);  // indicator 16 is the pair (5, 1)
  bits.assign(8, P::ZERO);
  bits[7] = P::ONE;
  bits[3] = P::ONE;
  EXPECT_EQ(au::degree_2_indicators(e, bits, 16, 32).back(), P::ONE);  // indicator 31 is (7, 3)
  bits.assign(8, P::ZERO);
  bits[6] = P::ONE;
  // With a single bit set the sum is 1, so its diagonal is 1 * (2 - 1) = 1, at index 6 * 7 / 2 + 6
  // = 27.
  EXPECT_EQ(au::degree_2_indicators(e, bits, 27, 28).front(), P::ONE);  // (6, 6) alone

  // Two values have indicators 0 to 2; index 3 is pair (2, 0) and asks for a third value.
  EXPECT_FATAL(au::degree_2_indicators(e, two, 0, 4), "index out of bounds: the len is 2 but the index is 2");
  // Indicator 0 is the pair (0, 0), yet one value is too few: the message is the one e.sum gives
  // for a single term. The empty range above does not get that far.
  EXPECT_FATAL(au::degree_2_indicators(e, std::span<const P>(two.data(), 1), 0, 1),
               "index out of bounds: the len is 1 but the index is 1");
}

}  // namespace
