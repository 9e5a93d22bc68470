// The legacy chips of columns 0..72 (range tables, byte pairs, control word, row
// counter, input) on the partial trace of a mined share: every constraint vanishes on
// every row pair, wrap included; one changed cell per chip fails exactly its
// constraints; the control word's vectors; each chip's emission per kind; base and
// extension values agree, and the chips the two layouts share emit the same values.
#include <gtest/gtest.h>

#include <set>

#include "tests/proof/support/v1_trace_fixture.h"
#include "tests/support/constraint_signature.h"
#include "tests/support/recording_evaluator.h"

namespace chip = zk_pow::v1::circuit::chip;
namespace cur = zk_pow::circuit::chip;
namespace tu = zk_pow::circuit::utils::trace_utils;
namespace ne = zk_pow::circuit::utils::native_evaluator;
using lx_test::V1Layout;
using snark_field::GoldilocksField;
using snark_field::extension::quadratic::QuadraticExtension;
using View = zk_pow::circuit::utils::air_utils::RowView<GoldilocksField>;
using Eval = lx_test::RecordingEvaluator<GoldilocksField>;

namespace {

// Emission indices: three per range table, eight byte-pair, 29 + 2 control, two
// counter, three input.
constexpr size_t kConstraints = 56;

// Built on the first call and kept for the rest of the run, so the tests share one mined share. It
// is handed out const; a test that changes a cell does so on a copy.
const lx_test::V1PartialTrace& share_trace() {
  static const lx_test::V1PartialTrace t = lx_test::make_v1_partial_trace(lx_test::mined_v1_share(2));
  return t;
}

// Runs the chips over all row pairs and returns the union of the failing indices. The set tells
// which constraints fail somewhere in the trace, not on which row or how often.
std::set<size_t> failing(const lx_test::V1PartialTrace& t) {
  std::set<size_t> out;
  Eval e;
  for (size_t r = 0; r < t.rows; ++r) {
    // The recorder is reused, and a constraint's index is its position in the record list, so
    // leftovers from the last pair would shift the indices past 55.
    e.clear();
    lx_test::eval_v1_input_columns(e, t.row(r), t.next_row(r));
    EXPECT_EQ(e.records().size(), kConstraints);
    for (size_t i : e.failing_indices(r == 0, r + 1 == t.rows)) out.insert(i);
  }
  return out;
}

TEST(V1InputColumns, VanishOnEveryRowPairOfAMinedShare) {
  const auto& t = share_trace();
  ASSERT_EQ(t.rows, 8192u);
  EXPECT_EQ(failing(t), std::set<size_t>{});
  // Guards against a pass on empty data, since a trace without input bytes could satisfy the input
  // chip too. A row counts if its message holds the variant's first alternative and its first
  // signed input cell is non-zero, so matrix rows that start with a zero byte are left out of the
  // count.
  size_t matrix_rows = 0;
  for (size_t r = 0; r < t.rows; ++r)
    if (t.blake[r].msg.index() == 0 && !t.row(r)[V1Layout::kInputSigned].is_zero()) ++matrix_rows;
  EXPECT_GT(matrix_rows, 200u) << "the input chip carries real strip bytes";
}

TEST(V1InputColumns, OneChangedCellPerChipFailsItsConstraints) {
  struct Case {
    const char* name;
    size_t row, column;
    int64_t delta;
    // The union over the whole trace. A cell of row r is read by the pairs (r − 1, r) and (r, r +
    // 1), so one change can fail a constraint in either.
    std::set<size_t> expected;
  };
  const size_t last = share_trace().rows - 1;
  // Indices run in emission order: 0..11 the range tables (first row, last row, transition for
  // each), 12..19 the byte pairs, 20..48 the control bits, 49 the word's sum, 50 the id, 51 and 52
  // the counter's first row and step, 53..55 the input chip. Adding 1 to a control bit fails 49
  // alone only if the bit was 0 on that row; from 1 it would become 2 and fail its own bit
  // constraint as well. Adding 2 to column 12 always leaves a non-bit, hence 20 and 49.
  const std::vector<Case> cases = {
      {"u8 table steps down", 300, 0, -1, {2}},
      {"u13 table skips", 5, 2, 2, {5}},
      {"noise table starts high", 0, 4, 1, {6}},
      {"i8 table ends low", last, 6, -1, {10, 11}},
      {"byte pair off by one", 50, 8, 1, {19}},
      {"sign flag of 2", 200, 9, 1, {12, 15, 16, 19}},
      {"control bit flipped", 700, 20, 1, {49}},
      {"control bit of 2", 7, 12, 2, {20, 49}},
      {"id limb", 900, 42, 1, {49, 50}},
      {"dword id", 901, 43, 1, {50}},
      {"row counter", 100, 44, 1, {52}},
      {"row counter's first row", 0, 44, 1, {51, 52}},
      {"noise digit", 40, 62, 1, {53, 54}},
      {"signed input byte", 40, 49, 1, {55}},
      {"noisy word", 41, 71, 1, {55}},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one change from leaking into the next case.
    lx_test::V1PartialTrace t = share_trace();
    // The delta is signed, and −1 enters as the field element p − 1.
    t.row(c.row)[c.column] = t.row(c.row)[c.column] + tu::i64_to_field(c.delta);
    EXPECT_EQ(failing(t), c.expected) << c.name;
  }
}

// Words 0, 2^29 − 1, 2^29, 2^42 and 2^55 − 1: bits 12..40, the id's limbs and the id.
TEST(V1InputColumns, ControlWordVectors) {
  struct Case {
    uint64_t word;
    uint64_t bits, lo, hi, id;
  };
  // The word splits into 29 low bits and two 13-bit limbs, with id = lo + 8192 · hi. For 2^42 the
  // limbs are 0 and 1, so the id is 8192; with all 55 bits set it is 8191 + 8192 · 8191 =
  // 67108863.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0},
      {(uint64_t{1} << 29) - 1, (uint64_t{1} << 29) - 1, 0, 0, 0},
      {uint64_t{1} << 29, 0, 1, 0, 1},
      {uint64_t{1} << 42, 0, 0, 1, 8192},
      {(uint64_t{1} << 55) - 1, (uint64_t{1} << 29) - 1, 8191, 8191, 67108863},
  };
  for (const Case& c : cases) {
    std::vector<GoldilocksField> row(V1Layout::kNumColumns);
    row[11] = GoldilocksField::from_canonical_u64(c.word);
    // The word must be in column 11 before the filler runs, as the other cells are derived from
    // it. The builder moves over 33 columns, the word, 29 bits, two limbs and the id, and so ends
    // at 44.
    tu::RowBuilder b(row, 11);
    chip::control_and_matid_packed::ControlAndMatIDPackedChip::fill_row_trace(0, b);
    EXPECT_EQ(b.pos, 44u);
    uint64_t bits = 0;
    // Column 12 holds the lowest bit.
    for (size_t i = 0; i < 29; ++i) bits |= row[12 + i].to_canonical_u64() << i;
    EXPECT_EQ(bits, c.bits) << c.word;
    EXPECT_EQ(row[41].to_canonical_u64(), c.lo) << c.word;
    EXPECT_EQ(row[42].to_canonical_u64(), c.hi) << c.word;
    EXPECT_EQ(row[43].to_canonical_u64(), c.id) << c.word;
    Eval e;
    View view(row, 11);
    chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
    EXPECT_EQ(view.position(), 44u);
    EXPECT_EQ(e.records().size(), 31u);
    // The row flags do not matter here: all 31 control constraints bind on every row.
    EXPECT_EQ(e.failing_indices(false, false), std::vector<size_t>{}) << c.word;
  }
}

// The control chip hands on the records it reads: the BLAKE3 fields from columns 14..25
// and the jackpot fields from 26..40, in their order.
TEST(V1InputColumns, ControlRecordsTakeTheirColumns) {
  // Random cells are enough because the constraint values are ignored and just the returned
  // records are checked. With differing cells, two swapped fields would show up.
  const auto cells = lx_test::random_rows(42, 1, V1Layout::kNumColumns);
  Eval e;
  View view(cells, V1Layout::kControlWord);
  const auto ctl = chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
  const auto& b = ctl.blake3;
  const std::vector<GoldilocksField> blake = {b.cv_from_key,      b.cv_from_jackpot_key, b.is_hash_a,
                                              b.is_hash_b,        b.is_hash_jackpot,     b.cv_lookup,
                                              b.is_first_round,   b.load_msg,            b.absorb_matrix_words,
                                              b.load_jackpot_msg, b.absorb_external_words, b.load_child_cv};
  for (size_t i = 0; i < blake.size(); ++i) EXPECT_EQ(blake[i], cells[14 + i]) << "BLAKE3 field " << i;
  const auto& j = ctl.jackpot;
  std::vector<GoldilocksField> jackpot = {j.read_cell,  j.xor_fold,    j.rotate_fold, j.write_plain,
                                          j.write_rot13, j.write_rot26, j.load_fold};
  // Seven flags fill columns 26..32 and the cell code follows at 33..40, so the joined list can be
  // compared by a single running offset.
  jackpot.insert(jackpot.end(), j.cell_code.begin(), j.cell_code.end());
  for (size_t i = 0; i < jackpot.size(); ++i) EXPECT_EQ(jackpot[i], cells[26 + i]) << "jackpot field " << i;
  EXPECT_EQ(ctl.matmul.reset_acc, cells[12]);
  EXPECT_EQ(ctl.matmul.accumulate, cells[13]);
  EXPECT_EQ(ctl.address, cells[43]);
}

// Adapts a chip that takes the next row to one call signature, with a new view at the given column
// on each call. The control and input chips take no next row and get lambdas of their own below.
template <class Chip>
std::function<void(Eval&, std::span<const GoldilocksField>, std::span<const GoldilocksField>)> at(size_t column) {
  return [column](Eval& e, std::span<const GoldilocksField> local, std::span<const GoldilocksField> next) {
    View view(local, column);
    Chip::eval_constraints(e, view, next);
  };
}

// Per chip and kind, on rows of random values; the legacy chips the current layout
// shares emit the same values there (the byte-pair table and the counter state their
// first-row values in another form, with the same value).
TEST(V1InputColumns, EmissionPerChipAndKind) {
  using Fn = std::function<void(Eval&, std::span<const GoldilocksField>, std::span<const GoldilocksField>)>;
  struct Case {
    const char* name;
    // An empty current function means that the chip has no counterpart to compare with, as for the
    // control chip.
    Fn v1, current;
    lx_test::ConstraintSignature signature;
  };
  const auto control = [](Eval& e, std::span<const GoldilocksField> local, std::span<const GoldilocksField>) {
    View view(local, V1Layout::kControlWord);
    chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
  };
  const auto input = [](Eval& e, std::span<const GoldilocksField> local, std::span<const GoldilocksField>) {
    View view(local, V1Layout::kInput);
    chip::input::eval_constraints(e, view);
  };
  const std::vector<Case> cases = {
      {"range u8", at<chip::range_table::RangeU8Chip>(0), at<cur::range_table::RangeU8Chip>(0), {0, 1, 1, 1, 4}},
      {"range u13", at<chip::range_table::RangeU13Chip>(2), at<cur::range_table::RangeU13Chip>(2), {0, 1, 1, 1, 4}},
      {"range noise", at<chip::range_table::RangeNoiseChip>(4), at<cur::range_table::RangeNoiseChip>(4), {0, 1, 1, 1, 4}},
      {"range i8", at<chip::range_table::RangeI8Chip>(6), at<cur::range_table::RangeI8Chip>(6), {0, 1, 1, 1, 4}},
      {"i8u8", at<chip::i8u8::I8U8Chip>(8), at<cur::i8u8::I8U8Chip>(8), {1, 3, 2, 2, 12}},
      {"control", control, nullptr, {31, 0, 0, 0, 59}},
      {"row counter", at<chip::monotonic_increment::MonotonicIncrement>(44),
       at<cur::monotonic_increment::MonotonicIncrement>(44), {0, 1, 1, 0, 2}},
      {"input", input, input, {3, 0, 0, 0, 19}},
  };
  // Two rows lie back to back in one buffer, and both spans point into it, so it has to outlive
  // them.
  const auto cells = lx_test::random_rows(40, 2, V1Layout::kNumColumns);
  const std::span<const GoldilocksField> local(cells.data(), V1Layout::kNumColumns);
  const std::span<const GoldilocksField> next(cells.data() + V1Layout::kNumColumns, V1Layout::kNumColumns);
  lx_test::ConstraintSignature all;
  for (const Case& c : cases) {
    Eval v1;
    c.v1(v1, local, next);
    EXPECT_EQ(lx_test::signature_of(v1), c.signature) << c.name;
    // The totals add up the expected signatures, not the measured ones; the check above ties the
    // two together for each chip.
    all.every_row += c.signature.every_row;
    all.transition += c.signature.transition;
    all.first_row += c.signature.first_row;
    all.last_row += c.signature.last_row;
    if (!c.current) continue;
    Eval current;
    c.current(current, local, next);
    ASSERT_EQ(current.records().size(), v1.records().size()) << c.name;
    for (size_t i = 0; i < v1.records().size(); ++i) {
      EXPECT_EQ(current.records()[i].value, v1.records()[i].value) << c.name << " " << i;
      EXPECT_EQ(current.records()[i].kind, v1.records()[i].kind) << c.name << " " << i;
    }
  }
  // The tables: 12 (4 first-row, 4 last-row, 4 transition) plus the byte pairs' 8.
  EXPECT_EQ(all.total(), kConstraints);
  // First-row constraints come from the four tables, the byte pairs (2) and the counter (1). With
  // 6 last-row and 8 transition ones that makes 21, and the other 35 of the 56 bind on every row:
  // 1 byte pair, 31 control and 3 input.
  EXPECT_EQ(all.first_row, 4u + 2 + 1);
  EXPECT_EQ(all.last_row, 4u + 2);
  EXPECT_EQ(all.transition, 4u + 3 + 1);
}

// The same constraint code over base values and over their images in the extension.
TEST(V1InputColumns, BaseAndExtensionAgree) {
  const auto& t = share_trace();
  const auto cells = lx_test::random_rows(41, 2, V1Layout::kNumColumns);
  // Two row pairs are compared: on the trace's rows 100 and 101 the constraints that bind are
  // zero, so agreement there says little about their terms, while the random pair gives non-zero
  // values to compare.
  for (const auto& rows : {std::pair{std::vector<GoldilocksField>(t.row(100).begin(), t.row(100).end()),
                                     std::vector<GoldilocksField>(t.row(101).begin(), t.row(101).end())},
                           std::pair{std::vector<GoldilocksField>(cells.begin(), cells.begin() + V1Layout::kNumColumns),
                                     std::vector<GoldilocksField>(cells.begin() + V1Layout::kNumColumns, cells.end())}}) {
    std::vector<QuadraticExtension> local, next;
    for (const auto& v : rows.first) local.push_back(ne::lift_base<QuadraticExtension>(v));
    for (const auto& v : rows.second) next.push_back(ne::lift_base<QuadraticExtension>(v));
    Eval base;
    lx_test::RecordingEvaluator<QuadraticExtension> ext;
    lx_test::eval_v1_input_columns(base, std::span<const GoldilocksField>(rows.first),
                                   std::span<const GoldilocksField>(rows.second));
    lx_test::eval_v1_input_columns(ext, std::span<const QuadraticExtension>(local),
                                   std::span<const QuadraticExtension>(next));
    ASSERT_EQ(base.records().size(), ext.records().size());
    for (size_t i = 0; i < base.records().size(); ++i)
      EXPECT_EQ(ext.records()[i].value, ne::lift_base<QuadraticExtension>(base.records()[i].value)) << i;
  }
}

}  // namespace
