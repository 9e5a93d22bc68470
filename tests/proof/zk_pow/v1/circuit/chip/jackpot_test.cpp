// The legacy jackpot chip: its filler and 72 constraints on small hand-made traces whose
// control columns are written here from the legacy control-word table (the worked
// milestone group, both write rotations and a rotate step, one load row at row 0 filling
// the buffer cyclically, a read of a cell never written), one changed cell each (the
// three write flags among them); on the mined share every group's xor rows read the load
// row's acc0, acc3, acc2, acc1; and the words at row E − 1 against compute_jackpot for
// shares whose corrections write with rotation 13, with rotation 26, and rotate.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "proof/zk_pow/v1/circuit/chip/jackpot/jackpot.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "proof/zk_pow/v1/circuit/pearl_program.h"
#include "tests/proof/support/v1_stark_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace {

namespace jp = zk_pow::v1::circuit::chip::jackpot;
namespace pp = zk_pow::v1::circuit::pearl_program;
namespace tu = zk_pow::circuit::utils::trace_utils;
using F = snark_field::GoldilocksField;
using L = lx_test::V1Layout;
using Step = pp::JackpotLogic;

// Columns of the legacy control word the chip reads: read_cell 26, xor_fold 27,
// rotate_fold 28, write_plain 29, write_rot13 30, write_rot26 31, load_fold 32 and the
// two-hot cell code 33..40 of s (s = T(b) + a, a ≤ b, sets bits a and b).
constexpr size_t kReadCell = 26, kWritePlain = 29, kLoadFold = 32, kCellCode = 33;

Step read(uint64_t c) { return {c, 0, 1, 0}; }
Step xor_step(uint64_t c, uint8_t rot = 0, uint8_t load = 0) { return {c, 1, rot, load}; }
Step rotate(uint64_t c, uint8_t rot = 0, uint8_t load = 0) { return {c, 2, rot, load}; }

void write_control(std::span<F> row, const Step& s) {
  row[kReadCell + s.op] = F::ONE;
  row[kWritePlain + s.store_rotation] = F::ONE;
  if (s.take) row[kLoadFold] = F::ONE;
  uint64_t code = s.word + (s.op == 0 ? 0 : 16), b = 0;
  while (code > b) code -= ++b;
  row[kCellCode + code] = F::ONE;
  row[kCellCode + b] = F::ONE;
}

struct SmallTrace {
  std::vector<F> cells;
  std::vector<Step> steps;
  size_t rows = 0;
  std::span<F> row(size_t r) { return {cells.data() + r * L::kNumColumns, L::kNumColumns}; }
  tu::TraceView view() { return {cells, L::kNumColumns}; }
  uint32_t word(size_t r, size_t c) { return static_cast<uint32_t>(row(r)[L::kJackpotWords + c].to_canonical_u64()); }
  uint32_t x(size_t r) {
    uint32_t out = 0;
    for (size_t k = 0; k < 32; ++k) out |= static_cast<uint32_t>(row(r)[L::kJackpotBits + k].to_canonical_u64()) << k;
    return out;
  }
  int64_t j0(size_t r) { return tu::field_to_i64(row(r)[L::kJackpotBuffer]); }
};

SmallTrace small_trace(std::vector<Step> steps, const std::vector<std::pair<size_t, std::array<int32_t, 4>>>& acc) {
  SmallTrace t;
  t.rows = steps.size();
  t.steps = std::move(steps);
  t.cells.assign(t.rows * L::kNumColumns, F::ZERO);
  for (size_t r = 0; r < t.rows; ++r) write_control(t.row(r), t.steps[r]);
  for (const auto& [r, a] : acc)
    for (size_t q = 0; q < 4; ++q) t.row(r)[L::kMatmulAccumulators + q] = tu::i64_to_field(a[q]);
  jp::fill_cumsum_buffer_xor_jackpot(t.view(), t.steps);
  return t;
}

std::vector<size_t> failing_pair(std::span<const F> local, std::span<const F> next, bool first, bool last) {
  lx_test::RecordingEvaluator<F> e;
  zk_pow::circuit::utils::air_utils::RowView<F> control_view(local, L::kJackpotControl);
  const auto control = jp::JackpotControlFields<F>::consume_fields(control_view);
  zk_pow::circuit::utils::air_utils::RowView<F> view(local, L::kJackpot);
  jp::eval_constraints(local, next, e, view, control, local.subspan(L::kMatmulAccumulators, 4), 4);
  EXPECT_EQ(view.position(), L::kNumColumns);
  EXPECT_EQ(e.records().size(), 72u);
  return e.failing_indices(first, last);
}

void expect_vanishes(SmallTrace& t) {
  for (size_t r = 0; r < t.rows; ++r)
    EXPECT_EQ(failing_pair(t.row(r), t.row((r + 1) % t.rows), r == 0, r + 1 == t.rows), std::vector<size_t>{}) << r;
}

}  // namespace

// One group without correction, cell 2 empty before it, load-row accumulators (1, 2, 3, 4):
// the read gives X = 0 (a cell never written reads 0); the four xor rows read J0 of the row
// before them, acc0, acc3, acc2, acc1; X runs 1, 5, 6, 4, and the cell ends as 4.
TEST(V1JackpotChip, TheWorkedGroup) {
  auto t = small_trace({read(0), read(2), xor_step(2), xor_step(2), xor_step(2), xor_step(2, 0, 1), read(0), read(0)},
                       {{5, {1, 2, 3, 4}}});
  EXPECT_EQ(t.x(1), 0u);
  EXPECT_EQ((std::vector<int64_t>{t.j0(1), t.j0(2), t.j0(3), t.j0(4)}), (std::vector<int64_t>{1, 4, 3, 2}));
  EXPECT_EQ((std::vector<uint32_t>{t.x(2), t.x(3), t.x(4), t.x(5)}), (std::vector<uint32_t>{1, 5, 6, 4}));
  EXPECT_EQ(t.word(5, 2), 4u);
  EXPECT_EQ(t.word(7, 2), 4u);
  expect_vanishes(t);
}

TEST(V1JackpotChip, RotationsAndTheCyclicBuffer) {
  // A signed accumulator enters as its pattern; writes rotated right by 26 and 13 and a
  // rotate step (right by 7); a read of a cell written rotated gives it back rotated left 13.
  auto t = small_trace({read(0), read(5), xor_step(5), xor_step(5), xor_step(5, 2), rotate(5, 1, 1), read(5), read(0)},
                       {{5, {-1, 0, 0, 0}}});
  EXPECT_EQ(t.x(2), 0xffffffffu);
  EXPECT_EQ(t.word(4, 5), std::rotr(t.x(4), 26));
  EXPECT_EQ(t.x(5), std::rotr(t.x(4), 7));
  EXPECT_EQ(t.word(5, 5), std::rotr(t.x(5), 13));
  EXPECT_EQ(t.x(6), std::rotl(t.word(6, 5), 13));
  expect_vanishes(t);

  // One load row at row 0: every other row is filled from it, backwards and cyclically, so
  // J0 on rows n − 1, n − 2, … runs acc1, acc2, acc3, acc0, acc1, … (acc1 = 0 lets the
  // wrap into row 0's xor hold).
  auto one = small_trace({xor_step(3, 0, 1), read(3), xor_step(3), read(1), read(0), read(0)}, {{0, {10, 0, 12, 13}}});
  EXPECT_EQ((std::vector<int64_t>{one.j0(0), one.j0(5), one.j0(4), one.j0(3), one.j0(2), one.j0(1)}),
            (std::vector<int64_t>{10, 0, 12, 13, 10, 0}));
  EXPECT_EQ(one.word(0, 3), 0u);  // row 0 writes the zero state
  EXPECT_EQ(one.x(3), 0u);        // cell 1 was never written
  expect_vanishes(one);
}

// One changed cell each on the worked group fails exactly the constraints that read it
// (0-based: buffer 0..3, first row 4..19, read 20, cell changes 21..36, write 37, bits
// 38..69, xor 70, rotate 71).
TEST(V1JackpotChip, OneChangedCellEach) {
  const auto base =
      small_trace({read(0), read(2), xor_step(2), xor_step(2), xor_step(2), xor_step(2, 0, 1), read(0), read(0)},
                  {{5, {1, 2, 3, 4}}});
  struct Case {
    const char* name;
    size_t row, column;
    std::vector<std::pair<size_t, std::vector<size_t>>> failing;  // (row pair, indices)
  };
  const std::vector<Case> cases = {
      {"J1 of a xor row", 3, L::kJackpotBuffer + 1, {{2, {0}}, {3, {1}}}},
      {"J0 that a xor row reads", 3, L::kJackpotBuffer, {{2, {3}}, {3, {0, 70}}}},
      {"a cell on the first row", 0, L::kJackpotWords + 9, {{0, {4 + 9, 21 + 9}}, {7, {}}}},
      {"a cell the row does not write", 3, L::kJackpotWords + 1, {{2, {21 + 1}}, {3, {21 + 1}}}},
      {"the written cell", 4, L::kJackpotWords + 2, {{3, {37}}, {4, {}}}},
      {"a bit of X", 3, L::kJackpotBits + 4, {{2, {37, 70}}, {3, {70}}}},
      {"write_rot26 beside write_plain", 4, 31, {{3, {37}}, {4, {}}}},
      {"a second read flag on a xor row", 4, kReadCell, {{3, {20}}}},
  };
  for (const Case& c : cases) {
    auto t = base;
    t.row(c.row)[c.column] += F::ONE;
    for (const auto& [r, expect] : c.failing)
      EXPECT_EQ(failing_pair(t.row(r), t.row((r + 1) % t.rows), r == 0, r + 1 == t.rows), expect) << c.name << " " << r;
  }
}

// On the mined share every group's four xor rows read, through J0 of the row before each,
// the group's load row's acc0, acc3, acc2, acc1: the group has no rotate rows, so the load
// is on the fourth xor row.
TEST(V1JackpotChip, XorRowsReadTheLoadRowsAccumulators) {
  const auto& t = lx_test::mined_v1_trace();
  const auto& steps = t.config->jackpot_rows;
  const auto loads = jp::take_rows(steps, t.rows());
  ASSERT_EQ(loads.size(), 16u * 16);  // 16 blocks, 16 milestones
  for (size_t load : loads) {
    ASSERT_EQ(steps[load].op, 1) << load;
    ASSERT_EQ(steps[load - 4].op, 0) << load;
    const std::vector<size_t> order = {0, 3, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
      const size_t xor_row = load - 3 + i;
      ASSERT_EQ(t.row(xor_row - 1)[L::kJackpotBuffer], t.row(load)[L::kMatmulAccumulators + order[i]]) << load << " " << i;
    }
  }
}

// The cells at row E − 1 (and from the last load row on) are the reference jackpot: the
// mined share's corrections write rotated by 13 (one milestone per cell), k 4096 rank 128
// rotated by 26 (two), k 6144 rank 128 has a rotate row (three).
TEST(V1JackpotChip, FinalCellsEqualTheReferenceJackpot) {
  struct Shape {
    int layout;
    uint64_t k;
    uint32_t rank;
    uint8_t correction_write;
    bool rotates;
  };
  const std::vector<Shape> shapes = {{-1, 1024, 64, 1, false}, {4, 4096, 128, 2, false}, {4, 6144, 128, 0, true}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.k);
    const auto t = s.layout < 0 ? lx_test::mined_v1_trace()
                                : lx_test::generate_v1_trace(lx_test::make_v1_pearl_share(s.layout, 64, 64, s.k, s.rank));
    const auto& priv = t.share.parsed.private_params;
    const auto noise = lx_test::fixture_value(zk_pow::v1::circuit::pearl_noise::compute_noise(t.share.compiled));
    const auto expect = jp::compute_jackpot(t.share.compiled, priv.s_a, priv.s_b, noise);
    auto cells = [&](size_t r) {
      jp::JackpotWords w{};
      for (size_t i = 0; i < 16; ++i) w[i] = static_cast<uint32_t>(t.row(r)[L::kJackpotWords + i].to_canonical_u64());
      return w;
    };
    const uint64_t used = lx_test::fixture_value(pp::expected_num_rows(t.share.compiled));
    EXPECT_EQ(cells(used - 1), expect);
    const auto& steps = t.config->jackpot_rows;
    const auto loads = jp::take_rows(steps, t.rows());
    EXPECT_EQ(cells(loads.back()), expect);
    bool rotated_write = false, rotate_row = false;
    for (size_t r = 0; r < t.rows(); ++r) {
      rotated_write |= steps[r].take && steps[r].store_rotation == s.correction_write && s.correction_write != 0;
      rotate_row |= steps[r].op == 2;
    }
    EXPECT_EQ(rotate_row, s.rotates);
    EXPECT_EQ(rotated_write, s.correction_write != 0);
    for (size_t r = 0; r < t.rows(); ++r)
      ASSERT_EQ(failing_pair(t.row(r), t.next_row(r), r == 0, r + 1 == t.rows()), std::vector<size_t>{}) << r;
  }
}
