// The row program: its row count against values worked out by hand and by an outside
// transcription of the rule, structure_proof on real commitment programs of every tile
// layout and allowed rank (its own length check is a second road to the count), what
// each segment's records say, the dword numbering, and every error in step order.
#include "proof/zk_pow/circuit/pearl_program.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "proof/zk_pow/circuit/chip/blake3/program.h"
#include "tests/proof/support/pearl_trace_fixture.h"
#include "tests/support/log_capture.h"

namespace pp = zk_pow::circuit::pearl_program;
namespace b3 = zk_pow::circuit::chip::blake3;
using zk_pow::api::proof::CompiledPublicParams;

namespace {

// (k, r, h, w, n) -> (L, degree bits), from the rule's worked example and edge cases.
TEST(PearlProgram, RowCounts) {
  struct Case {
    uint64_t k, r, h, w, n, rows, degree;
  };
  const std::vector<Case> cases = {
      {4096, 128, 16, 16, 300, 16384, 14},   // e = 32, f = 8: M = 8·32·64
      {4096, 128, 16, 16, 2047, 16384, 14},  // the BLAKE3 rows stay below M up to n = 2047
      {4096, 128, 16, 16, 2048, 16392, 15},
      {2176, 128, 2, 2, 0, 136, 13},         // e = 17: E_0 = 2, the others 1, no extra rows
      {1536, 32, 4, 4, 0, 1008, 13},         // f = 5, 3 milestones a word: one extra row a word
      {6144, 64, 2, 2, 0, 480, 13},          // one block: no corrections
      {6144, 64, 4, 2, 0, 992, 13},          // 6 milestones a word: two extra rows
      {22528, 128, 2, 4, 0, 2816, 13},       // f = 8, 11 milestones a word: none
      {24576, 128, 2, 4, 0, 3088, 13},       // 12 milestones a word: one
      {1024, 64, 4, 8, 209, 1680, 13},
      {4096, 128, 8, 16, 1695, 13568, 14},
      {4096, 128, 16, 16, 2186, 17496, 15},
      {1024, 32, 16, 16, 0, 10240, 14},
  };
  for (const Case& c : cases) {
    auto rows = pp::expected_num_rows(c.k, c.r, c.h, c.w, c.n);
    ASSERT_TRUE(rows.ok()) << rows.error().message();
    EXPECT_EQ(*rows, c.rows) << c.k << " " << c.r << " " << c.h << "x" << c.w << " n=" << c.n;
    EXPECT_EQ(pp::degree_bits_of_rows(*rows), c.degree) << c.k << " " << c.r;
  }
  EXPECT_EQ(pp::degree_bits_of_rows(1), 13u);
  EXPECT_EQ(pp::degree_bits_of_rows(8192), 13u);
  EXPECT_EQ(pp::degree_bits_of_rows(8193), 14u);
}

TEST(PearlProgram, TileShapeLimitsInOrder) {
  struct Case {
    uint64_t k, r, h, w;
    const char* error;
  };
  const std::vector<Case> cases = {
      {4096, 0, 8, 16, "rank must be non-zero"},
      {0, 0, 8, 16, "rank must be non-zero"},
      {0, 128, 8, 16, "k must be non-zero"},
      {4104, 128, 8, 16, "k must be a multiple of TILE_D"},
      {4104, 128, 0, 0, "k must be a multiple of TILE_D"},
      {4096, 128, 0, 16, "h must be at least TILE_H"},
      {4096, 128, 1, 16, "h must be at least TILE_H"},
      {4096, 128, 3, 16, "h must be a multiple of TILE_H"},
      {4096, 128, 8, 0, "w must be at least TILE_H"},
      {4096, 128, 8, 5, "w must be a multiple of TILE_H"},
      {4096, 128, 16, 18, "h * w must be at most 256"},
      {4096, 128, uint64_t{1} << 32, uint64_t{1} << 32, "h * w must be at most 256"},
  };
  for (const Case& c : cases) {
    const auto status = pp::check_tile_shape(c.k, c.r, c.h, c.w);
    ASSERT_FALSE(status.ok()) << c.error;
    EXPECT_EQ(status.error().message(), c.error);
    const auto rows = pp::expected_num_rows(c.k, c.r, c.h, c.w, 10);
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.error().message(), c.error);
  }
  EXPECT_TRUE(pp::check_tile_shape(16, 1, 2, 2).ok());
  EXPECT_TRUE(pp::check_tile_shape(4096, 128, 16, 16).ok());
}

TEST(PearlProgram, DwordNumberingInvertsOnEveryDword) {
  // Even h and w, as the tile shape requires: an unpaired last A row would share
  // indices with B^T.
  for (const auto& [k, h, w] : {std::tuple<uint64_t, uint64_t, uint64_t>{64, 4, 6}, {48, 2, 4}, {1024, 2, 2}}) {
    std::set<uint64_t> seen;
    for (uint64_t matrix = 0; matrix < 2; ++matrix)
      for (uint64_t row = 0; row < (matrix == 0 ? h : w); ++row)
        for (uint64_t off = 0; off < k; off += 8) {
          const pp::DwordLocation at{row, off, matrix};
          const uint64_t index = pp::dword_index(k, h, at);
          EXPECT_EQ(pp::index_to_dword(k, h, index), at) << k << " " << row << " " << off << " " << matrix;
          seen.insert(index);
        }
    EXPECT_EQ(seen.size(), pp::input_dword_count(k, h, w));
    EXPECT_EQ(*seen.rbegin() + 1, pp::input_dword_count(k, h, w)) << "the indices fill [0, D)";
    EXPECT_EQ(pp::index_to_dword(k, h, k / 8 * h), (pp::DwordLocation{0, 0, 1}));
  }
  // Rows pair up and interleave: row 1's first dword follows row 0's.
  EXPECT_EQ(pp::dword_index(64, 4, {1, 0, 0}), 1u);
  EXPECT_EQ(pp::dword_index(64, 4, {0, 8, 0}), 2u);
  EXPECT_EQ(pp::dword_index(64, 4, {2, 0, 0}), 16u);
}

// What the records of a built program must say, checked segment by segment from the
// BLAKE3 program and the tile shape rather than from the builder's own arithmetic.
void check_program(const CompiledPublicParams& params, const pp::RowProgram& program) {
  const auto& ins = params.program.instructions;
  const uint64_t rows = pp::expected_num_rows(params).value();
  ASSERT_EQ(program.size(), uint64_t{1} << pp::degree_bits(params).value());
  for (size_t i = 0; i < ins.size(); ++i) {
    const auto& first = program[8 * i].blake;
    ASSERT_TRUE(first.tweak.has_value());
    EXPECT_EQ(*first.tweak, (pp::Blake3Tweak{ins[i].counter_low, ins[i].block_len, ins[i].flags, ins[i].counter_high}));
    EXPECT_EQ(first.linked, ins[i].cv_key ? 0u : 1u);
    if (!ins[i].cv_key) {
      EXPECT_EQ(first.linked_row, 8 * i - 1);
    }
    for (uint64_t j = 0; j < 8; ++j) EXPECT_EQ(program[8 * i + j].blake.position, j + 1);
    const auto& out = program[8 * i + 7].blake;
    EXPECT_EQ(out.is_hash_a, ins[i].is_hash_a ? 1 : 0);
    EXPECT_EQ(out.is_hash_b, ins[i].is_hash_b ? 1 : 0);
    EXPECT_EQ(out.is_hash_routing, ins[i].is_hash_routing ? 1 : 0);
  }
  const auto& jackpot_first = program[rows - 8].blake;
  ASSERT_TRUE(jackpot_first.tweak.has_value());
  EXPECT_EQ(*jackpot_first.tweak, (pp::Blake3Tweak{0, 64, 27, 0}));
  EXPECT_EQ(jackpot_first.use_commitment_hash, 1);
  EXPECT_EQ(program[rows - 1].blake.msg_source, pp::kMsgJackpotWords);
  EXPECT_EQ(program[rows - 1].blake.is_jackpot_hash, 1);

  // Every block multiplies each 16-byte depth step of the used length once, its first
  // with the reset; every milestone of every block ends in one take, words in order.
  const uint64_t k = params.k, r = params.rank, used = k - k % r, blocks = params.h / 2 * (params.w / 2);
  std::map<std::pair<uint64_t, uint64_t>, std::vector<uint64_t>> depths;
  std::vector<uint64_t> take_words;
  uint64_t resets = 0;
  for (uint64_t x = 0; x < program.size(); ++x) {
    const auto& row = program[x];
    if (row.matmul.a.present()) {
      EXPECT_EQ(row.matmul.a.selector, 0);
      EXPECT_EQ(row.matmul.b.selector, 1);
      EXPECT_EQ(row.matmul.a.depth_offset, row.matmul.b.depth_offset);
      depths[{row.matmul.a.row, row.matmul.b.row}].push_back(row.matmul.a.depth_offset);
      resets += row.matmul.reset;
      EXPECT_EQ(row.matmul.reset, row.matmul.a.depth_offset == 0 ? 1 : 0);
    }
    if (row.jackpot.take) take_words.push_back(row.jackpot.word);
    if (x >= rows) {
      EXPECT_EQ(row, pp::RowLogic{}) << "row " << x << " past the program";
    }
  }
  EXPECT_EQ(depths.size(), blocks);
  for (const auto& [block, ds] : depths) {
    ASSERT_EQ(ds.size(), used / 16);
    for (uint64_t i = 0; i < ds.size(); ++i) EXPECT_EQ(ds[i], 16 * i);
  }
  EXPECT_EQ(resets, blocks);
  ASSERT_EQ(take_words.size(), blocks * (k / r));
  for (size_t i = 0; i < take_words.size(); ++i) EXPECT_EQ(take_words[i], i % (k / r) % 16);
}

// Real programs of every tile layout, k from 1024 to 8192 (and 2112, not a multiple of
// the rank), and every rank the share limits allow there: structure_proof's length
// check holds and the records say what the program and the tile need.
TEST(PearlProgram, StructureProofOverRealPrograms) {
  const std::map<uint64_t, std::vector<uint32_t>> ranks = {
      {1024, {32, 64}}, {2048, {32, 64, 128}}, {2112, {128}}, {4096, {32, 64, 128, 256}}, {8192, {64, 128, 256, 512}}};
  for (int layout = 0; layout <= 5; ++layout) {
    for (const auto& [k, rs] : ranks) {
      const auto share = lx_test::make_pearl_share(layout, 256, 256, k, rs.front());
      for (uint32_t r : rs) {
        SCOPED_TRACE("layout " + std::to_string(layout) + " k " + std::to_string(k) + " r " + std::to_string(r));
        CompiledPublicParams params = share.compiled;
        params.rank = static_cast<uint16_t>(r);
        auto program = pp::structure_proof(params);
        ASSERT_TRUE(program.ok()) << program.error().message();
        check_program(params, *program);
      }
    }
  }
}

// The block walk of a window gives each row the steps the per-row lookup gives it, for
// windows that start anywhere and cross block edges (also into the longer last block).
TEST(PearlProgram, FoldWalkMatchesPerRowSteps) {
  struct Shape {
    int layout;
    uint64_t k;
    uint32_t r;
  };
  for (const Shape& s : {Shape{0, 1024, 32}, Shape{3, 2112, 128}, Shape{5, 4096, 64}}) {
    const auto share = lx_test::make_pearl_share(s.layout, 256, 256, s.k, s.r);
    const pp::FoldSchedule fold(share.compiled);
    SCOPED_TRACE("layout " + std::to_string(s.layout) + " k " + std::to_string(s.k));
    ASSERT_GT(fold.rows(), 0u);
    for (const uint64_t window : {uint64_t{1}, uint64_t{7}, uint64_t{300}, fold.rows()}) {
      for (uint64_t first = 0; first + window <= fold.rows(); first += window * 3 + 1) {
        std::vector<pp::RowLogic> walked(window);
        fold.fill(first, std::span(walked));
        for (uint64_t i = 0; i < window; ++i) {
          pp::RowLogic one;
          fold.steps(first + i, one.jackpot, one.matmul);
          ASSERT_EQ(walked[i].jackpot, one.jackpot) << "row " << first + i;
          ASSERT_EQ(walked[i].matmul, one.matmul) << "row " << first + i;
        }
      }
    }
  }
}

TEST(PearlProgram, LandedInstructionCounts) {
  struct Case {
    int layout;
    uint64_t m, k;
    uint32_t r;
    uint64_t instructions, rows, degree;
  };
  for (const Case& c : std::vector<Case>{{4, 64, 1024, 64, 209, 1680, 13},
                                         {0, 1024, 4096, 128, 1695, 13568, 14},
                                         {5, 1024, 4096, 128, 2186, 17496, 15}}) {
    const auto share = lx_test::make_pearl_share(c.layout, c.m, c.m, c.k, c.r);
    EXPECT_EQ(share.compiled.program.instructions.size(), c.instructions) << c.layout;
    EXPECT_EQ(pp::expected_num_rows(share.compiled).value(), c.rows) << c.layout;
    EXPECT_EQ(pp::degree_bits(share.compiled).value(), c.degree) << c.layout;
  }
}

TEST(PearlProgram, StructureProofLogsItsSegments) {
  const auto share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  lx_test::LogCapture capture;
  ASSERT_TRUE(pp::structure_proof(share.compiled).ok());
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, platform::LogLevel::kDebug);
  EXPECT_EQ(records[0].target, "zk_pow::circuit::pearl_program");
  EXPECT_EQ(records[0].text, "blake3 circuit len: 1672 || matmul/jackpot len: 640 || h: 4 w: 8");
}

size_t first_parent(const CompiledPublicParams& p) {
  for (size_t i = 0; i < p.program.instructions.size(); ++i)
    if (std::holds_alternative<b3::ParentSource>(p.program.instructions[i].source)) return i;
  ADD_FAILURE() << "no parent instruction";
  return 0;
}

// A program long enough to be checked in several pieces reports the error of the lowest
// instruction, whichever piece holds it: the small program repeated (its parents still
// name earlier instructions), with two different faults far apart, in both orders.
TEST(PearlProgram, LongProgramReportsItsFirstFault) {
  const auto share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  CompiledPublicParams base = share.compiled;
  const auto one = base.program.instructions;
  while (base.program.instructions.size() < 20000)
    base.program.instructions.insert(base.program.instructions.end(), one.begin(), one.end());
  ASSERT_TRUE(pp::ProgramRules::check_program(base).ok());
  const size_t parent = first_parent(share.compiled);
  const size_t early = parent + 3 * one.size(), late = parent + 70 * one.size();
  using EditAt = void (*)(CompiledPublicParams&, size_t);
  const EditAt no_key = [](CompiledPublicParams& p, size_t i) { p.program.instructions[i].cv_key = false; };
  const EditAt forward = [](CompiledPublicParams& p, size_t i) {
    std::get<b3::ParentSource>(p.program.instructions[i].source).right = b3::ChildRef{false, i};
  };
  const char* kNoKey = "Parent instruction should use cv_key";
  const char* kForward = "Parent instruction should refer to earlier instructions";
  for (const bool key_first : {true, false}) {
    CompiledPublicParams params = base;
    (key_first ? no_key : forward)(params, early);
    (key_first ? forward : no_key)(params, late);
    const auto status = pp::ProgramRules::check_program(params);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), key_first ? kNoKey : kForward);
  }
}

// One edit of the compiled parameters per row; the combined rows show the step order.
TEST(PearlProgram, StructureProofErrorsInStepOrder) {
  const auto share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  using Edit = std::function<void(CompiledPublicParams&)>;
  const auto drop_hash_a = [](CompiledPublicParams& p) {
    for (auto& ins : p.program.instructions) ins.is_hash_a = false;
  };
  struct Case {
    const char* name;
    Edit edit;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"parent without the key", [](CompiledPublicParams& p) { p.program.instructions[first_parent(p)].cv_key = false; },
       "Parent instruction should use cv_key"},
      {"parent of a later child",
       [](CompiledPublicParams& p) {
         const size_t i = first_parent(p);
         std::get<b3::ParentSource>(p.program.instructions[i].source).right = b3::ChildRef{false, i};
       },
       "Parent instruction should refer to earlier instructions"},
      {"first chains", [](CompiledPublicParams& p) { p.program.instructions[0].cv_key = false; },
       "First instruction should use cv_key"},
      {"no hash_a", drop_hash_a, "Blake program must output hash of A and B"},
      {"no hash_b", [](CompiledPublicParams& p) { for (auto& ins : p.program.instructions) ins.is_hash_b = false; },
       "Blake program must output hash of A and B"},
      {"MoE without routing", [](CompiledPublicParams& p) { p.a_inner_indices = std::vector<uint32_t>{0, 1, 2, 3}; },
       "Blake program must output hash of routing in MoE proof"},
      {"rank 0", [](CompiledPublicParams& p) { p.rank = 0; }, "rank must be non-zero"},
      {"k 0", [](CompiledPublicParams& p) { p.k = 0; }, "k must be non-zero"},
      {"k 1000", [](CompiledPublicParams& p) { p.k = 1000; }, "k must be a multiple of TILE_D"},
      {"h 0", [](CompiledPublicParams& p) { p.h = 0; }, "h must be at least TILE_H"},
      {"h 5", [](CompiledPublicParams& p) { p.h = 5; }, "h must be a multiple of TILE_H"},
      {"w 0", [](CompiledPublicParams& p) { p.w = 0; }, "w must be at least TILE_H"},
      {"w 7", [](CompiledPublicParams& p) { p.w = 7; }, "w must be a multiple of TILE_H"},
      {"h * w 288", [](CompiledPublicParams& p) { p.h = 16; p.w = 18; }, "h * w must be at most 256"},
      {"no hash_a and rank 0", [&](CompiledPublicParams& p) { drop_hash_a(p); p.rank = 0; },
       "Blake program must output hash of A and B"},
      {"rank 0 and odd h", [](CompiledPublicParams& p) { p.rank = 0; p.h = 3; }, "rank must be non-zero"},
  };
  for (const Case& c : cases) {
    CompiledPublicParams params = share.compiled;
    c.edit(params);
    const auto program = pp::structure_proof(params);
    ASSERT_FALSE(program.ok()) << c.name;
    EXPECT_EQ(program.error().message(), c.error) << c.name;
  }
  CompiledPublicParams zero_rank = share.compiled;
  zero_rank.rank = 0;
  EXPECT_EQ(pp::expected_num_rows(zero_rank).error().message(), "rank must be non-zero");
  EXPECT_EQ(pp::degree_bits(zero_rank).error().message(), "rank must be non-zero");
}

}  // namespace
