// The legacy preprocessed columns of real shares: a decoder written from the control-word
// table turns each word back into the row's records, column 89 is the source row or the
// previous row's packed tweak (2^62 without one), column 61 packs the row's legacy noise,
// column 1187 the matmul ids over k'; the roads with and without a row program agree;
// the errors of the structure and of the noise come back as error values.
#include "proof/zk_pow/v1/circuit/pearl_preprocess.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "tests/proof/support/v1_trace_fixture.h"

namespace pp = zk_pow::v1::circuit::pearl_program;
namespace pre = zk_pow::v1::circuit::pearl_preprocess;
namespace logic = zk_pow::v1::circuit::chip::blake3::logic;
using lx_test::V1Layout;
using snark_field::GoldilocksField;
using zk_pow::api::proof::CompiledPublicParams;

namespace {

uint64_t bit(uint64_t w, size_t i) { return (w >> i) & 1; }

// Bits 0..28 and the dword id of a control word, read back into the records they stand
// for, and compared with the row's.
void check_control_word(const CompiledPublicParams& params, uint64_t x, const pp::RowLogic& row, uint64_t w) {
  const auto& b = row.blake;
  const auto& j = row.jackpot;
  const bool child = std::holds_alternative<logic::ChildCv>(b.msg);
  EXPECT_EQ(bit(w, 0), row.matmul.reset);
  EXPECT_EQ(bit(w, 1), row.matmul.a.present() ? 1u : 0u);
  EXPECT_EQ(bit(w, 2), !(b.source_row && !child) && !b.cv_from_jackpot_key ? 1u : 0u);
  EXPECT_EQ(bit(w, 3), b.cv_from_jackpot_key ? 1u : 0u);
  EXPECT_EQ(bit(w, 4), b.is_hash_a ? 1u : 0u);
  EXPECT_EQ(bit(w, 5), b.is_hash_b ? 1u : 0u);
  EXPECT_EQ(bit(w, 6), b.is_hash_jackpot ? 1u : 0u);
  EXPECT_EQ(bit(w, 7), b.source_row ? 1u : 0u);
  EXPECT_EQ(bit(w, 8), b.row_in_compression == 1 ? 1u : 0u);
  EXPECT_EQ(bit(w, 9), b.row_in_compression == 8 ? 1u : 0u);
  // Message flags 10..13: matrix words, jackpot words, external words, child CV.
  const size_t form = b.msg.index();
  const size_t flag_of_form[5] = {10, 12, 13, 11, 0};
  for (size_t f = 10; f < 14; ++f) EXPECT_EQ(bit(w, f), f == flag_of_form[form] ? 1u : 0u) << "bit " << f;
  for (size_t op = 0; op < 3; ++op) EXPECT_EQ(bit(w, 14 + op), j.op == op ? 1u : 0u);
  for (size_t rot = 0; rot < 3; ++rot) EXPECT_EQ(bit(w, 17 + rot), j.store_rotation == rot ? 1u : 0u);
  EXPECT_EQ(bit(w, 20), j.take);
  std::vector<uint64_t> set;
  for (size_t i = 0; i < 8; ++i)
    if (bit(w, 21 + i)) set.push_back(i);
  ASSERT_TRUE(set.size() == 1 || set.size() == 2) << "a two-hot cell code";
  const uint64_t s = set.back() * (set.back() + 1) / 2 + set.front();
  EXPECT_EQ(s, j.word + (j.op == 0 ? 0 : 16));
  const uint64_t id = w >> 29;
  EXPECT_LT(id, uint64_t{1} << 26);
  if (const auto* m = std::get_if<logic::MatrixDword>(&b.msg)) {
    EXPECT_EQ(pp::index_to_dword(params, id), (pp::DwordLocation{m->id.row, m->id.offset, m->id.matrix_id}));
  } else {
    EXPECT_EQ(id, pp::input_dword_count(params) + x);
  }
}

int64_t packed_noise(const zk_pow::circuit::pearl_noise::MMSlice& noise, const logic::MatDwordId& id) {
  const auto& rows = id.matrix_id == 0 ? noise.a : noise.b;
  int64_t v = 0;
  for (size_t i = 8; i-- > 0;) v = 129 * v + static_cast<int8_t>(rows.at(id.row).at(id.offset + i));
  return v;
}

void check_columns(const lx_test::V1PearlShare& share) {
  const auto& params = share.compiled;
  const auto program = pp::structure_proof(params).value();
  const auto with = pre::generate_preprocessed(params, &program).value();
  const auto without = pre::generate_preprocessed(params).value();
  ASSERT_EQ(with.columns.size(), 4u);
  for (size_t c = 0; c < 4; ++c) EXPECT_EQ(with.columns[c].first, V1Layout::kPreprocessed[c]);
  EXPECT_EQ(with.columns, without.columns) << "without a row program";
  EXPECT_EQ(with.noise.a, without.noise.a);
  const auto noise = zk_pow::v1::circuit::pearl_noise::compute_noise_for_indices(
                         params.k, params.rank, params.commitment_hash, params.a_rows_indices, params.b_cols_indices)
                         .value();
  EXPECT_EQ(with.noise.a, noise.a);
  EXPECT_EQ(with.noise.b, noise.b);
  const auto& control = with.columns[0].second;
  const auto& noise_col = with.columns[1].second;
  const auto& link = with.columns[2].second;
  const auto& matmul = with.columns[3].second;
  const uint64_t n = program.size();
  size_t matrix_rows = 0;
  for (uint64_t x = 0; x < n; ++x) {
    SCOPED_TRACE("row " + std::to_string(x));
    const auto& row = program[x];
    check_control_word(params, x, row, control[x].to_canonical_u64());
    if (const auto* m = std::get_if<logic::MatrixDword>(&row.blake.msg)) {
      EXPECT_EQ(noise_col[x], GoldilocksField::from_noncanonical_i64(packed_noise(noise, m->id)));
      ++matrix_rows;
    } else {
      EXPECT_EQ(noise_col[x], GoldilocksField::ZERO);
    }
    const auto& prev = program[(x + n - 1) % n].blake;
    const uint64_t expected_link = row.blake.source_row ? *row.blake.source_row
                                   : prev.tweak        ? prev.tweak->packed()
                                                       : uint64_t{1} << 62;
    EXPECT_EQ(link[x].to_canonical_u64(), expected_link);
    const auto& t = row.matmul;
    const uint64_t a = t.a.present() ? pp::dword_id(params, {t.a.row, t.a.depth_offset, 0}) : 0;
    const uint64_t bt = t.b.present() ? pp::dword_id(params, {t.b.row, t.b.depth_offset, 1}) : 0;
    EXPECT_EQ(matmul[x].to_canonical_u64(), a + (bt << 26));
  }
  EXPECT_EQ(matrix_rows, pp::input_dword_count(params)) << "every opened dword is absorbed once";
  // Row 0 reads the tweak of row N − 1, an idle row: 2^62, as row 0 is not linked.
  EXPECT_FALSE(program[0].blake.source_row.has_value());
  EXPECT_EQ(link[0].to_canonical_u64(), uint64_t{1} << 62);
  // The jackpot compression's tweak on its second row: length 64, flags 27.
  const uint64_t e = pp::expected_num_rows(params).value();
  EXPECT_EQ(link[e - 7].to_canonical_u64(), uint64_t{64} << 56 | uint64_t{27} << 48);
}

TEST(V1PearlPreprocess, MinedShareColumns) { check_columns(lx_test::mined_v1_share(4)); }

// 8 x 16, k 4096, rank 128 (2^14 rows), and k 2112 with rank 128, whose dwords are
// numbered over k' = 2048.
TEST(V1PearlPreprocess, FixtureShareColumns) {
  check_columns(lx_test::make_v1_pearl_share(0, 256, 256, 4096, 128));
  check_columns(lx_test::make_v1_pearl_share(3, 64, 64, 2112, 128));
}

TEST(V1PearlPreprocess, ErrorsAreValues) {
  const auto share = lx_test::mined_v1_share(4);
  struct Case {
    const char* name;
    std::function<void(CompiledPublicParams&)> edit;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"rank 96", [](CompiledPublicParams& p) { p.rank = 96; },
       "rank must be a power of two >= 2 for the noise || r=96"},
      {"first chains", [](CompiledPublicParams& p) { p.program.instructions[0].cv_key = false; },
       "first instruction has no chaining value to continue"},
      {"odd h", [](CompiledPublicParams& p) { p.h = 7; }, "h must be a multiple of TILE_H"},
      {"rank 0", [](CompiledPublicParams& p) { p.rank = 0; }, "rank must be non-zero"},
  };
  for (const Case& c : cases) {
    CompiledPublicParams params = share.compiled;
    c.edit(params);
    const auto columns = pre::generate_preprocessed(params);
    ASSERT_FALSE(columns.ok()) << c.name;
    EXPECT_EQ(columns.error().message(), c.error) << c.name;
  }
  // With a row program given the structure is not checked again, but the noise is.
  CompiledPublicParams params = share.compiled;
  const auto program = pp::structure_proof(params).value();
  params.rank = 96;
  EXPECT_EQ(pre::generate_preprocessed(params, &program).error().message(),
            "rank must be a power of two >= 2 for the noise || r=96");
  // Parameters whose corrections need more rows than the formula gives.
  const auto long_share = lx_test::make_v1_pearl_share(3, 64, 64, 1088, 32);
  EXPECT_EQ(pre::generate_preprocessed(long_share.compiled).error().message(),
            "structure_proof length 2750 does not match expected num rows 2720");
}

}  // namespace
