// The whole pearl AIR on generated traces of real shares: every constraint vanishes on
// every row pair, the wrap included, with 1449 values per row pair; base and extension
// instances agree value for value; and one changed cell of each kind fails exactly the
// constraints named for it.
#include <gtest/gtest.h>

#include <set>

#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace pp = zk_pow::circuit::pearl_program;
using snark_field::GoldilocksField;
using snark_field::extension::quadratic::QuadraticExtension;
using L = lx_test::PearlLayout;

namespace {

// Emission indices of a row pair: 12 range-table values, 8 byte-pair, 33 control, 2
// counter, 3 input, then the BLAKE3 glue (window 58.., round message 98.., input CV
// 130..), the rounds (1096) and the initial state (78), the XOR outputs, the id checks,
// the matmul chip (23), the jackpot chip (72) and the bindings (32).
constexpr size_t kWindowShift = 58;
constexpr size_t kJackpotWordLoad = 82;
constexpr size_t kRounds = 138;
constexpr size_t kInitialState = 1234;
constexpr size_t kXorOutputs = 1312;
constexpr size_t kMatmul = 1322;
constexpr size_t kJackpot = 1345;
constexpr size_t kBindings = 1417;
constexpr size_t kPerRowPair = 1449;
// The composition's own values: all but the chips' (tables, counter, input, rounds,
// initial state, matmul, jackpot).
constexpr size_t kOwn = kPerRowPair - (12 + 2 + 3 + 1096 + 78 + 23 + 72);
static_assert(kOwn == 163);

const lx_test::GeneratedTrace& share_trace() {
  static const lx_test::GeneratedTrace t = lx_test::build_generated_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  return t;
}

// The indices that fail on some row pair, each pair emitting kPerRowPair values.
std::set<size_t> failing(const lx_test::GeneratedTrace& t) {
  std::set<size_t> out;
  lx_test::RecordingEvaluator<GoldilocksField> e;
  for (size_t r = 0; r < t.rows(); ++r) {
    e.clear();
    lx_test::eval_pearl_row_pair(e, t, r);
    EXPECT_EQ(e.records().size(), kPerRowPair);
    for (size_t i : e.failing_indices(r == 0, r + 1 == t.rows())) out.insert(i);
  }
  return out;
}

}  // namespace

TEST(PearlAir, VanishesOnEveryRowPair) {
  EXPECT_EQ(share_trace().rows(), 8192u);
  EXPECT_EQ(failing(share_trace()), std::set<size_t>{});
  const auto moe = lx_test::build_generated_trace(lx_test::make_moe_pearl_share());
  EXPECT_EQ(failing(moe), std::set<size_t>{});
}

TEST(PearlAir, BaseAndExtensionInstancesAgree) {
  lx_test::GeneratedTrace t = share_trace();
  t.row(40)[L::kMatmulAccumulators] = GoldilocksField{12345};
  t.row(41)[L::kState + 200] = GoldilocksField{2};
  for (size_t r : {size_t{0}, size_t{39}, size_t{40}, size_t{41}, t.rows() - 1}) {
    lx_test::RecordingEvaluator<GoldilocksField> base;
    lx_test::eval_pearl_row_pair(base, t, r);
    auto lift = [](std::span<const GoldilocksField> v) {
      std::vector<QuadraticExtension> out;
      for (auto x : v) out.push_back(QuadraticExtension::from_base(x));
      return out;
    };
    const auto local = lift(t.row(r)), next = lift(t.next_row(r)), pis = lift(t.trace.public_inputs);
    lx_test::RecordingEvaluator<QuadraticExtension> ext;
    zk_pow::circuit::pearl_air::eval_constraints(zk_pow::circuit::pearl_air::PearlChips{},
                                                 std::span<const QuadraticExtension>(local),
                                                 std::span<const QuadraticExtension>(next),
                                                 std::span<const QuadraticExtension>(pis), ext);
    ASSERT_EQ(base.records().size(), ext.records().size());
    size_t nonzero = 0;
    for (size_t i = 0; i < base.records().size(); ++i) {
      ASSERT_EQ(QuadraticExtension::from_base(base.records()[i].value), ext.records()[i].value) << r << " " << i;
      ASSERT_EQ(base.records()[i].kind, ext.records()[i].kind);
      nonzero += base.records()[i].value.is_zero() ? 0 : 1;
    }
    EXPECT_EQ(base.multiplications(), ext.multiplications());
    if (r == 40 || r == 41) {
      EXPECT_GT(nonzero, 0u) << r;
    }
  }
}

TEST(PearlAir, OneChangedCellOfEachKind) {
  const auto& base = share_trace();
  const uint64_t used = lx_test::fixture_value(pp::expected_num_rows(base.share.compiled));
  // A round row that only shifts its window: a middle row of the first compression.
  const size_t round_row = 3;
  ASSERT_EQ(base.config.blake_rows[round_row].position, 4u);
  // A row that multiplies a tile and takes nothing.
  const size_t tile_row = 21;
  ASSERT_TRUE(base.config.matmul_rows[tile_row].a.present() && base.config.matmul_rows[tile_row + 1].a.present());
  ASSERT_EQ(base.config.jackpot_rows[tile_row].take, 0);

  struct Case {
    const char* name;
    size_t row, column;  // column L::kNumColumns + i: public input i
    std::set<size_t> expected;
  };
  const std::vector<Case> cases = {
      {"a jackpot word on the jackpot-hash row", used - 1, L::kJackpotWords + 3, {kJackpotWordLoad + 3, kJackpot + 21 + 3}},
      {"an accumulator", tile_row, L::kMatmulAccumulators + 1, {kMatmul + 19 + 1}},
      {"a tile entry", tile_row, L::kMatmul + 1 + 4 + 2 + 8 + 5, {kMatmul + 3 + 1, kMatmul + 19 + 0, kMatmul + 19 + 1}},
      {"a window word", round_row, L::kMsgWindow + 5, {kWindowShift + 5, kWindowShift + 3}},
      {"public input 17 (hash_a)", 0, L::kNumColumns + 17, {kBindings + 1}},
  };
  for (const Case& c : cases) {
    lx_test::GeneratedTrace t = base;
    auto& cell = c.column < L::kNumColumns ? t.row(c.row)[c.column] : t.trace.public_inputs[c.column - L::kNumColumns];
    cell = cell + GoldilocksField::ONE;
    EXPECT_EQ(failing(t), c.expected) << c.name;
  }

  // A bit of a b run of state block 1 on a round row: the round relations and the XOR
  // output of that run see it, nothing else.
  lx_test::GeneratedTrace t = base;
  auto& bit = t.row(round_row)[L::kState + L::kStateBlockWidth + 4 + 7];
  bit = GoldilocksField::ONE - bit;
  const auto rounds = failing(t);
  EXPECT_TRUE(rounds.contains(kXorOutputs));
  for (size_t i : rounds) EXPECT_TRUE((i >= kRounds && i < kInitialState) || i == kXorOutputs) << i;
  EXPECT_GT(rounds.size(), 1u);
}
