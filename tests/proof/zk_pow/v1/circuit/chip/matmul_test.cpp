// The legacy matmul chip: the filler's edges (a row without an A read writes a zero A
// block and adds nothing but still resets; padding keeps the accumulators; signal 64 plus
// noise 64 wraps to −128, whose word is not the input chip's noisy word), the
// accumulators after each block's last step of the mined share against sums computed
// here from strips and noise, and the constraints on that trace with one changed cell
// each, where the legacy forms differ from the current ones (constraint 1 reads the limbs,
// not the id columns).
#include <gtest/gtest.h>

#include <vector>

#include "proof/zk_pow/v1/circuit/chip/matmul/matmul.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "proof/zk_pow/v1/circuit/pearl_program.h"
#include "tests/proof/support/v1_stark_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace {

namespace mm = zk_pow::v1::circuit::chip::matmul;
namespace pp = zk_pow::v1::circuit::pearl_program;
namespace tu = zk_pow::circuit::utils::trace_utils;
using F = snark_field::GoldilocksField;
using L = lx_test::V1Layout;
using zk_pow::api::proof::ByteRow;
using zk_pow::circuit::pearl_noise::MMSlice;

constexpr size_t kAWords = 7, kAEntries = 15, kBWords = 47, kAcc = 87;

// The chip's columns of one row filled from `step` with the given accumulators.
struct FilledRow {
  std::vector<F> cells = std::vector<F>(L::kNumColumns, F::ZERO);
  mm::Accumulators acc;
  int64_t at(size_t offset) const { return tu::field_to_i64(cells[L::kMatmul + offset]); }
};

FilledRow fill(const MMSlice& strips, const MMSlice& noise, const pp::MatmulLogic& step, mm::Accumulators acc) {
  FilledRow out;
  out.acc = acc;
  tu::RowBuilder b(out.cells);
  b.pos = L::kMatmul;
  const std::vector<pp::MatmulLogic> steps = {step};
  mm::fill_row_trace(strips, noise, out.acc, steps, 0, b);
  EXPECT_EQ(b.pos, L::kJackpot);
  return out;
}

MMSlice strips_of(uint8_t a, uint8_t b) {
  return MMSlice{{ByteRow(32, a), ByteRow(32, a)}, {ByteRow(32, b), ByteRow(32, b)}, {}};
}

}  // namespace

TEST(V1MatmulChip, FillerEdges) {
  const MMSlice strips = strips_of(3, 5), noise = strips_of(1, 2);
  const pp::TileRead a{0, 16, 0}, b{0, 16, 1}, none{};
  // No A read, reset set: a zero A block, the B block as read, the accumulators zero.
  const FilledRow reset = fill(strips, noise, pp::MatmulLogic{none, b, 1}, {1, 2, 3, 4});
  EXPECT_EQ(reset.acc, mm::Accumulators{});
  for (size_t i = kAWords; i < kBWords; ++i) EXPECT_EQ(reset.at(i), 0) << i;
  EXPECT_EQ(reset.at(kBWords), 7 + 7 * 256 + 7 * 65536 + 7 * 16777216);
  // Padding: nothing read, nothing reset, the accumulators repeat.
  const FilledRow padding = fill(strips, noise, pp::MatmulLogic{none, none, 0}, {1, -2, 3, 4});
  EXPECT_EQ(padding.acc, (mm::Accumulators{1, -2, 3, 4}));
  for (size_t q = 0; q < 4; ++q) EXPECT_EQ(padding.at(kAcc + q), padding.acc[q]);
  // A read: each accumulator adds its 16 products of noisy bytes (4·7 each).
  const FilledRow step = fill(strips, noise, pp::MatmulLogic{a, b, 0}, {1, -2, 3, 4});
  EXPECT_EQ(step.acc, (mm::Accumulators{1 + 16 * 28, -2 + 16 * 28, 3 + 16 * 28, 4 + 16 * 28}));
}

// Signal 64 plus noise 64 (which no real share has: noise lies in [−63, 63]) is 128,
// stored as the byte −128 by the 8-bit wrapping sum; the tile word then differs from the
// noisy word the input chip packs from the same value and noise, so the word lookup fails.
TEST(V1MatmulChip, SignalAndNoiseOf64WrapToMinus128) {
  const MMSlice strips = strips_of(64, 0), noise = strips_of(64, 0);
  const FilledRow row = fill(strips, noise, pp::MatmulLogic{{0, 0, 0}, {0, 0, 1}, 1}, {});
  EXPECT_EQ(row.at(kAEntries), -128);
  const int64_t ones = 1 + 256 + 65536 + 16777216;
  const int64_t noisy_word = (64 + 64) * ones;
  EXPECT_EQ(row.at(kAWords), -128 * ones);
  EXPECT_NE(row.at(kAWords), noisy_word);
}

TEST(V1MatmulChip, AccumulatorsEqualTheTileSums) {
  const auto& t = lx_test::mined_v1_trace();
  const auto& priv = t.share.parsed.private_params;
  const auto noise = lx_test::fixture_value(zk_pow::v1::circuit::pearl_noise::compute_noise(t.share.compiled));
  const uint64_t used = t.share.compiled.k - t.share.compiled.k % t.share.compiled.rank;
  auto sum = [&](size_t i, size_t j) {
    int32_t acc = 0;
    for (uint64_t d = 0; d < used; ++d) {
      const auto a = static_cast<int8_t>(static_cast<uint8_t>(priv.s_a[i][d] + noise.a[i][d]));
      const auto b = static_cast<int8_t>(static_cast<uint8_t>(priv.s_b[j][d] + noise.b[j][d]));
      acc = static_cast<int32_t>(static_cast<uint32_t>(acc) + static_cast<uint32_t>(int32_t{a} * int32_t{b}));
    }
    return acc;
  };
  auto cell = [&](size_t r, size_t c) { return tu::field_to_i64(t.row(r)[c]); };
  size_t blocks = 0;
  for (size_t r = 0; r < t.rows(); ++r) {
    const pp::MatmulLogic& step = t.config->matmul_rows[r];
    const bool last_step = step.a.present() && step.a.depth_offset + 16 == used;
    for (size_t q = 0; q < 4; ++q) {
      if (last_step) {
        EXPECT_EQ(cell(r, L::kMatmulAccumulators + q), sum(step.a.row + q / 2, step.b.row + q % 2)) << r << " " << q;
      }
      if (!step.a.present() && r > 0) {
        EXPECT_EQ(cell(r, L::kMatmulAccumulators + q), cell(r - 1, L::kMatmulAccumulators + q)) << r;
      }
    }
    blocks += last_step ? 1 : 0;
  }
  EXPECT_EQ(blocks, 16u);  // 8 x 8 strips in 2 x 2 blocks
}

// The 23 constraints vanish on every row pair of the mined share; one changed cell each
// fails exactly the constraints that read it, on its own row pair and the one before.
TEST(V1MatmulChip, ConstraintsAndOneChangedCellEach) {
  const auto& base = lx_test::mined_v1_trace();
  auto failing = [](const lx_test::V1GeneratedTrace& t, size_t r) {
    lx_test::RecordingEvaluator<F> e;
    zk_pow::circuit::utils::air_utils::RowView<F> view(t.row(r), L::kMatmul);
    const auto acc = mm::eval_constraints(t.row(r), t.next_row(r), e, view);
    EXPECT_EQ(view.position(), L::kJackpot);
    EXPECT_EQ(e.records().size(), 23u);
    for (size_t q = 0; q < 4; ++q) EXPECT_EQ(acc[q], t.row(r)[L::kMatmulAccumulators + q]);
    return e.failing_indices(r == 0, r + 1 == t.rows());
  };
  for (size_t r = 0; r < base.rows(); ++r) ASSERT_EQ(failing(base, r), std::vector<size_t>{}) << r;

  size_t row = 1;
  while (!(base.config->matmul_rows[row].a.present() && base.config->matmul_rows[row - 1].a.present())) ++row;
  struct Case {
    const char* name;
    size_t offset;
    std::vector<size_t> on_row, on_previous;
  };
  const std::vector<Case> cases = {
      {"the packed ids", 0, {0}, {}},
      {"an A limb: the packing and the A id", 2, {0, 1}, {}},
      {"the B id column alone", 6, {2}, {}},
      {"an A word", kAWords + 5, {3 + 5}, {}},
      {"an A byte of the second row", kAEntries + 17, {3 + 4}, {19 + 2, 19 + 3}},
      {"a B byte of the first row", 55 + 2, {11}, {19 + 0, 19 + 2}},
      {"an accumulator", kAcc + 3, {19 + 3}, {19 + 3}},
  };
  for (const Case& c : cases) {
    lx_test::V1GeneratedTrace t = base;
    t.row(row)[L::kMatmul + c.offset] += F::ONE;
    EXPECT_EQ(failing(t, row), c.on_row) << c.name;
    EXPECT_EQ(failing(t, row - 1), c.on_previous) << c.name;
  }
}
