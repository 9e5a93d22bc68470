// The matmul chip: tile entries and packed words on their edges, the tile reads' stops,
// the step schedule of a long dot product, and on generated traces of real shares the
// accumulators after each block's last step against sums computed here from the strips
// and their noise.
#include <gtest/gtest.h>

#include <map>

#include "proof/zk_pow/circuit/chip/matmul/constraints.h"
#include "proof/zk_pow/circuit/chip/matmul/trace.h"
#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/support/fatal.h"
#include "tests/support/recording_evaluator.h"

namespace mm = zk_pow::circuit::chip::matmul;
namespace pp = zk_pow::circuit::pearl_program;
namespace tu = zk_pow::circuit::utils::trace_utils;
using snark_field::GoldilocksField;
using zk_pow::api::proof::ByteRow;
using L = lx_test::PearlLayout;

namespace {

constexpr uint64_t kP = GoldilocksField::ORDER;

mm::TileEntries entries_of(const std::vector<int>& head) {
  mm::TileEntries e{};
  size_t i = 0;
  for (int v : head) e[i++] = static_cast<int8_t>(v);
  return e;
}

// The cells the chip's filler writes, read back as signed integers.
int64_t cell(const lx_test::GeneratedTrace& t, size_t row, size_t column) { return tu::field_to_i64(t.row(row)[column]); }

}  // namespace

TEST(MatmulChip, PackedWordsUseSignedEntries) {
  struct Case {
    std::vector<int> entries;
    int64_t word;
  };
  const std::vector<Case> cases = {
      {{-1, 0, 0, 0}, -1},
      {{0, 0, 0, -1}, -16777216},
      {{-128, -128, -128, -128}, -2155905152},
      {{127, 127, 127, 127}, 2139062143},
      {{1, 2, 3, 4}, 1 + 2 * 256 + 3 * 65536 + 4 * 16777216},
  };
  for (const Case& c : cases) EXPECT_EQ(mm::packed_word(entries_of(c.entries), 0), c.word);
  // As cells: −1 is p − 1.
  EXPECT_EQ(tu::i64_to_field(mm::packed_word(entries_of({-1, 0, 0, 0}), 0)).to_canonical_u64(), kP - 1);
  EXPECT_EQ(tu::i64_to_field(mm::packed_word(entries_of({0, 0, 0, -1}), 0)).to_canonical_u64(), kP - 16777216);
}

TEST(MatmulChip, TileEntriesAddNoiseWithInt8WrapAround) {
  zk_pow::circuit::pearl_noise::MMSlice strips{{ByteRow(32, 0), ByteRow(32, 0)}, {ByteRow(32, 0), ByteRow(32, 0)}, {}};
  zk_pow::circuit::pearl_noise::MMSlice noise = strips;
  strips.a[0][3] = 100;
  noise.a[0][3] = 50;
  strips.a[1][4 + 15] = static_cast<uint8_t>(-100);
  noise.a[1][4 + 15] = static_cast<uint8_t>(-50);
  strips.b[1][4] = 7;
  const mm::TileEntries a = mm::tile_entries(strips, noise, pp::TileRef{0, 0, 0});
  EXPECT_EQ(a[3], -106);
  const mm::TileEntries a4 = mm::tile_entries(strips, noise, pp::TileRef{0, 4, 0});
  EXPECT_EQ(a4[31], 106);
  const mm::TileEntries b = mm::tile_entries(strips, noise, pp::TileRef{0, 4, 1});
  EXPECT_EQ(b[16], 7);
  EXPECT_EQ(mm::tile_entries(strips, noise, pp::TileRef{}), mm::TileEntries{});

  // The products use the wrapped entries.
  mm::Accumulators acc{1, 2, 3, 4};
  mm::TileEntries x{}, y{};
  x[3] = -106;
  y[3] = 2;
  y[16 + 3] = -1;
  mm::accumulate(acc, x, y);
  EXPECT_EQ(acc, (mm::Accumulators{1 - 212, 2 + 106, 3, 4}));

  EXPECT_FATAL(mm::tile_entries(strips, noise, pp::TileRef{1, 0, 0}), "index out of bounds: the len is 2 but the index is 2");
  EXPECT_FATAL(mm::tile_entries(strips, noise, pp::TileRef{0, 17, 1}),
               "tile at offset 17 out of range for strip of length 32");
}

// k = 4096 and r = 128: every block takes 256 tile steps at depths 0, 16, ..., 4080, in
// 32 milestone groups of 8 rows, the first step resetting; the rest of the rows are empty.
TEST(MatmulChip, StepScheduleOfALongDotProduct) {
  const auto share = lx_test::make_pearl_share(4, 64, 64, 4096, 128);
  const auto program = lx_test::fixture_value(pp::structure_proof(share.compiled));
  struct Block {
    std::vector<size_t> rows;
    size_t resets = 0;
  };
  std::map<std::pair<uint64_t, uint64_t>, Block> blocks;
  for (size_t r = 0; r < program.size(); ++r) {
    const pp::MatmulStep& s = program[r].matmul;
    EXPECT_EQ(s.a.present(), s.b.present()) << r;
    if (!s.a.present()) {
      EXPECT_EQ(s.reset, 0) << r;
      continue;
    }
    EXPECT_EQ(s.a.depth_offset, s.b.depth_offset);
    Block& b = blocks[{s.a.row, s.b.row}];
    EXPECT_EQ(s.a.depth_offset, 16 * b.rows.size()) << r;
    EXPECT_EQ(s.reset, b.rows.empty() ? 1 : 0) << r;
    b.rows.push_back(r);
  }
  ASSERT_EQ(blocks.size(), 8u);  // 4 x 8 strips in 2 x 2 blocks
  size_t first_row = 0;
  for (const auto& [key, b] : blocks) {
    ASSERT_EQ(b.rows.size(), 256u);
    EXPECT_EQ(b.rows.front(), first_row);
    for (size_t g = 0; g < 32; ++g)
      for (size_t s = 0; s < 8; ++s) EXPECT_EQ(b.rows[8 * g + s], first_row + 8 * g + s);
    first_row += 256;
  }
  EXPECT_EQ(program[0].matmul.reset, 1);
}

// After a block's last step the accumulators hold S(i, j) of its four strip pairs, summed
// here over the used length with int8 entries; rows without a tile keep the accumulators.
TEST(MatmulChip, AccumulatorsEqualTheTileSums) {
  struct Shape {
    int layout;
    uint64_t k;
    uint32_t rank;
  };
  for (const Shape s : {Shape{4, 1024, 64}, Shape{3, 2112, 128}}) {
    const auto t = lx_test::build_generated_trace(lx_test::make_pearl_share(s.layout, 64, 64, s.k, s.rank));
    const auto& priv = t.share.parsed.private_params;
    const auto noise = zk_pow::circuit::pearl_noise::compute_noise(t.share.compiled);
    const uint64_t used = s.k - s.k % s.rank;
    auto sum = [&](size_t i, size_t j) {
      int32_t acc = 0;
      for (uint64_t d = 0; d < used; ++d) {
        const auto a = static_cast<int8_t>(static_cast<uint8_t>(priv.s_a[i][d] + noise.a[i][d]));
        const auto b = static_cast<int8_t>(static_cast<uint8_t>(priv.s_b[j][d] + noise.b[j][d]));
        acc = static_cast<int32_t>(static_cast<uint32_t>(acc) + static_cast<uint32_t>(int32_t{a} * int32_t{b}));
      }
      return acc;
    };
    size_t blocks_checked = 0;
    for (size_t r = 0; r < t.rows(); ++r) {
      const pp::MatmulStep& step = t.config.matmul_rows[r];
      const bool last_step = step.a.present() && step.a.depth_offset + pp::kTileD == used;
      for (size_t q = 0; q < 4; ++q) {
        const int64_t acc = cell(t, r, L::kMatmulAccumulators + q);
        if (last_step) {
          EXPECT_EQ(acc, sum(step.a.row + q / 2, step.b.row + q % 2)) << s.k << " row " << r << " q " << q;
        }
        if (!step.a.present() && r > 0) {
          EXPECT_EQ(acc, cell(t, r - 1, L::kMatmulAccumulators + q)) << r;
        }
      }
      if (!step.a.present()) {
        for (size_t c = L::kMatmul + mm::kAWords; c < L::kMatmulAccumulators; ++c) EXPECT_EQ(cell(t, r, c), 0) << r;
      }
      blocks_checked += last_step ? 1 : 0;
    }
    EXPECT_EQ(blocks_checked, t.share.compiled.h * t.share.compiled.w / 4);
  }
}

// The chip's 23 constraints on a generated trace, and one changed cell per kind failing
// exactly the constraints that read it (indices from the chip's first emission).
TEST(MatmulChip, ConstraintsAndOneChangedCellEach) {
  const auto base = lx_test::build_generated_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  auto failing = [](const lx_test::GeneratedTrace& t, size_t r) {
    lx_test::RecordingEvaluator<GoldilocksField> e;
    zk_pow::circuit::utils::air_utils::RowView<GoldilocksField> view(t.row(r), L::kMatmul);
    const auto acc = mm::eval_constraints(t.next_row(r), e, view);
    EXPECT_EQ(view.position(), L::kMatmulAccumulators + 4);
    EXPECT_EQ(e.records().size(), 23u);
    for (size_t q = 0; q < 4; ++q) EXPECT_EQ(acc[q], t.row(r)[L::kMatmulAccumulators + q]);
    return e.failing_indices(r == 0, r + 1 == t.rows());
  };
  for (size_t r = 0; r < base.rows(); ++r) ASSERT_EQ(failing(base, r), std::vector<size_t>{}) << r;

  // Row 20 multiplies a tile (the first block's milestone group), row 21 too.
  ASSERT_TRUE(base.config.matmul_rows[20].a.present() && base.config.matmul_rows[21].a.present());
  struct Case {
    const char* name;
    size_t column;
    std::vector<size_t> on_row, on_previous;
  };
  const std::vector<Case> cases = {
      {"control value", L::kMatmul, {0}, {}},
      {"a limb", L::kMatmul + mm::kLimbs + 1, {1}, {}},
      {"b address", L::kMatmul + mm::kAddressFields + 1, {0, 2}, {}},
      {"a packed word", L::kMatmul + mm::kAWords + 5, {3 + 5}, {}},
      {"a tile entry", L::kMatmul + mm::kAEntries + 17, {3 + 4}, {19 + 2, 19 + 3}},
      {"b tile entry", L::kMatmul + mm::kBEntries + 2, {11}, {19 + 0, 19 + 2}},
      {"accumulator", L::kMatmulAccumulators + 3, {19 + 3}, {19 + 3}},
  };
  for (const Case& c : cases) {
    auto t = base;
    t.row(21)[c.column] = t.row(21)[c.column] + GoldilocksField::ONE;
    EXPECT_EQ(failing(t, 21), c.on_row) << c.name;
    EXPECT_EQ(failing(t, 20), c.on_previous) << c.name;
  }
}
