// The preprocessed columns of real shares: a decoder turns each control word back into
// the row's records, the id word of routing rows against the routing data itself, the
// packed noise against the noise of the opened rows, the link or tweak column and the
// matmul addresses against the dword numbering, and the roads without and with a row
// program agreeing.
#include "proof/zk_pow/circuit/pearl_preprocess.h"

#include <gtest/gtest.h>

#include "proof/zk_pow/circuit/pearl_layout.h"
#include "tests/proof/support/pearl_trace_fixture.h"
#include "tests/support/fatal.h"

namespace pp = zk_pow::circuit::pearl_program;
namespace pre = zk_pow::circuit::pearl_preprocess;
using zk_pow::api::proof::CompiledPublicParams;
using zk_pow::circuit::pearl_layout::PearlLayout;

namespace {

// What a control word says, read back bit by bit.
struct Decoded {
  bool reset, accumulate, cv_from_key, cv_from_jackpot_key, hash_a, hash_b, hash_routing, hash_jackpot, linked, first,
      load_msg, word0_is_id, word1_is_id, take;
  int source_class;  // 0 matrix, 1 routing or external, 3 linked half, 4 jackpot words, 5 none
  int op;            // 0 load, 1 xor, 2 rotate
  int store_rotation;
  uint64_t code;     // the word code 0..31
  uint64_t address;
};

uint64_t bit(uint64_t w, int i) { return (w >> i) & 1; }

Decoded decode(uint64_t w) {
  Decoded d{};
  d.reset = bit(w, 0);
  d.accumulate = bit(w, 1);
  d.cv_from_key = bit(w, 2);
  d.cv_from_jackpot_key = bit(w, 3);
  d.hash_a = bit(w, 4);
  d.hash_b = bit(w, 5);
  d.hash_routing = bit(w, 6);
  d.hash_jackpot = bit(w, 7);
  d.linked = bit(w, 8);
  d.first = bit(w, 9);
  d.load_msg = bit(w, 10);
  const int sel = static_cast<int>(bit(w, 11) | bit(w, 12) << 1 | bit(w, 13) << 2);
  d.source_class = sel == 1 ? 0 : sel == 6 ? 1 : sel == 4 ? 3 : sel == 2 ? 4 : sel == 0 ? 5 : -1;
  d.word0_is_id = bit(w, 14);
  d.word1_is_id = bit(w, 15);
  EXPECT_EQ(bit(w, 16) + bit(w, 17) + bit(w, 18), 1u) << "one fold operation";
  d.op = bit(w, 16) ? 0 : bit(w, 17) ? 1 : 2;
  const int rot = static_cast<int>(bit(w, 19) | bit(w, 20) << 1);
  d.store_rotation = rot == 1 ? 0 : rot == 3 ? 1 : rot == 2 ? 2 : -1;
  d.take = bit(w, 21);
  std::vector<uint64_t> set;
  for (int i = 0; i < 8; ++i)
    if (bit(w, 22 + i)) set.push_back(i);
  EXPECT_TRUE(set.size() == 1 || set.size() == 2) << "a 2-hot word code";
  const uint64_t y = set.back(), x = set.front();
  d.code = y * (y + 1) / 2 + x;
  d.address = w >> 30;
  return d;
}

int source_class(uint64_t source) { return source == pp::kMsgAux ? 1 : static_cast<int>(source); }

struct Columns {
  std::vector<snark_field::GoldilocksField> control, mat_id, noise, link, matmul;
};

Columns columns_of(const pre::PreprocessedColumns& pre) {
  EXPECT_EQ(pre.columns.size(), 5u);
  for (size_t c = 0; c < 5; ++c) EXPECT_EQ(pre.columns[c].first, PearlLayout::kPreprocessed[c]);
  return {pre.columns[0].second, pre.columns[1].second, pre.columns[2].second, pre.columns[3].second,
          pre.columns[4].second};
}

// Control word, link or tweak and matmul addresses of every row against its records.
void check_rows(const CompiledPublicParams& params, const pp::RowProgram& program, const Columns& cols) {
  const uint64_t n = program.size(), d_count = pp::input_dword_count(params.k, params.h, params.w);
  ASSERT_EQ(cols.control.size(), n);
  for (uint64_t x = 0; x < n; ++x) {
    SCOPED_TRACE("row " + std::to_string(x));
    const pp::RowLogic& row = program[x];
    const auto& b = row.blake;
    const Decoded d = decode(cols.control[x].to_canonical_u64());
    EXPECT_EQ(d.reset, row.matmul.reset != 0);
    EXPECT_EQ(d.accumulate, row.matmul.a.present());
    EXPECT_EQ(d.cv_from_jackpot_key, b.use_commitment_hash == 1);
    // The input CV comes from the key, the commitment hash or the link: exactly one.
    const bool from_link = b.linked && b.msg_source != pp::kMsgLinkedHalf;
    EXPECT_EQ(d.cv_from_key + d.cv_from_jackpot_key + from_link, 1);
    EXPECT_EQ(d.hash_a, b.is_hash_a != 0);
    EXPECT_EQ(d.hash_b, b.is_hash_b != 0);
    EXPECT_EQ(d.hash_routing, b.is_hash_routing != 0);
    EXPECT_EQ(d.hash_jackpot, b.is_jackpot_hash != 0);
    EXPECT_EQ(d.linked, b.linked != 0);
    EXPECT_EQ(d.first, b.position == 1);
    EXPECT_EQ(d.load_msg, b.position == 8);
    EXPECT_EQ(d.source_class, source_class(b.msg_source));
    EXPECT_EQ(d.op, row.jackpot.op);
    EXPECT_EQ(d.store_rotation, row.jackpot.store_rotation);
    EXPECT_EQ(d.take, row.jackpot.take != 0);
    EXPECT_EQ(d.code, row.jackpot.word + (row.jackpot.op == pp::kJackpotLoad ? 0 : 16));
    if (b.msg_source == pp::kMsgMatrix) {
      EXPECT_EQ(pp::index_to_dword(params, d.address), (pp::DwordLocation{b.msg_row, b.msg_offset, b.msg_matrix}));
    } else {
      EXPECT_EQ(d.address, x + d_count);
    }
    if (b.msg_source != pp::kMsgRouting) {
      EXPECT_FALSE(d.word0_is_id || d.word1_is_id);
      EXPECT_EQ(cols.mat_id[x], snark_field::GoldilocksField::ZERO);
    }
    const auto& prev = program[(x + n - 1) % n].blake;
    const uint64_t link = b.linked ? b.linked_row : prev.tweak ? prev.tweak->packed() : uint64_t{1} << 62;
    EXPECT_EQ(cols.link[x].to_canonical_u64(), link);
    const uint64_t mm = cols.matmul[x].to_canonical_u64();
    const auto& t = row.matmul;
    if (t.a.present()) {
      EXPECT_EQ(pp::index_to_dword(params, mm & 0x3ffffff), (pp::DwordLocation{t.a.row, t.a.depth_offset, 0}));
    }
    if (t.b.present()) {
      EXPECT_EQ(pp::index_to_dword(params, mm >> 26), (pp::DwordLocation{t.b.row, t.b.depth_offset, 1}));
    }
    if (!t.a.present() && !t.b.present()) {
      EXPECT_EQ(mm, 0u);
    }
  }
}

// Column 67 on matrix rows: the eight noise bytes of the row's dword, base 129.
void check_noise(const CompiledPublicParams& params, const pp::RowProgram& program, const Columns& cols,
                 const zk_pow::circuit::pearl_noise::MMSlice& returned) {
  const auto noise = zk_pow::circuit::pearl_noise::compute_noise_for_indices(
      params.k, params.rank, params.commitment_hash, params.a_rows_indices, params.b_cols_indices);
  EXPECT_EQ(returned.a, noise.a);
  EXPECT_EQ(returned.b, noise.b);
  size_t matrix_rows = 0;
  for (uint64_t x = 0; x < program.size(); ++x) {
    const auto& b = program[x].blake;
    if (b.msg_source != pp::kMsgMatrix) {
      EXPECT_EQ(cols.noise[x], snark_field::GoldilocksField::ZERO) << x;
      continue;
    }
    ++matrix_rows;
    const auto& strip = (b.msg_matrix == 0 ? noise.a : noise.b).at(b.msg_row);
    __int128 v = 0;
    for (int i = 7; i >= 0; --i) v = v * 129 + static_cast<int8_t>(strip.at(b.msg_offset + i));
    const __int128 p = snark_field::GoldilocksField::ORDER;
    EXPECT_EQ(cols.noise[x].to_canonical_u64(), static_cast<uint64_t>(v < 0 ? v + p : v)) << x;
  }
  EXPECT_GT(matrix_rows, 0u);
}

// The verifier's road (no row program), checked row by row against the program's records;
// the prover's road (with the program) gives the same columns.
struct CheckedColumns {
  pp::RowProgram program;
  pre::PreprocessedColumns pre;
  Columns cols;
};

CheckedColumns checked_columns(const CompiledPublicParams& params) {
  CheckedColumns c{pp::structure_proof(params).value(), pre::generate_preprocessed(params).value(), {}};
  c.cols = columns_of(c.pre);
  check_rows(params, c.program, c.cols);
  check_noise(params, c.program, c.cols, c.pre.noise);
  EXPECT_EQ(pre::generate_preprocessed(params, &c.program).value().columns, c.pre.columns);
  return c;
}

TEST(PearlPreprocess, ColumnsOfARealShare) {
  const auto share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  const auto& params = share.compiled;
  const auto [program, pre, cols] = checked_columns(params);
  // Row 0 takes the tweak of the last row, a padding row without one.
  EXPECT_EQ(cols.link[0].to_canonical_u64(), uint64_t{1} << 62);
  // The jackpot-hash compression's second row holds its packed tweak: flags 27, 64 bytes.
  const uint64_t rows = pp::expected_num_rows(params).value();
  EXPECT_EQ(cols.link[rows - 7].to_canonical_u64(), (uint64_t{27} << 48) + (uint64_t{64} << 56));
  for (const auto& v : cols.mat_id) EXPECT_EQ(v, snark_field::GoldilocksField::ZERO);
}

// Routing rows resolve their two words into routed A rows: the id of a set bit is the
// routing word itself (the data lists the rows it routes), a word outside the tile sets
// nothing.
TEST(PearlPreprocess, RoutingRowsOfTheMoeShare) {
  const auto share = lx_test::make_moe_pearl_share();
  const auto [program, pre, cols] = checked_columns(share.compiled);
  const auto& routing = share.parsed.private_params.s_routing;
  size_t ids = 0, routing_rows = 0;
  for (uint64_t x = 0; x < program.size(); ++x) {
    const auto& b = program[x].blake;
    if (b.msg_source != pp::kMsgRouting) continue;
    ++routing_rows;
    const Decoded d = decode(cols.control[x].to_canonical_u64());
    const uint64_t id_word = cols.mat_id[x].to_canonical_u64();
    const uint64_t dword = pre::read_routing_dword(routing, b.msg_row, b.msg_offset);
    for (int word = 0; word < 2; ++word) {
      const bool set = word == 0 ? d.word0_is_id : d.word1_is_id;
      const uint64_t id = (id_word >> (26 * word)) & 0x3ffffff;
      if (set) {
        EXPECT_EQ(id, (dword >> (32 * word)) & 0xffffffff) << x;
        ++ids;
      } else {
        EXPECT_EQ(id, 0u) << x;
      }
    }
  }
  EXPECT_EQ(routing_rows, 8u);
  EXPECT_EQ(ids, 8u) << "the tile's eight tokens";
}

TEST(PearlPreprocess, ErrorsAndStops) {
  const auto moe = lx_test::make_moe_pearl_share();
  CompiledPublicParams no_moe = moe.compiled;
  no_moe.a_inner_indices.reset();
  EXPECT_EQ(pre::generate_preprocessed(no_moe).error().message(), "RoutingData requires MoE params");

  auto program = pp::structure_proof(moe.compiled).value();
  for (auto& row : program)
    if (row.blake.msg_source == pp::kMsgRouting) row.blake.msg_row = 1;
  EXPECT_EQ(pre::generate_preprocessed(moe.compiled, &program).error().message(), "RoutingData requires MoE hotspots");

  CompiledPublicParams zero_rank = moe.compiled;
  zero_rank.rank = 0;
  EXPECT_EQ(pre::generate_preprocessed(zero_rank).error().message(), "rank must be non-zero");

  const auto share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  auto bad = pp::structure_proof(share.compiled).value();
  bad[3].blake.msg_source = pp::kMsgMatrix;
  bad[3].blake.msg_offset = 1020;
  EXPECT_FATAL((void)pre::generate_preprocessed(share.compiled, &bad),
               "dword at offset 1020 out of range for strip of length 1024");

  const std::vector<zk_pow::api::proof::ByteRow> strips = {zk_pow::api::proof::ByteRow(64, 1)};
  EXPECT_EQ(pre::read_routing_dword(strips, 0, 56), 0x0101010101010101ull);
  EXPECT_FATAL(pre::read_routing_dword(strips, 1, 0), "index out of bounds: the len is 1 but the index is 1");
  EXPECT_FATAL(pre::read_routing_dword(strips, 0, 57), "dword at offset 57 out of range for strip of length 64");
  EXPECT_FATAL(pre::read_routing_dword(strips, 0, ~uint64_t{0}),
               "dword at offset 18446744073709551615 out of range for strip of length 64");
}

}  // namespace
