// The jackpot chip: its filler and its 72 constraints on small hand-made traces (the
// worked milestone group, signed accumulators, a trace without takes, a first row that
// stores), the fold schedule it relies on, and on generated traces of real shares the
// words at row R − 1 against compute_jackpot over layouts, ranks and lengths, which
// checks the correction rotations of every block but the last.
#include <gtest/gtest.h>

#include <bit>

#include "proof/zk_pow/circuit/chip/jackpot/constraints.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/chip/jackpot/trace.h"
#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/support/fatal.h"
#include "tests/support/recording_evaluator.h"

namespace jp = zk_pow::circuit::chip::jackpot;
namespace pp = zk_pow::circuit::pearl_program;
namespace tu = zk_pow::circuit::utils::trace_utils;
using snark_field::GoldilocksField;
using L = lx_test::PearlLayout;

namespace {

constexpr size_t kConstraints = 72;

pp::JackpotStep load(uint64_t x) { return {x, pp::kJackpotLoad, 1, 0}; }
pp::JackpotStep xor_step(uint64_t x, uint8_t rot = 0, uint8_t take = 0) { return {x, pp::kJackpotXor, rot, take}; }

// The step's control bits, encoded here from the row-program rules: the operation, the
// store rotation as a two-bit code, the take flag, and the word code (the word, plus 16
// for a store) as the pair of bits (x, y) with y(y + 1)/2 + x = code.
void write_control(std::span<GoldilocksField> row, const pp::JackpotStep& s) {
  auto set = [&](size_t column) { row[column] = GoldilocksField::ONE; };
  set(L::kJackpotControl + s.op);
  if (s.store_rotation != 2) set(L::kJackpotControl + 3);
  if (s.store_rotation != 0) set(L::kJackpotControl + 4);
  if (s.take) set(L::kJackpotControl + 5);
  uint64_t code = s.word + (s.op == pp::kJackpotLoad ? 0 : 16), y = 0;
  while (code > y) code -= ++y;
  set(L::kJackpotControl + 6 + code);
  set(L::kJackpotControl + 6 + y);
}

struct SmallTrace {
  std::vector<GoldilocksField> cells;
  std::vector<pp::JackpotStep> steps;
  size_t rows = 0;
  std::span<GoldilocksField> row(size_t r) { return {cells.data() + r * L::kNumColumns, L::kNumColumns}; }
  tu::TraceView view() { return {cells, L::kNumColumns}; }
  uint32_t word(size_t r, size_t x) { return static_cast<uint32_t>(row(r)[L::kJackpotWords + x].to_canonical_u64()); }
  uint32_t v(size_t r) {
    uint32_t out = 0;
    for (size_t j = 0; j < 32; ++j) out |= static_cast<uint32_t>(row(r)[L::kJackpotBits + j].to_canonical_u64()) << j;
    return out;
  }
  int64_t buf0(size_t r) { return tu::field_to_i64(row(r)[L::kJackpotBuffer]); }
};

SmallTrace small_trace(std::vector<pp::JackpotStep> steps, const std::vector<std::pair<size_t, zk_pow::circuit::chip::matmul::Accumulators>>& acc) {
  SmallTrace t;
  t.rows = steps.size();
  t.steps = std::move(steps);
  t.cells.assign(t.rows * L::kNumColumns, GoldilocksField::ZERO);
  for (size_t r = 0; r < t.rows; ++r) write_control(t.row(r), t.steps[r]);
  for (const auto& [r, a] : acc)
    for (size_t q = 0; q < 4; ++q) t.row(r)[L::kMatmulAccumulators + q] = tu::i64_to_field(a[q]);
  jp::fill_cumsum_buffer_xor_jackpot(t.view(), t.steps);
  return t;
}

std::vector<size_t> failing_pair(std::span<const GoldilocksField> local, std::span<const GoldilocksField> next,
                                 bool first, bool last) {
  lx_test::RecordingEvaluator<GoldilocksField> e;
  zk_pow::circuit::utils::air_utils::RowView<GoldilocksField> control_view(local, L::kJackpotControl);
  const auto control = zk_pow::circuit::chip::JackpotControlFields<GoldilocksField>::consume_fields(control_view);
  zk_pow::circuit::utils::air_utils::RowView<GoldilocksField> view(local, L::kJackpot);
  jp::eval_constraints(next, e, view, control, local.subspan(L::kMatmulAccumulators, 4), 4);
  EXPECT_EQ(view.position(), L::kNumColumns);
  EXPECT_EQ(e.records().size(), kConstraints);
  return e.failing_indices(first, last);
}

void expect_vanishes(SmallTrace& t) {
  for (size_t r = 0; r < t.rows; ++r)
    EXPECT_EQ(failing_pair(t.row(r), t.row((r + 1) % t.rows), r == 0, r + 1 == t.rows), std::vector<size_t>{}) << r;
}

// Jackpot words of row `r` of a full trace.
jp::helper::JackpotWords words_at(const lx_test::GeneratedTrace& t, size_t r) {
  jp::helper::JackpotWords w{};
  for (size_t i = 0; i < 16; ++i) w[i] = static_cast<uint32_t>(t.row(r)[L::kJackpotWords + i].to_canonical_u64());
  return w;
}

}  // namespace

TEST(JackpotChip, BitsToU32RotatesRight) {
  lx_test::RecordingEvaluator<GoldilocksField> e;
  const uint32_t v = 0x80000001u ^ 0x00f0e000u;
  std::array<GoldilocksField, 32> bits{};
  for (size_t j = 0; j < 32; ++j) bits[j] = GoldilocksField{(v >> j) & 1};
  const std::span<const GoldilocksField> b(bits);
  for (const auto& [r, expect] : std::vector<std::pair<size_t, uint32_t>>{
           {0, v}, {13, std::rotl(v, 19)}, {26, std::rotl(v, 6)}, {7, std::rotl(v, 25)}, {39, std::rotl(v, 25)}})
    EXPECT_EQ(jp::bits_to_u32(e, b, r).to_canonical_u64(), expect) << r;
}

// One milestone group without correction, W[x] = 0 before it, take-row accumulators
// (1, 2, 3, 4): the load gives V = 0, the xor rows read 1, 4, 3, 2, V runs 1, 5, 6, 4.
TEST(JackpotChip, TheWorkedMilestoneGroup) {
  auto t = small_trace({load(0), load(2), xor_step(2), xor_step(2), xor_step(2), xor_step(2, 0, 1), load(0), load(0)},
                       {{5, {1, 2, 3, 4}}});
  EXPECT_EQ(t.v(1), 0u);
  const std::vector<int64_t> reads = {t.buf0(1), t.buf0(2), t.buf0(3), t.buf0(4)};
  EXPECT_EQ(reads, (std::vector<int64_t>{1, 4, 3, 2}));
  EXPECT_EQ((std::vector<uint32_t>{t.v(2), t.v(3), t.v(4), t.v(5)}), (std::vector<uint32_t>{1, 5, 6, 4}));
  EXPECT_EQ(t.word(5, 2), 4u);
  EXPECT_EQ(t.word(7, 2), 4u);
  // The buffer rows after the take row wrap around to it: rotations of its accumulators.
  EXPECT_EQ(t.buf0(6), 4);
  EXPECT_EQ(t.buf0(0), 2);
  expect_vanishes(t);
}

TEST(JackpotChip, EdgeTraces) {
  // A signed accumulator enters the XOR as its 32-bit pattern; rotates and stores with
  // rotation codes 1 and 2 (a load whose word was stored rotated reads rotl 13 of it).
  auto t = small_trace({load(0), load(5), xor_step(5), xor_step(5), xor_step(5, 2, 0), {5, pp::kJackpotRotate, 1, 1},
                        load(5), load(0)},
                       {{5, {-1, 0, 0, 0}}});
  EXPECT_EQ(t.v(2), 0xffffffffu);
  EXPECT_EQ(t.word(4, 5), std::rotl(t.v(4), 6));
  EXPECT_EQ(t.v(5), std::rotl(t.v(4), 25));
  EXPECT_EQ(t.word(5, 5), std::rotl(t.v(5), 19));
  EXPECT_EQ(t.v(6), std::rotl(t.word(6, 5), 13));
  expect_vanishes(t);

  // No take rows: the buffer stays zero.
  auto none = small_trace(std::vector<pp::JackpotStep>(8, load(0)), {});
  for (size_t r = 0; r < 8; ++r) EXPECT_EQ(none.buf0(r), 0);
  expect_vanishes(none);

  // Row 0 that stores: its word stays zero and V stays 0.
  auto first = small_trace({xor_step(3, 0, 1), load(3), xor_step(3), load(0)}, {{0, {0, 0, 0, 7}}});
  EXPECT_EQ(first.word(0, 3), 0u);
  EXPECT_EQ(first.v(0), 0u);
  EXPECT_EQ(first.v(1), 0u);
  EXPECT_EQ(first.v(2), 7u);
  expect_vanishes(first);

  EXPECT_FATAL(jp::fill_cumsum_buffer_xor_jackpot(none.view(), std::span<const pp::JackpotStep>(none.steps).first(7)),
               "index out of bounds: the len is 7 but the index is 7");
  none.steps[3].word = 16;
  EXPECT_FATAL(jp::fill_cumsum_buffer_xor_jackpot(none.view(), none.steps),
               "index out of bounds: the len is 16 but the index is 16");
}

// One changed cell each on the worked group fails the constraints that read it
// (buffer 1..4, first row 5..20, load 21, word changes 22..37, store 38, bits 39..70,
// xor 71, rotate 72, numbered from 1 as the chip states them).
TEST(JackpotChip, OneChangedCellEach) {
  const auto base = small_trace({load(0), load(2), xor_step(2), xor_step(2), xor_step(2), xor_step(2, 0, 1), load(0),
                                 load(0)},
                                {{5, {1, 2, 3, 4}}});
  struct Case {
    const char* name;
    size_t row, column;
    std::vector<std::pair<size_t, std::vector<size_t>>> failing;  // (row pair, 0-based indices)
  };
  const std::vector<Case> cases = {
      {"buffer of a xor row", 3, L::kJackpotBuffer + 1, {{2, {0}}, {3, {1}}}},
      {"a take row's buffer", 5, L::kJackpotBuffer + 2, {{4, {1}}, {5, {2}}}},
      {"the buffer a xor row reads", 3, L::kJackpotBuffer, {{2, {3}}, {3, {0, 70}}}},
      {"a word on the first row", 0, L::kJackpotWords + 9, {{0, {4 + 9, 21 + 9}}, {7, {}}}},
      {"a word the row does not store", 3, L::kJackpotWords + 1, {{2, {21 + 1}}, {3, {21 + 1}}}},
      {"the stored word", 4, L::kJackpotWords + 2, {{3, {37}}, {4, {}}}},
      {"a bit of V", 3, L::kJackpotBits + 4, {{2, {37, 70}}, {3, {70}}}},
  };
  for (const Case& c : cases) {
    auto t = base;
    t.row(c.row)[c.column] = t.row(c.row)[c.column] + GoldilocksField::ONE;
    for (const auto& [r, expect] : c.failing)
      EXPECT_EQ(failing_pair(t.row(r), t.row((r + 1) % t.rows), r == 0, r + 1 == t.rows), expect) << c.name << " " << r;
  }
}

// The fold schedule for k = 4096, r = 128: every word gets two milestones, so groups of 8
// rows (three padding loads, the load, three xors, the xor that takes) and, in every
// block but the last, each word's second milestone stores rotl 6; k = 3072, r = 64 gives
// three milestones a word and one rotate row in a group of 6.
TEST(JackpotChip, FoldSchedule) {
  struct Shape {
    uint64_t k;
    uint32_t rank;
    size_t group;
    uint8_t last_store;
    bool rotate;
  };
  for (const Shape s : {Shape{4096, 128, 8, 2, false}, Shape{3072, 64, 6, 0, true}}) {
    const auto share = lx_test::make_pearl_share(4, 64, 64, s.k, s.rank);
    const auto program = lx_test::fixture_value(pp::structure_proof(share.compiled));
    const uint64_t milestones = s.k / s.rank, blocks = 8;
    size_t row = 0;
    for (uint64_t b = 0; b < blocks; ++b) {
      for (uint64_t m = 1; m <= milestones; ++m) {
        const uint64_t x = (m - 1) % 16;
        const bool corrected = b + 1 < blocks && m + 16 > milestones;
        const size_t len = corrected ? s.group : std::max<size_t>(s.rank / 16, 5);
        std::vector<pp::JackpotStep> expect(len - 5 - (corrected && s.rotate ? 1 : 0), load(0));
        expect.push_back(load(x));
        for (int i = 0; i < 3; ++i) expect.push_back(xor_step(x));
        const uint8_t store = corrected ? s.last_store : 0;
        if (corrected && s.rotate) {
          expect.push_back(xor_step(x));
          expect.push_back({x, pp::kJackpotRotate, store, 1});
        } else {
          expect.push_back(xor_step(x, store, 1));
        }
        for (size_t i = 0; i < len; ++i) ASSERT_EQ(program[row + i].jackpot, expect[i]) << s.k << " " << b << " " << m << " " << i;
        row += len;
      }
    }
    EXPECT_EQ(program[row].jackpot, load(0));
  }
}

// The words the chip leaves at row R − 1 (and on every row after the last take) are the
// reference jackpot: corrections cancel over the blocks.
TEST(JackpotChip, FinalWordsEqualTheReferenceJackpot) {
  struct Shape {
    int layout;
    uint64_t k;
    uint32_t rank;
  };
  for (const Shape s : {Shape{4, 1024, 64}, Shape{4, 3072, 64}, Shape{4, 2048, 32}, Shape{4, 8192, 64},
                        Shape{3, 2112, 128}, Shape{2, 1024, 32}, Shape{4, 4096, 128}}) {
    const auto t = lx_test::build_generated_trace(lx_test::make_pearl_share(s.layout, 64, 64, s.k, s.rank));
    const auto& priv = t.share.parsed.private_params;
    const auto noise = zk_pow::circuit::pearl_noise::compute_noise(t.share.compiled);
    const auto expect = jp::helper::compute_jackpot(t.share.compiled, priv.s_a, priv.s_b, noise);
    const uint64_t used = lx_test::fixture_value(pp::expected_num_rows(t.share.compiled));
    EXPECT_EQ(words_at(t, used - 1), expect) << s.layout << " " << s.k << "/" << s.rank;
    const auto takes = jp::take_rows(t.config.jackpot_rows, t.rows());
    EXPECT_EQ(words_at(t, takes.back()), expect);
    EXPECT_EQ(words_at(t, t.rows() - 1), expect);
    for (size_t r = 0; r + 1 < t.rows(); ++r)
      ASSERT_EQ(failing_pair(t.row(r), t.next_row(r), r == 0, false), std::vector<size_t>{}) << r;
  }
}
