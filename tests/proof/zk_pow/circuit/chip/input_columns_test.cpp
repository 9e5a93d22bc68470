// The chips of columns 0..78 (range tables, byte pairs, control words, row counter,
// input) on the trace of a real share: every constraint vanishes on every row pair,
// the wrap from the last row to row 0 included; one changed cell per chip fails exactly
// the constraints it should; base and extension instances agree; and the cells the
// fillers write on the rows their users rely on.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/proof/support/pearl_trace_fixture.h"
#include "tests/support/fatal.h"
#include "tests/support/recording_evaluator.h"

namespace chip = zk_pow::circuit::chip;
namespace pp = zk_pow::circuit::pearl_program;
namespace tu = zk_pow::circuit::utils::trace_utils;
namespace ne = zk_pow::circuit::utils::native_evaluator;
using snark_field::GoldilocksField;
using snark_field::extension::quadratic::QuadraticExtension;

namespace {

// Negative values live in the field as p minus their magnitude, so the checks on canonical cells
// below are written as kP − 64 or kP − 1.
constexpr uint64_t kP = GoldilocksField::ORDER;
// Emission indices: three per range table, eight byte-pair, 30 + 3 control, two counter,
// three input.
constexpr size_t kConstraints = 58;

// The trace is built once, on first use, and then shared by the tests. It is handed out const, so
// a test that changes cells works on its own copy.
const lx_test::PartialTrace& share_trace() {
  static const lx_test::PartialTrace trace = lx_test::make_partial_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  return trace;
}

// The emission indices that fail on some row pair of the trace.
std::set<size_t> failing(const lx_test::PartialTrace& t) {
  // Collects the union over the row pairs, so a set of indices says which constraints broke but
  // not on which row.
  std::set<size_t> out;
  lx_test::RecordingEvaluator<GoldilocksField> e;
  for (size_t r = 0; r < t.rows; ++r) {
    e.clear();
    lx_test::eval_input_columns(e, t.row(r), t.next_row(r));
    // An index names the same constraint on each row only while every row emits the same number,
    // so the count is checked before the indices are merged.
    EXPECT_EQ(e.records().size(), kConstraints);
    // The two flags tell the recorder where the pair sits. At the wrap the row counter goes from
    // 8191 back to 0, and its step constraint must not count there.
    for (size_t i : e.failing_indices(r == 0, r + 1 == t.rows)) out.insert(i);
  }
  return out;
}

TEST(InputColumns, VanishOnEveryRowPairOfARealShare) {
  const auto& t = share_trace();
  // 8192 is 2^13, just enough rows for the u13 table to reach its last value, 8191. The rows named
  // by number in the tests below also rest on this length.
  ASSERT_EQ(t.rows, 8192u);
  EXPECT_EQ(failing(t), std::set<size_t>{});
  // The matrix rows carry real strip bytes: the chip is not vanishing on zeros alone.
  size_t matrix_rows = 0;
  // Counts the matrix rows whose first signed input byte is nonzero. A matrix row that happens to
  // start with a zero byte is left out, hence a lower bound and not an exact number.
  for (size_t r = 0; r < t.rows; ++r)
    if (t.blake[r].msg_source == pp::kMsgMatrix && !t.row(r)[lx_test::PearlLayout::kInputSigned].is_zero()) ++matrix_rows;
  EXPECT_GT(matrix_rows, 1000u);
}

// Expected indices follow the emission order: range tables from 0, 3, 6 and 9, byte pair from 12,
// control from 20, counter from 53, input from 55. Within a range table the order is first row,
// last row, step. The i8 case thus gives 10 and 11: its last cell drops from 127 to 126, which
// breaks both the end value and the step from the row before.
TEST(InputColumns, OneChangedCellPerChipFailsItsConstraints) {
  struct Case {
    const char* name;
    size_t row, column;
    int64_t delta;
    std::set<size_t> expected;
  };
  const size_t last = share_trace().rows - 1;
  // Control bit column c has its own 0-or-1 constraint at index c + 8, and index 50 ties the bits
  // to the packed word. Adding 1 to a zero bit leaves it a valid bit, so just 50 fails; adding 2
  // to column 12 breaks 20 as well. A noise digit feeds both the packed noise (55) and a noisy
  // word (56 or 57), so changing one breaks two constraints.
  const std::vector<Case> cases = {
      {"u8 table steps down", 300, 0, -1, {2}},
      {"u13 table skips", 5, 2, 2, {5}},
      {"noise table starts high", 0, 4, 1, {6}},
      {"i8 table ends low", last, 6, -1, {10, 11}},
      {"byte pair off by one", 50, 8, 1, {19}},
      {"sign flag of 2", 200, 9, 1, {12, 15, 16, 19}},
      {"control bit flipped", 700, 20, 1, {50}},
      {"control bit of 2", 7, 12, 2, {20, 50}},
      {"address limb", 900, 43, 1, {50, 51}},
      {"address value", 901, 44, 1, {51}},
      {"id limb", 902, 47, 1, {52}},
      {"row counter", 100, 50, 1, {54}},
      {"row counter's first row", 0, 50, 1, {53, 54}},
      {"signed input byte", 40, 53, 1, {56}},
      {"high signed input byte", 41, 57, -1, {57}},
      {"noise digit", 42, 70, 1, {55, 56}},
      {"packed noise", 43, 67, 1, {55}},
      {"second noisy word", 44, 77, 1, {57}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so that the changes do not add up from one case to the
    // next.
    lx_test::PartialTrace t = share_trace();
    GoldilocksField& cell = t.row(c.row)[c.column];
    cell = cell + tu::i64_to_field(c.delta);
    EXPECT_EQ(failing(t), c.expected) << c.name;
  }
}

// The extension instance computes the same values from the same (embedded) cells, and
// the native folding agrees with it on a row pair whose constraints do not vanish.
TEST(InputColumns, BaseAndExtensionInstancesAgree) {
  lx_test::PartialTrace t = share_trace();
  // A flag of 5 is no bit, so the pair starting at row 301 has nonzero constraints; without it the
  // comparison would mostly be zero against zero.
  t.row(301)[9] = GoldilocksField{5};
  t.row(302)[67] = GoldilocksField{123456789};
  // Covers the first row, the pair that sees the changed row 301 as its next row, the pair that
  // starts there, and the wrap from the last row.
  for (size_t r : {size_t{0}, size_t{300}, size_t{301}, t.rows - 1}) {
    lx_test::RecordingEvaluator<GoldilocksField> base;
    lx_test::eval_input_columns(base, t.row(r), t.next_row(r));
    std::vector<QuadraticExtension> local, next;
    for (auto v : t.row(r)) local.push_back(QuadraticExtension::from_base(v));
    for (auto v : t.next_row(r)) next.push_back(QuadraticExtension::from_base(v));
    lx_test::RecordingEvaluator<QuadraticExtension> ext;
    lx_test::eval_input_columns(ext, std::span<const QuadraticExtension>(local), std::span<const QuadraticExtension>(next));
    ASSERT_EQ(base.records().size(), ext.records().size());
    for (size_t i = 0; i < base.records().size(); ++i) {
      EXPECT_EQ(QuadraticExtension::from_base(base.records()[i].value), ext.records()[i].value) << r << " " << i;
      EXPECT_EQ(base.records()[i].kind, ext.records()[i].kind);
    }
    // The cost has to be independent of the field the chip is instantiated over, so the
    // multiplication counts must match too.
    EXPECT_EQ(base.multiplications(), ext.multiplications());

    // Arbitrary weights, the same on both sides after lifting. None is zero, so no constraint
    // drops out of the fold through its weight. The single alpha gives a single accumulator, which
    // is why index 0 is compared below.
    const GoldilocksField alpha{0x1234567}, z{77}, first{3}, lastf{9};
    stark::constraint_consumer::ConstraintConsumer<GoldilocksField> bc({alpha}, z, first, lastf);
    ne::NativeEvaluator<GoldilocksField> be(bc);
    lx_test::eval_input_columns(be, t.row(r), t.next_row(r));
    const auto lift = QuadraticExtension::from_base;
    stark::constraint_consumer::ConstraintConsumer<QuadraticExtension> ec({lift(alpha)}, lift(z), lift(first), lift(lastf));
    ne::NativeEvaluator<QuadraticExtension> ee(ec);
    lx_test::eval_input_columns(ee, std::span<const QuadraticExtension>(local), std::span<const QuadraticExtension>(next));
    EXPECT_EQ(lift(bc.accumulators()[0]), ec.accumulators()[0]) << r;
  }
}

TEST(InputColumns, TableCellsOnTheRowsTheirUsersRelyOn) {
  const auto& t = share_trace();
  auto cell = [&](size_t r, size_t c) { return tu::field_to_i64(t.row(r)[c]); };
  // Column 8 holds 256·s + u, where s is the signed byte of column 6 and u the same byte read as
  // unsigned. Row 0 has s = −128 and u = 128, which gives −32768 + 128 = −32640. Row 127 has s =
  // −1 and u = 255, which gives −1.
  EXPECT_EQ(std::vector<int64_t>({cell(0, 0), cell(0, 2), cell(0, 4), cell(0, 6), cell(0, 8), cell(0, 9)}),
            std::vector<int64_t>({0, 0, -64, -128, -32640, 0}));
  EXPECT_EQ(t.row(0)[4].to_canonical_u64(), kP - 64);
  EXPECT_EQ(cell(127, 8), -1);
  EXPECT_EQ(cell(127, 9), 0);
  // The flag in column 9 turns to 1 where the signed byte reaches 0. The noise table runs from −64
  // to 64, 129 values, so row 128 is the first to hold 64.
  EXPECT_EQ(std::vector<int64_t>({cell(128, 4), cell(128, 6), cell(128, 8), cell(128, 9)}),
            std::vector<int64_t>({64, 0, 0, 1}));
  // Tables shorter than the trace repeat their last value to the end, so rows 255, 256 and 8191
  // read alike. The range constraints accept this because a step of 0 is allowed as well as a step
  // of 1.
  for (size_t r : {size_t{255}, size_t{256}, size_t{8191}}) {
    EXPECT_EQ(cell(r, 0), 255);
    EXPECT_EQ(cell(r, 4), 64);
    EXPECT_EQ(cell(r, 6), 127);
    EXPECT_EQ(cell(r, 8), 32639);
  }
  EXPECT_EQ(cell(8191, 2), 8191);
  EXPECT_EQ(cell(5000, 2), 5000);
  EXPECT_EQ(cell(5000, 50), 5000);
}

TEST(InputColumns, ControlWordUnpacking) {
  std::vector<GoldilocksField> row(lx_test::PearlLayout::kNumColumns);
  // Bits 0 to 29 unpack into columns 12 to 41, so bits 0 and 29 mark the two ends of that run. Bit
  // 30 is the first one past it and lands in the address limb of column 42, which makes the
  // address in column 44 equal to 1.
  row[11] = GoldilocksField{1 | uint64_t{1} << 29 | uint64_t{1} << 30};
  // Two 26-bit ids share this cell, the first in the low bits. Each is split into a low and a high
  // limb of 13 bits: 0x1abcdef becomes 0xdef and 0xd5e.
  row[45] = GoldilocksField{0x1abcdef | uint64_t{0x2345678} << 26};
  tu::RowBuilder b(row, 11);
  chip::control_and_matid_packed::ControlAndMatIDPackedChip::fill_row_trace(0, b);
  EXPECT_EQ(b.pos, 50u);
  for (size_t c = 12; c < 42; ++c) EXPECT_EQ(row[c].value, c == 12 || c == 41 ? 1u : 0u) << c;
  EXPECT_EQ(row[42].value, 1u);
  EXPECT_EQ(row[43].value, 0u);
  EXPECT_EQ(row[44].value, 1u);
  EXPECT_EQ(row[46].value + (row[47].value << 13), 0x1abcdefu);
  EXPECT_EQ(row[48].value + (row[49].value << 13), 0x2345678u);
}

// One row of the input chip over hand-made strips: its cells, and its constraints.
struct InputRow {
  std::vector<GoldilocksField> cells = std::vector<GoldilocksField>(lx_test::PearlLayout::kNumColumns);

  std::set<size_t> failing() const {
    lx_test::RecordingEvaluator<GoldilocksField> e;
    zk_pow::circuit::utils::air_utils::RowView<GoldilocksField> view(cells, 51);
    chip::input::constraints::eval_constraints(e, view);
    EXPECT_EQ(view.position(), 79u);
    // The input chip runs alone here, so its constraints are numbered 0 to 2 and not 55 to 57.
    // None of them is tied to the first or last row, so both flags are false.
    const auto bad = e.failing_indices(false, false);
    return {bad.begin(), bad.end()};
  }
};

InputRow input_row(const pp::BlakeRoundLogic& rec, int64_t noise, const zk_pow::circuit::pearl_noise::MMSlice& strips,
                   const chip::input::AuxData& aux) {
  InputRow row;
  // The packed noise has to be in its cell before the filler runs: the filler gets no noise
  // argument and derives the digits and noisy words from this column.
  row.cells[67] = tu::i64_to_field(noise);
  tu::RowBuilder b(row.cells, 51);
  const std::vector<pp::BlakeRoundLogic> recs = {rec};
  chip::input::fill_row_trace(0, b, strips, aux, recs);
  EXPECT_EQ(b.pos, 79u);
  return row;
}

TEST(InputChip, RowsOfEachSource) {
  zk_pow::circuit::pearl_noise::MMSlice strips;
  strips.a = {zk_pow::api::proof::ByteRow(16, 0), zk_pow::api::proof::ByteRow{0x80, 0x7f, 1, 2, 3, 4, 5, 0xff}};
  strips.b = {zk_pow::api::proof::ByteRow{9, 9, 9, 9, 9, 9, 9, 9, 0xff, 0, 0, 0, 0, 0, 0, 0}};
  strips.routing = {zk_pow::api::proof::ByteRow(64, 0x11)};
  chip::input::AuxData aux;
  aux.external_msgs.resize(2);
  aux.external_msgs[1][40] = 0xaa;
  aux.external_cvs.resize(1);
  for (uint8_t i = 0; i < 32; ++i) aux.external_cvs[0][i] = i;
  auto cell = [](const InputRow& row, size_t c) { return tu::field_to_i64(row.cells[c]); };

  pp::BlakeRoundLogic matrix;
  matrix.msg_source = pp::kMsgMatrix;
  matrix.msg_row = 1;
  const InputRow m = input_row(matrix, 0, strips, aux);
  EXPECT_EQ(cell(m, 51), -128);
  EXPECT_EQ(cell(m, 52), 127);
  EXPECT_EQ(cell(m, 59), 128);
  EXPECT_EQ(cell(m, 60), 127);
  EXPECT_EQ(cell(m, 58), -1);
  EXPECT_EQ(cell(m, 66), 255);
  // The word is built from signed bytes in base 256, lowest byte first, and comes to 33652352
  // here.
  EXPECT_EQ(cell(m, 76), -128 + 127 * 256 + 1 * 65536 + 2 * 16777216);
  EXPECT_EQ(m.failing(), std::set<size_t>{});

  // (−1, 0, 0, 0) without noise packs to −1, not 255.
  matrix.msg_row = 0;
  matrix.msg_matrix = 1;
  matrix.msg_offset = 8;
  const InputRow minus_one = input_row(matrix, 0, strips, aux);
  EXPECT_EQ(minus_one.cells[76].to_canonical_u64(), kP - 1);
  EXPECT_EQ(minus_one.failing(), std::set<size_t>{});

  // Digits all −64: the packed noise is p − (129^8 − 1)/2.
  int64_t full = 1;
  // Packed noise is in base 129 with digits −64 to 64. Eight digits of 64 sum to 64·(129^8 −
  // 1)/128 = (129^8 − 1)/2, so its negative is the lowest value that eight digits can express.
  // 129^8 is below 2^57 and fits the int64_t.
  for (int i = 0; i < 8; ++i) full *= 129;
  const InputRow low = input_row(matrix, -(full - 1) / 2, strips, aux);
  EXPECT_EQ(low.cells[67].to_canonical_u64(), kP - static_cast<uint64_t>((full - 1) / 2));
  for (size_t c = 68; c < 76; ++c) EXPECT_EQ(cell(low, c), -64);
  EXPECT_EQ(low.failing(), std::set<size_t>{});

  // Routing and external rows: no signed bytes; the noisy words are the noise alone.
  pp::BlakeRoundLogic routing;
  routing.msg_source = pp::kMsgRouting;
  routing.msg_offset = 56;
  const InputRow r = input_row(routing, 65, strips, aux);
  for (size_t c = 51; c < 59; ++c) EXPECT_EQ(cell(r, c), 0);
  for (size_t c = 59; c < 67; ++c) EXPECT_EQ(cell(r, c), 0x11);
  EXPECT_EQ(std::vector<int64_t>({cell(r, 68), cell(r, 69), cell(r, 70)}), std::vector<int64_t>({-64, 1, 0}));
  // A noise of 65 is one more than a digit can hold, so it becomes −64 + 1·129. The digits are
  // then weighted by 256 in the noisy word, which is therefore 192 and not 65.
  EXPECT_EQ(cell(r, 76), -64 + 256);
  EXPECT_EQ(cell(r, 77), 0);
  EXPECT_EQ(r.failing(), std::set<size_t>{});

  pp::BlakeRoundLogic cv;
  cv.msg_source = pp::kMsgAux;
  cv.msg_row = 3;     // dword
  cv.msg_offset = 1;  // the chaining values
  cv.msg_matrix = 0;  // entry
  const InputRow c = input_row(cv, -1, strips, aux);
  // Byte i of the chaining value is i, so dword 3 shows up as bytes 24 to 31, lowest first.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(cell(c, 59 + i), 24 + static_cast<int64_t>(i));
  EXPECT_EQ(cell(c, 68), -1);
  EXPECT_EQ(cell(c, 76), -1);
  EXPECT_EQ(aux.read_dword(true, 0, 3), 0x1f1e1d1c1b1a1918ull);
  EXPECT_EQ(aux.read_dword(false, 1, 5), 0xaau);

  pp::BlakeRoundLogic none;
  const InputRow z = input_row(none, 0, strips, aux);
  for (size_t col = 51; col < 79; ++col) EXPECT_EQ(cell(z, col), 0) << col;
}

TEST(InputChip, ReadsOutsideTheDataStop) {
  zk_pow::circuit::pearl_noise::MMSlice strips;
  strips.a = {zk_pow::api::proof::ByteRow(16, 0)};
  chip::input::AuxData aux;
  aux.external_msgs.resize(1);
  aux.external_cvs.resize(1);
  EXPECT_FATAL(aux.read_dword(true, 0, 4), "external chaining value dword 4 out of range (4 dwords)");
  EXPECT_FATAL(aux.read_dword(false, 0, 8), "external message dword 8 out of range (8 dwords)");
  EXPECT_FATAL(aux.read_dword(true, 1, 0), "index out of bounds: the len is 1 but the index is 1");

  std::vector<GoldilocksField> row(lx_test::PearlLayout::kNumColumns);
  const std::vector<pp::BlakeRoundLogic> recs(1);
  auto fill = [&](const pp::BlakeRoundLogic& rec, size_t at) {
    std::vector<pp::BlakeRoundLogic> list(recs);
    list[0] = rec;
    tu::RowBuilder b(row, 51);
    chip::input::fill_row_trace(at, b, strips, aux, list);
  };
  pp::BlakeRoundLogic rec;
  EXPECT_FATAL(fill(rec, 1), "index out of bounds: the len is 1 but the index is 1");
  rec.msg_source = pp::kMsgMatrix;
  // A dword at offset 9 would end at byte 17 of a 16-byte strip.
  rec.msg_offset = 9;
  EXPECT_FATAL(fill(rec, 0), "dword at offset 9 out of range for strip of length 16");
  rec.msg_offset = 0;
  // Selects the b strips, which were left empty, so even row 0 is out of range.
  rec.msg_matrix = 1;
  EXPECT_FATAL(fill(rec, 0), "index out of bounds: the len is 0 but the index is 0");
  rec.msg_source = pp::kMsgRouting;
  EXPECT_FATAL(fill(rec, 0), "index out of bounds: the len is 0 but the index is 0");
}

}  // namespace
