// The legacy BLAKE3 chip (the shared chip template with the legacy hooks) on the filled
// partial trace of a mined share: columns 0..1186 vanish on every row pair, the wrap
// included, and its outputs are the output columns; 1262 constraints in their groups;
// one changed cell per group caught there; base and extension values agree; and with
// the same input the legacy and current chips emit the same values where their
// constraints agree.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <variant>

#include "proof/zk_pow/circuit/chip/blake3/chip.h"
#include "tests/proof/support/v1_blake3_checks.h"
#include "tests/proof/support/v1_trace_fixture.h"
#include "tests/support/constraint_signature.h"

namespace logic = zk_pow::v1::circuit::chip::blake3::logic;
namespace tu = zk_pow::circuit::utils::trace_utils;
namespace ne = zk_pow::circuit::utils::native_evaluator;
using lx_test::V1Layout;
using snark_field::GoldilocksField;
using snark_field::extension::quadratic::QuadraticExtension;
using Eval = lx_test::RecordingEvaluator<GoldilocksField>;

namespace {

// Emission index groups of the chip (after the 56 of columns 0..72).
constexpr size_t kBefore = 56;
struct Group {
  const char* name;
  size_t start, count;
};
constexpr Group kGroups[] = {
    {"shift", 0, 14},     {"absorb", 14, 2},     {"child", 16, 8},    {"jackpot", 24, 16},   {"permutation", 40, 16},
    {"load", 56, 16},     {"cv_in", 72, 8},      {"rounds", 80, 1096}, {"initial state", 1176, 78}, {"output", 1254, 8},
};
constexpr size_t kChip = 1262;

const char* group_of(size_t i) {
  for (const Group& g : kGroups)
    if (i >= g.start && i < g.start + g.count) return g.name;
  return "?";
}

const lx_test::V1PartialTrace& share_trace() {
  static const lx_test::V1PartialTrace t = lx_test::make_v1_blake_trace(lx_test::mined_v1_share(5));
  return t;
}

// (row pair, chip index) of every failing constraint of columns 0..1186 (chip indices
// below 0 are the chips before it, reported as such).
std::map<size_t, std::set<long>> failures(const lx_test::V1PartialTrace& t, const std::vector<GoldilocksField>& pis,
                                          size_t from, size_t to) {
  std::map<size_t, std::set<long>> out;
  Eval e;
  for (size_t r = from; r < to; ++r) {
    e.clear();
    lx_test::eval_v1_through_blake(e, t.row(r), t.next_row(r), std::span<const GoldilocksField>(pis));
    EXPECT_EQ(e.records().size(), kBefore + kChip);
    for (size_t i : e.failing_indices(r == 0, r + 1 == t.rows)) out[r].insert(static_cast<long>(i) - static_cast<long>(kBefore));
  }
  return out;
}

TEST(V1Blake3Chip, VanishesOnEveryRowPairOfAMinedShare) {
  const auto& t = share_trace();
  const auto pis = lx_test::v1_public_inputs(t);
  EXPECT_EQ(failures(t, pis, 0, t.rows), (std::map<size_t, std::set<long>>{}));
  Eval e;
  for (size_t r : {0ul, 7ul, 100ul, t.rows - 1}) {
    e.clear();
    const auto out = lx_test::eval_v1_through_blake(e, t.row(r), t.next_row(r), std::span<const GoldilocksField>(pis));
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(out[k], t.row(r)[V1Layout::kXorOutputs + k]) << r;
  }
  lx_test::check_v1_blake_trace(t);
}

// The first rows of an instruction with the given message form (and chaining).
size_t instruction_row(const lx_test::V1PartialTrace& t, size_t form, bool chained, size_t record = 0) {
  const auto& ins = t.share.compiled.program.instructions;
  for (size_t i = 1; i < ins.size(); ++i) {
    const auto& r = t.blake[8 * i + record];
    if (r.msg.index() == form && ins[i].cv_key == !chained) return 8 * i;
  }
  ADD_FAILURE() << "no instruction of form " << form;
  return 0;
}

TEST(V1Blake3Chip, OneChangedCellPerGroupIsCaughtThere) {
  const auto& t = share_trace();
  const auto pis = lx_test::v1_public_inputs(t);
  const size_t matrix = instruction_row(t, 0, true);  // a chained block of matrix dwords
  const size_t parent = instruction_row(t, 2, false, 3);  // a parent whose left child is computed
  const size_t last = zk_pow::v1::circuit::pearl_program::expected_num_rows(t.share.compiled).value() - 1;
  const size_t s1 = V1Layout::kState + 264;  // state block 1
  struct Case {
    const char* name;
    size_t row, column;
    size_t pair;   // the row pair that must fail
    long index;    // with this chip constraint
    std::set<std::string> groups;  // and nothing outside these groups
  };
  const std::vector<Case> cases = {
      {"buffer word moved", matrix + 2, V1Layout::kMsgWindow, matrix + 1, 0, {"shift"}},
      {"absorbed byte", matrix + 4, V1Layout::kInputBytes, matrix + 4, 14, {"absorb"}},
      {"child CV word", parent + 3, V1Layout::kLinkedCv + 2, parent + 3, 18, {"child"}},
      {"jackpot word", last, V1Layout::kJackpotWords + 5, last, 29, {"jackpot"}},
      {"round message word", matrix + 3, V1Layout::kRoundMsg + 1, matrix + 2, 41, {"permutation", "rounds"}},
      {"loaded buffer word", matrix + 7, V1Layout::kMsgWindow + 3, matrix + 7, 59, {"load", "shift"}},
      {"input CV word", matrix, V1Layout::kInputCv, matrix, 72, {"cv_in", "initial state"}},
      {"round state a word", matrix + 2, s1, matrix + 2, 80, {"rounds"}},
      {"counter high bit 16", matrix, V1Layout::kState + 136 + 32 + 16, matrix, 1176 + 13, {"initial state", "rounds", "output"}},
      {"output word", matrix + 3, V1Layout::kXorOutputs + 6, matrix + 3, 1260, {"output"}},
  };
  for (const Case& c : cases) {
    lx_test::V1PartialTrace m = t;
    m.row(c.row)[c.column] = m.row(c.row)[c.column] + GoldilocksField::ONE;
    const auto failed = failures(m, pis, c.row < 2 ? 0 : c.row - 2, std::min(c.row + 2, m.rows));
    ASSERT_TRUE(failed.count(c.pair)) << c.name;
    EXPECT_TRUE(failed.at(c.pair).count(c.index)) << c.name << ": " << group_of(static_cast<size_t>(c.index));
    for (const auto& [pair, indices] : failed)
      for (long i : indices) {
        ASSERT_GE(i, 0) << c.name;
        EXPECT_TRUE(c.groups.count(group_of(static_cast<size_t>(i)))) << c.name << ": pair " << pair << " index " << i
                                                                      << " (" << group_of(static_cast<size_t>(i)) << ")";
      }
  }
}

// With both flags set the absorb weight is 2 and still binds; both key flags give
// PI[k] + PI[8 + k] − linked[k]; none takes the linked CV, first row or not.
TEST(V1Blake3Chip, FlagCombinations) {
  using T = GoldilocksField;
  auto row = lx_test::random_rows(7, 2, V1Layout::kNumColumns);
  const auto pis = lx_test::random_rows(8, 1, V1Layout::kNumPublicInputs);
  std::span<T> local(row.data(), V1Layout::kNumColumns), next(row.data() + V1Layout::kNumColumns, V1Layout::kNumColumns);
  zk_pow::circuit::chip::control_fields_v1::Blake3ControlFields<T> f{};
  for (T* x : {&f.cv_from_key, &f.cv_from_jackpot_key, &f.is_hash_a, &f.is_hash_b, &f.is_hash_jackpot, &f.cv_lookup,
               &f.is_first_round, &f.load_msg, &f.absorb_matrix_words, &f.load_jackpot_msg, &f.absorb_external_words,
               &f.load_child_cv})
    *x = T::ZERO;
  const std::array<T, 8> bytes = {T{1}, T{0}, T{0}, T{0}, T{0}, T{1}, T{0}, T{0}};  // w0 = 1, w1 = 256
  auto run = [&] {
    Eval e;
    zk_pow::circuit::utils::air_utils::RowView<T> view(std::span<const T>(local), V1Layout::kMsgWindow);
    zk_pow::v1::circuit::chip::blake3::constraints::eval_constraints(
        std::span<const T>(local), std::span<const T>(next), std::span<const T>(pis), e, view, f,
        std::span<const T>(bytes));
    EXPECT_EQ(e.records().size(), kChip);
    return e.records();
  };
  f.absorb_matrix_words = f.absorb_external_words = T::ONE;
  local[V1Layout::kMsgWindow + 14] = T{1};
  local[V1Layout::kMsgWindow + 15] = T{256};
  auto rec = run();
  EXPECT_TRUE(rec[14].value.is_zero() && rec[15].value.is_zero());
  local[V1Layout::kMsgWindow + 15] = T{257};
  EXPECT_EQ(run()[15].value, T{2});  // weight 2 times the difference 1
  f.absorb_matrix_words = f.absorb_external_words = T::ZERO;
  for (const auto& [key, jackpot] : {std::pair{1, 1}, std::pair{0, 0}}) {
    f.cv_from_key = T{static_cast<uint64_t>(key)};
    f.cv_from_jackpot_key = T{static_cast<uint64_t>(jackpot)};
    for (size_t k = 0; k < 8; ++k)
      local[V1Layout::kInputCv + k] = key ? pis[k] + pis[8 + k] - local[V1Layout::kLinkedCv + k] : local[V1Layout::kLinkedCv + k];
    rec = run();
    for (size_t k = 0; k < 8; ++k) EXPECT_TRUE(rec[72 + k].value.is_zero()) << key << " " << k;
  }
}

// Per row pair the legacy chip emits 1262 values; with the same cells the current chip
// emits the same values in the same order where the two agree, its own two id checks
// after them: here the rows' messages are absorbed from the input words (current
// selector bits 1, 0, 0; legacy flag absorb_matrix_words), so the two chips compute the
// same expressions at their own columns.
TEST(V1Blake3Chip, LegacyAndCurrentChipsAgree) {
  using T = GoldilocksField;
  using CL = zk_pow::circuit::pearl_layout::PearlLayout;
  namespace b3 = zk_pow::circuit::chip::blake3;
  const auto cells = lx_test::random_rows(9, 2, V1Layout::kNumColumns);
  const auto pis48 = lx_test::random_rows(10, 1, CL::kNumPublicInputs);
  const std::vector<T> pis40(pis48.begin(), pis48.begin() + V1Layout::kNumPublicInputs);
  // The current rows: the legacy chip's cells at the current chip's columns (the chip
  // region moves by 6), the first-round flag and the jackpot words copied across.
  std::vector<T> cur(2 * CL::kNumColumns);
  for (size_t r = 0; r < 2; ++r) {
    for (size_t c = V1Layout::kMsgWindow; c < V1Layout::kMatmul; ++c)
      cur[r * CL::kNumColumns + c + (CL::kMsgWindow - V1Layout::kMsgWindow)] = cells[r * V1Layout::kNumColumns + c];
    cur[r * CL::kNumColumns + CL::kFirstRoundControl] = cells[r * V1Layout::kNumColumns + V1Layout::kFirstRoundControl];
    for (size_t k = 0; k < 16; ++k)
      cur[r * CL::kNumColumns + CL::kJackpotWords + k] = cells[r * V1Layout::kNumColumns + V1Layout::kJackpotWords + k];
  }
  const std::array<T, 8> bytes = {T{9}, T{8}, T{7}, T{6}, T{5}, T{4}, T{3}, T{2}};
  // Random flag values (not bits: every expression is told apart).
  const auto flags = lx_test::random_rows(11, 1, 4);
  zk_pow::circuit::chip::control_fields_v1::Blake3ControlFields<T> v1f{};
  v1f.cv_from_key = flags[0];
  v1f.cv_from_jackpot_key = flags[1];
  v1f.load_msg = flags[2];
  v1f.absorb_matrix_words = T::ONE;
  zk_pow::circuit::chip::control_and_matid_packed::ControlColumns<T> cctl{};
  cctl.blake3.cv_from_key = flags[0];
  cctl.blake3.cv_from_jackpot_key = flags[1];
  cctl.blake3.load_msg = flags[2];
  cctl.blake3.msg_select = {T::ONE, T::ZERO, T::ZERO};
  cctl.blake3.input_word0_is_id = cctl.blake3.input_word1_is_id = flags[3];
  Eval legacy, current;
  {
    zk_pow::circuit::utils::air_utils::RowView<T> view(std::span<const T>(cells.data(), V1Layout::kNumColumns),
                                                     V1Layout::kMsgWindow);
    b3::eval_v1_blake3_chip(legacy, view, std::span<const T>(cells.data(), V1Layout::kNumColumns),
                            std::span<const T>(cells.data() + V1Layout::kNumColumns, V1Layout::kNumColumns),
                            std::span<const T>(pis40), v1f, std::span<const T>(bytes));
    EXPECT_EQ(view.position(), V1Layout::kMatmul);
  }
  {
    zk_pow::circuit::utils::air_utils::RowView<T> view(std::span<const T>(cur.data(), CL::kNumColumns), CL::kMsgWindow);
    b3::eval_blake3_chip<b3::CurrentBlake3Hooks, CL>(current, view, std::span<const T>(cur.data(), CL::kNumColumns),
                                                     std::span<const T>(cur.data() + CL::kNumColumns, CL::kNumColumns),
                                                     std::span<const T>(pis48), cctl, std::span<const T>(bytes));
    EXPECT_EQ(view.position(), CL::kMatmul);
  }
  ASSERT_EQ(legacy.records().size(), kChip);
  ASSERT_EQ(current.records().size(), kChip + 2);
  for (size_t i = 0; i < kChip; ++i)
    ASSERT_EQ(current.records()[i].value, legacy.records()[i].value) << i << " (" << group_of(i) << ")";
  // 5136 in the rounds and the initial state, 88 around them.
  EXPECT_EQ(lx_test::signature_of(legacy), (lx_test::ConstraintSignature{kChip, 0, 0, 0, 5224}));
}

TEST(V1Blake3Chip, BaseAndExtensionAgree) {
  const auto& t = share_trace();
  const auto pis = lx_test::v1_public_inputs(t);
  std::vector<QuadraticExtension> pis_ext;
  for (const auto& p : pis) pis_ext.push_back(ne::lift_base<QuadraticExtension>(p));
  const auto random = lx_test::random_rows(12, 2, V1Layout::kNumColumns);
  for (const std::span<const GoldilocksField> pair :
       {std::span<const GoldilocksField>(t.cells.data() + 300 * V1Layout::kNumColumns, 2 * V1Layout::kNumColumns),
        std::span<const GoldilocksField>(random)}) {
    std::vector<QuadraticExtension> ext;
    for (const auto& v : pair) ext.push_back(ne::lift_base<QuadraticExtension>(v));
    Eval base;
    lx_test::RecordingEvaluator<QuadraticExtension> lifted;
    const size_t n = V1Layout::kNumColumns;
    lx_test::eval_v1_through_blake(base, pair.subspan(0, n), pair.subspan(n, n), std::span<const GoldilocksField>(pis));
    lx_test::eval_v1_through_blake(lifted, std::span<const QuadraticExtension>(ext).subspan(0, n),
                                   std::span<const QuadraticExtension>(ext).subspan(n, n),
                                   std::span<const QuadraticExtension>(pis_ext));
    ASSERT_EQ(base.records().size(), lifted.records().size());
    for (size_t i = 0; i < base.records().size(); ++i)
      ASSERT_EQ(lifted.records()[i].value, ne::lift_base<QuadraticExtension>(base.records()[i].value)) << i;
  }
}

}  // namespace
