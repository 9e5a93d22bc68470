#include "proof/snark/stark/constraint_consumer.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/field/types.h"
#include "tests/proof/snark/field/field_oracle.h"
#include "tests/support/fatal.h"

namespace {

using stark::constraint_consumer::ConstraintConsumer;
using stark::constraint_consumer::eval_l_0_and_l_last;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The Lagrange basis polynomial of point k of the subgroup of order n, by its definition:
// Π_(j≠k) (x − g^j) / (g^k − g^j).
FE lagrange_by_definition(size_t log_n, size_t k, FE x) {
  const size_t n = size_t{1} << log_n;
  const std::vector<F> points = snark_field::types::two_adic_subgroup<F>(log_n);
  FE value = FE::ONE;
  for (size_t j = 0; j < n; ++j) {
    if (j != k) value = value * (x - points[j]) * (points[k] - points[j]).inverse();
  }
  return value;
}

// Horner per challenge, and each row form scaled by its factor before the fold.
TEST(ConstraintConsumer, FoldsEachChallengeInEmissionOrder) {
  struct Case {
    const char* name;
    std::vector<F> alphas;
    F z_last, first, last;
    std::vector<F> expected;
  };
  const F a0{3}, a1{10}, a2{F::ORDER - 1};
  // Emits c, transition c', first-row c'', last-row c''' with c = 1, 2, 5, 7.
  auto fed = [](ConstraintConsumer<F> consumer) {
    consumer.constraint(F{1});
    consumer.constraint_transition(F{2});
    consumer.constraint_first_row(F{5});
    consumer.constraint_last_row(F{7});
    return std::move(consumer).accumulators();
  };
  auto horner = [](F alpha, std::vector<F> terms) {
    F acc = F::ZERO;
    for (const F t : terms) acc = acc * alpha + t;
    return acc;
  };
  const std::vector<Case> table = {
      {"on a middle row", {a0, a1, a2}, F{4}, F::ZERO, F::ZERO,
       {horner(a0, {F{1}, F{8}, F{0}, F{0}}), horner(a1, {F{1}, F{8}, F{0}, F{0}}), horner(a2, {F{1}, F{8}, F{0}, F{0}})}},
      {"on the last row the transition vanishes", {a0}, F::ZERO, F::ZERO, F::ONE, {horner(a0, {F{1}, F{0}, F{0}, F{7}})}},
      {"on the first row", {a1}, F{9}, F::ONE, F::ZERO, {horner(a1, {F{1}, F{18}, F{5}, F{0}})}},
      {"no alphas, no accumulators", {}, F{4}, F::ONE, F::ONE, {}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fed(ConstraintConsumer<F>(c.alphas, c.z_last, c.first, c.last)), c.expected);
  }
  // Two constraints 1 then 2 give 1·alpha + 2; none give zeros.
  ConstraintConsumer<F> two({a0, a1, a2}, F::ONE, F::ONE, F::ONE);
  two.constraint(F{1});
  two.constraint(F{2});
  EXPECT_EQ(two.accumulators(), (std::vector<F>{a0 + F{2}, a1 + F{2}, a2 + F{2}}));
  EXPECT_EQ(ConstraintConsumer<F>({a0, a1}, F::ONE, F::ONE, F::ONE).accumulators(), (std::vector<F>{F::ZERO, F::ZERO}));

  // The extension consumer agrees on lifted values, with full extension products.
  ConstraintConsumer<FE> lifted({FE::from_base(a0)}, FE::from_base(F{4}), FE::ZERO, FE::ZERO);
  lifted.constraint(FE::from_base(F{1}));
  lifted.constraint_transition(FE::from_base(F{2}));
  EXPECT_EQ(lifted.accumulators(), std::vector<FE>{FE::from_base(a0 + F{8})});
  const FE alpha{F{2}, F{3}}, c{F{5}, F{1}};
  ConstraintConsumer<FE> extension({alpha}, FE::ONE, FE::ONE, FE::ONE);
  extension.constraint(c);
  extension.constraint(c);
  EXPECT_EQ(extension.accumulators(), std::vector<FE>{c * alpha + c});
}

// ---- The blocked fold against a plain Horner fold, value by value ----

enum class Form { kEveryRow, kTransition, kFirstRow, kLastRow };

template <class P>
struct Emission {
  Form form;
  P value;
};

template <class P>
struct Setting {
  std::vector<P> alphas;
  P z_last, first, last;
};

template <class P>
void emit(ConstraintConsumer<P>& consumer, const Emission<P>& e) {
  switch (e.form) {
    case Form::kEveryRow: return consumer.constraint(e.value);
    case Form::kTransition: return consumer.constraint_transition(e.value);
    case Form::kFirstRow: return consumer.constraint_first_row(e.value);
    case Form::kLastRow: return consumer.constraint_last_row(e.value);
  }
}

template <class P>
P scaled(const Setting<P>& s, const Emission<P>& e) {
  switch (e.form) {
    case Form::kEveryRow: return e.value;
    case Form::kTransition: return e.value * s.z_last;
    case Form::kFirstRow: return e.value * s.first;
    case Form::kLastRow: return e.value * s.last;
  }
  return e.value;
}

// The definition: acc <- acc·alpha + v, each value scaled by its form's factor.
template <class P>
std::vector<P> horner_fold(const Setting<P>& s, std::span<const Emission<P>> emissions) {
  std::vector<P> accs(s.alphas.size(), P::ZERO);
  for (const Emission<P>& e : emissions) {
    for (size_t i = 0; i < accs.size(); ++i) accs[i] = accs[i] * s.alphas[i] + scaled(s, e);
  }
  return accs;
}

template <class P>
P draw(field_oracle::WordSource& words) {
  if constexpr (std::is_same_v<P, F>) {
    return words.element();
  } else {
    return words.ext();
  }
}

template <class P>
P draw_const(uint64_t w) {
  if constexpr (std::is_same_v<P, F>) {
    return F{w};
  } else {
    return FE{F{w}, F{w}};
  }
}

template <class P>
Setting<P> random_setting(field_oracle::WordSource& words, size_t challenges) {
  Setting<P> s{{}, draw<P>(words), draw<P>(words), draw<P>(words)};
  for (size_t i = 0; i < challenges; ++i) s.alphas.push_back(draw<P>(words));
  return s;
}

template <class P>
std::vector<Emission<P>> random_emissions(field_oracle::WordSource& words, size_t n) {
  std::vector<Emission<P>> out;
  for (size_t k = 0; k < n; ++k) out.push_back({static_cast<Form>(words.rng()() % 4), draw<P>(words)});
  return out;
}

template <class P>
std::vector<P> consumer_fold(const Setting<P>& s, std::span<const Emission<P>> emissions) {
  ConstraintConsumer<P> consumer(s.alphas, s.z_last, s.first, s.last);
  for (const Emission<P>& e : emissions) emit(consumer, e);
  return consumer.accumulators();
}

template <class P>
class BlockedFold : public ::testing::Test {};
using Values = ::testing::Types<F, FE>;
TYPED_TEST_SUITE(BlockedFold, Values);

constexpr size_t kBlock = ConstraintConsumer<F>::kBlock;
static_assert(ConstraintConsumer<FE>::kBlock == kBlock);

// Every length through three blocks and past, mixed forms, one to the most challenges,
// words that include second representatives and the words next to 0, p and 2^64.
TYPED_TEST(BlockedFold, EqualsTheHornerFoldAtEveryLength) {
  using P = TypeParam;
  field_oracle::WordSource words(0xb10c4);
  for (const size_t challenges : {size_t{1}, size_t{3}, stark::constraint_consumer::kMaxChallenges}) {
    for (size_t n = 0; n <= 3 * kBlock + 2; ++n) {
      SCOPED_TRACE(std::to_string(challenges) + " challenges, " + std::to_string(n) + " values");
      const Setting<P> s = random_setting<P>(words, challenges);
      const std::vector<Emission<P>> emissions = random_emissions<P>(words, n);
      ASSERT_EQ(consumer_fold<P>(s, emissions), horner_fold<P>(s, emissions));
    }
  }
}

// Words of 2^64 − 1 everywhere: every product of a block carries into the unreduced sum's
// top words at once. Zero and one as challenges: 0^0 = 1 keeps only the last value, and
// one sums the values.
TYPED_TEST(BlockedFold, HoldsAtTheExtremeWords) {
  using P = TypeParam;
  const P max = draw_const<P>(~0ull);
  for (const size_t n : {kBlock - 1, kBlock, 2 * kBlock + 1, 5 * kBlock}) {
    SCOPED_TRACE(std::to_string(n) + " values");
    const Setting<P> s{{max, P::ZERO, P::ONE, max}, max, max, max};
    std::vector<Emission<P>> emissions;
    for (size_t k = 0; k < n; ++k) emissions.push_back({static_cast<Form>(k % 4), max});
    const std::vector<P> folded = consumer_fold<P>(s, emissions);
    ASSERT_EQ(folded, horner_fold<P>(s, emissions));
    EXPECT_EQ(folded[1], scaled(s, emissions.back()));
    P sum = P::ZERO;
    for (const Emission<P>& e : emissions) sum = sum + scaled(s, e);
    EXPECT_EQ(folded[2], sum);
  }
}

// Reading folds what is held back; emitting after a read, and a copy taken with values
// held back, go on from there.
TYPED_TEST(BlockedFold, ReadsAndCopiesMidwayKeepTheFold) {
  using P = TypeParam;
  field_oracle::WordSource words(0x5ea4);
  for (const size_t k : {size_t{1}, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 3}) {
    SCOPED_TRACE(std::to_string(k) + " values before the read");
    const Setting<P> s = random_setting<P>(words, 3);
    const std::vector<Emission<P>> emissions = random_emissions<P>(words, k + kBlock + 5);
    const std::span<const Emission<P>> all(emissions), prefix = all.first(k);
    ConstraintConsumer<P> consumer(s.alphas, s.z_last, s.first, s.last);
    for (const Emission<P>& e : prefix) emit(consumer, e);
    const ConstraintConsumer<P> copy = consumer;
    const std::span<const P> read = consumer.accumulator_span();
    ASSERT_EQ(std::vector<P>(read.begin(), read.end()), horner_fold<P>(s, prefix));
    for (const Emission<P>& e : all.subspan(k)) emit(consumer, e);
    EXPECT_EQ(consumer.accumulators(), horner_fold<P>(s, all));
    EXPECT_EQ(consumer.accumulators(), horner_fold<P>(s, all));  // a second read changes nothing
    ConstraintConsumer<P> continued = copy;
    for (const Emission<P>& e : all.subspan(k)) emit(continued, e);
    EXPECT_EQ(continued.accumulators(), horner_fold<P>(s, all));
    EXPECT_EQ(copy.accumulators(), horner_fold<P>(s, prefix));
  }
}

TEST(LagrangeSelectors, MatchTheDefinitionOnAndOffTheDomain) {
  for (const size_t log_n : {1u, 2u, 3u}) {
    const size_t n = size_t{1} << log_n;
    const F g = snark_field::types::primitive_root_of_unity<F>(log_n);
    for (const FE x : {FE{F{12345}, F{678}}, FE{F{3}, F::ZERO}, FE{F::ZERO, F{1}}}) {
      const auto [l0, l_last] = eval_l_0_and_l_last(log_n, x);
      EXPECT_EQ(l0, lagrange_by_definition(log_n, 0, x));
      EXPECT_EQ(l_last, lagrange_by_definition(log_n, n - 1, x));
      EXPECT_FALSE(l0.is_zero());
    }
    // At the domain's other points both vanish; at its ends one is 1.
    for (size_t k = 1; k + 1 < n; ++k) {
      const auto [l0, l_last] = eval_l_0_and_l_last(log_n, FE::from_base(snark_field::types::exp_u64(g, k)));
      EXPECT_EQ(l0, FE::ZERO);
      EXPECT_EQ(l_last, FE::ZERO);
    }
  }
  // The extension's root serves one more bit than the base field's.
  const FE x{F{17}, F{19}};
  const auto [l0_33, l_last_33] = eval_l_0_and_l_last(33, x);
  const FE z = snark_field::types::exp_power_of_2(x, 33) - F::ONE;
  const F n = F::from_canonical_u64(uint64_t{1} << 33);
  EXPECT_EQ(l0_33 * (x - F::ONE) * n, z);
  const FE g33 = snark_field::types::primitive_root_of_unity<FE>(33);
  EXPECT_EQ(g33 * g33, FE::from_base(F::POWER_OF_TWO_GENERATOR));
  EXPECT_EQ(l_last_33 * (g33 * x - F::ONE) * n, z);

  EXPECT_FATAL(eval_l_0_and_l_last(34, x), "assertion failed: n_log <= Self::TWO_ADICITY");
  EXPECT_FATAL(eval_l_0_and_l_last(3, FE::ONE), "Tried to invert zero");
  const F g3 = snark_field::types::primitive_root_of_unity<F>(3);
  EXPECT_FATAL(eval_l_0_and_l_last(3, FE::from_base(g3.inverse())), "Tried to invert zero");
}

}  // namespace
