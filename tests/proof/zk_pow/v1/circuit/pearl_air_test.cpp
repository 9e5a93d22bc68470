// The whole legacy AIR: its emission signature (1437 values per row pair, chip by chip in
// the order tables, byte pairs, control, counter, input, BLAKE3, matmul, jackpot, public
// hashes, each block the chip's own emission); on the generated trace of a mined share
// every constraint vanishes on every row pair, the wrap included, and every lookup
// balances; base and extension instances agree; and a table of mutations, each caught
// by the constraint or the lookup named for it.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_fields_v1.h"
#include "proof/zk_pow/v1/circuit/chip/jackpot/jackpot.h"
#include "proof/zk_pow/v1/circuit/chip/matmul/matmul.h"
#include "tests/proof/support/v1_stark_fixture.h"
#include "tests/support/constraint_signature.h"
#include "tests/support/recording_evaluator.h"

namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using L = lx_test::V1Layout;
using Eval = lx_test::RecordingEvaluator<F>;
template <class T>
using View = zk_pow::circuit::utils::air_utils::RowView<T>;

// First emission index of each block of a row pair.
constexpr size_t kTables = 0, kI8U8 = 12, kControl = 20, kCounter = 51, kInput = 53, kBlake3 = 56, kMatmul = 1318,
                 kJackpot = 1341, kBindings = 1413, kPerRowPair = 1437;
// Inside the BLAKE3 chip: the jackpot-word loads follow the shift (14), the absorb (2) and
// the child CV (8). Inside the jackpot chip: buffer 4, first row 16, read 1, word changes
// 16, store 1, booleanity 32, xor 1, rotate 1; inside the matmul chip the accumulators
// follow 19 packings.
constexpr size_t kJackpotWordLoad = kBlake3 + 24;
constexpr size_t kWordChange = kJackpot + 21, kStore = kJackpot + 37, kXorStep = kJackpot + 70;
constexpr size_t kAccumulators = kMatmul + 19;

F random_point(uint64_t seed) {
  std::mt19937_64 rng(seed);
  return F{rng() % F::ORDER};
}

// The chips of the legacy AIR called one by one on a row pair, each block recorded apart.
std::vector<std::vector<lx_test::RecordedConstraint<F>>> blocks_of(std::span<const F> local, std::span<const F> next,
                                                                   std::span<const F> pis) {
  namespace chip = zk_pow::v1::circuit::chip;
  std::vector<std::vector<lx_test::RecordedConstraint<F>>> out;
  View<F> view(local);
  Eval e;
  auto cut = [&] {
    out.push_back(e.records());
    e.clear();
  };
  chip::range_table::RangeU8Chip::eval_constraints(e, view, next);
  chip::range_table::RangeU13Chip::eval_constraints(e, view, next);
  chip::range_table::RangeNoiseChip::eval_constraints(e, view, next);
  chip::range_table::RangeI8Chip::eval_constraints(e, view, next);
  cut();
  chip::i8u8::I8U8Chip::eval_constraints(e, view, next);
  cut();
  const auto ctl = chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
  cut();
  chip::monotonic_increment::MonotonicIncrement::eval_constraints(e, view, next);
  cut();
  const auto bytes = chip::input::eval_constraints(e, view);
  cut();
  const auto outputs =
      chip::blake3::constraints::eval_constraints(local, next, pis, e, view, ctl.blake3, std::span<const F>(bytes));
  cut();
  const auto acc = chip::matmul::eval_constraints(local, next, e, view);
  cut();
  chip::jackpot::eval_constraints(local, next, e, view, ctl.jackpot, std::span<const F>(acc), acc.size());
  cut();
  EXPECT_EQ(view.position(), L::kNumColumns);
  for (const auto& [flag, pi] : {std::pair{ctl.blake3.is_hash_a, L::kPiHashA}, std::pair{ctl.blake3.is_hash_b, L::kPiHashB},
                                 std::pair{ctl.blake3.is_hash_jackpot, L::kPiJackpotHash}})
    for (size_t k = 0; k < 8; ++k) e.constraint_eq_if(flag, pis[pi + k], outputs[k]);
  cut();
  return out;
}

}  // namespace

TEST(V1PearlAir, EmissionSignatureChipByChip) {
  const auto cells = lx_test::random_rows(41, 2, L::kNumColumns);
  const auto pis = lx_test::random_rows(42, 1, L::kNumPublicInputs);
  const std::span<const F> local(cells.data(), L::kNumColumns), next(cells.data() + L::kNumColumns, L::kNumColumns);
  Eval whole;
  zk_pow::v1::circuit::pearl_air::eval_constraints(zk_pow::v1::circuit::pearl_air::PearlChips{}, local, next,
                                                   std::span<const F>(pis), whole);
  EXPECT_EQ(lx_test::signature_of(whole).total(), kPerRowPair);
  // Every-row, transition, first-row, last-row: the jackpot chip's 16 first-row word
  // checks and 16 word changes among them.
  const auto signature = lx_test::signature_of(whole);
  EXPECT_EQ(signature.transition, 4u + 3 + 1 + 16);
  EXPECT_EQ(signature.first_row, 4u + 2 + 1 + 16);
  EXPECT_EQ(signature.last_row, 4u + 2);

  const auto blocks = blocks_of(local, next, std::span<const F>(pis));
  std::vector<size_t> sizes;
  for (const auto& b : blocks) sizes.push_back(b.size());
  EXPECT_EQ(sizes, (std::vector<size_t>{12, 8, 31, 2, 3, 1262, 23, 72, 24}));
  const std::vector<size_t> starts = {kTables, kI8U8, kControl, kCounter, kInput, kBlake3, kMatmul, kJackpot, kBindings};
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (size_t i = 0; i < blocks[b].size(); ++i) {
      const auto& got = whole.records()[starts[b] + i];
      ASSERT_EQ(got.value, blocks[b][i].value) << b << " " << i;
      ASSERT_EQ(got.kind, blocks[b][i].kind) << b << " " << i;
    }
  }
  // Without a binding flag the 24 public-hash constraints are zero whatever the outputs.
  std::vector<F> quiet(cells.begin(), cells.begin() + L::kNumColumns);
  namespace bit = zk_pow::circuit::pearl_layout_v1::control_bit;
  for (size_t b : {bit::kIsHashA, bit::kIsHashB, bit::kIsHashJackpot}) quiet[L::control_column(b)] = F::ZERO;
  Eval e;
  zk_pow::v1::circuit::pearl_air::eval_constraints(zk_pow::v1::circuit::pearl_air::PearlChips{},
                                                   std::span<const F>(quiet), next, std::span<const F>(pis), e);
  for (size_t i = kBindings; i < kPerRowPair; ++i) EXPECT_TRUE(e.records()[i].value.is_zero()) << i;
}

TEST(V1PearlAir, MinedShareVanishesAndBalances) {
  const auto& t = lx_test::mined_v1_trace();
  EXPECT_EQ(lx_test::fixture_value(zk_pow::v1::circuit::pearl_program::expected_num_rows(t.share.compiled)), 2184u);
  EXPECT_EQ(t.rows(), 8192u);
  EXPECT_EQ(lx_test::v1_failing(t), std::set<size_t>{});
  EXPECT_EQ(lx_test::v1_unbalanced(t, random_point(1)), std::vector<size_t>{});
}

TEST(V1PearlAir, BaseAndExtensionInstancesAgree) {
  lx_test::V1GeneratedTrace t = lx_test::mined_v1_trace();
  t.row(40)[L::kMatmulAccumulators] = F{12345};
  t.row(41)[L::kJackpotBits + 3] = F{2};
  for (size_t r : {size_t{0}, size_t{40}, size_t{41}, t.rows() - 1}) {
    Eval base;
    lx_test::eval_v1_row_pair(base, t, r);
    auto lift = [](std::span<const F> v) {
      std::vector<FE> out;
      for (const F x : v) out.push_back(FE::from_base(x));
      return out;
    };
    const auto local = lift(t.row(r)), next = lift(t.next_row(r)), pis = lift(t.public_inputs());
    lx_test::RecordingEvaluator<FE> ext;
    zk_pow::v1::circuit::pearl_air::eval_constraints(zk_pow::v1::circuit::pearl_air::PearlChips{},
                                                     std::span<const FE>(local), std::span<const FE>(next),
                                                     std::span<const FE>(pis), ext);
    ASSERT_EQ(base.records().size(), ext.records().size());
    size_t nonzero = 0;
    for (size_t i = 0; i < base.records().size(); ++i) {
      ASSERT_EQ(FE::from_base(base.records()[i].value), ext.records()[i].value) << r << " " << i;
      ASSERT_EQ(base.records()[i].kind, ext.records()[i].kind);
      nonzero += base.records()[i].value.is_zero() ? 0 : 1;
    }
    EXPECT_EQ(base.multiplications(), ext.multiplications());
    if (r == 40 || r == 41) {
      EXPECT_GT(nonzero, 0u) << r;
    }
  }
}

// One change each, the trace generated again where the change is to private data; the
// failing constraints (emission indices) and the unbalanced lookups are exactly those
// named.
TEST(V1PearlAir, MutationsAreCaughtWhereNamed) {
  const auto& base = lx_test::mined_v1_trace();
  const auto& cfg = *base.config;
  const uint64_t used = lx_test::fixture_value(zk_pow::v1::circuit::pearl_program::expected_num_rows(base.share.compiled));
  // A row that multiplies a tile and loads nothing, followed by one that does the same.
  size_t tile_row = 1;
  while (!(cfg.matmul_rows[tile_row].a.present() && cfg.matmul_rows[tile_row + 1].a.present() &&
           cfg.jackpot_rows[tile_row].take == 0))
    ++tile_row;
  // A xor row whose next row xors too.
  size_t xor_row = 1;
  while (!(cfg.jackpot_rows[xor_row].op == 1 && cfg.jackpot_rows[xor_row + 1].op == 1)) ++xor_row;

  struct Case {
    const char* name;
    std::function<void(lx_test::V1GeneratedTrace&)> edit;
    std::set<size_t> constraints;
    std::vector<size_t> lookups;
  };
  auto cell = [](size_t row, size_t column, std::function<F(F)> change) {
    return [=](lx_test::V1GeneratedTrace& t) { t.row(row)[column] = change(t.row(row)[column]); };
  };
  const auto plus_one = [](F x) { return x + F::ONE; };
  const std::vector<Case> cases = {
      {"a strip byte (trace generated again): hash_a's binding",
       [](lx_test::V1GeneratedTrace& t) {
         auto share = t.share;
         auto& byte = share.parsed.private_params.s_a[1][100];
         byte = static_cast<uint8_t>(byte ^ 1);
         t = lx_test::generate_v1_trace(share);
       },
       {kBindings + 0, kBindings + 1, kBindings + 2, kBindings + 3, kBindings + 4, kBindings + 5, kBindings + 6,
        kBindings + 7},
       {}},
      {"an accumulator: the accumulator steps into and out of its row",
       cell(tile_row, L::kMatmulAccumulators + 2, plus_one), {kAccumulators + 2}, {}},
      {"a jackpot word on the jackpot-hash row: its load and the word change", cell(used - 1, L::kJackpotWords + 3, plus_one),
       {kJackpotWordLoad + 3, kWordChange + 3}, {}},
      {"a fold bit on a xor row: the store into it and the xor steps on both sides",
       cell(xor_row, L::kJackpotBits + 9, [](F x) { return F::ONE - x; }), {kStore, kXorStep}, {}},
      {"public input 17 (hash_a word 1)", [](lx_test::V1GeneratedTrace& t) { t.trace.public_inputs[17] += F::ONE; },
       {kBindings + 1}, {}},
      {"public input 35 (jackpot hash word 3)", [](lx_test::V1GeneratedTrace& t) { t.trace.public_inputs[35] += F::ONE; },
       {kBindings + 16 + 3}, {}},
      {"a count of the byte table: lookup 0 alone", cell(17, L::kRangeU8 + 1, plus_one), {}, {0}},
      {"a count of the noisy words: lookups 5 and 6, which share it", cell(0, L::kNoisyWordsFreq, plus_one), {}, {5, 6}},
  };
  for (const Case& c : cases) {
    lx_test::V1GeneratedTrace t = base;
    c.edit(t);
    EXPECT_EQ(lx_test::v1_failing(t), c.constraints) << c.name;
    EXPECT_EQ(lx_test::v1_unbalanced(t, random_point(2)), c.lookups) << c.name;
  }
}
