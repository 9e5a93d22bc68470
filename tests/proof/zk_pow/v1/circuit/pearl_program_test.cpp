// The legacy row program against a transcription of its rules written from their text
// (the matmul and jackpot steps milestone by milestone, each instruction's eight records
// from its message form, the row count formula, the assembly), over real programs of
// every tile layout, k and rank, where the program either is what the transcription
// builds or fails with the length message exactly where the transcription's count
// differs from the formula; the dword numbering over k'; the edges and errors.
#include "proof/zk_pow/v1/circuit/pearl_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/proof/support/v1_trace_fixture.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace pp = zk_pow::v1::circuit::pearl_program;
namespace logic = zk_pow::v1::circuit::chip::blake3::logic;
namespace b3 = zk_pow::circuit::chip::blake3;
using zk_pow::api::proof::CompiledPublicParams;

namespace {

// ---- The transcription ----

struct Segment {
  // One entry per trace row in both lists. transcribe_matmul pads whichever side is shorter at
  // each milestone, so the two keep equal lengths and row x pairs matmul[x] with jackpot[x].
  std::vector<pp::MatmulLogic> matmul;
  std::vector<pp::JackpotLogic> jackpot;
};

// The last field is the take flag. It is set on the closing row of a milestone's fold, and the
// rotation counts on that same row, apart from the fixed 1 on the op 0 row.
pp::JackpotLogic fold(uint64_t cell, uint8_t op, uint8_t rotation, bool load) {
  return pp::JackpotLogic{cell, op, rotation, static_cast<uint8_t>(load ? 1 : 0)};
}

// The matmul and jackpot steps: every tile (row pair p outer, column pair q inner), every
// milestone v = r, 2r, … ≤ k with its slot s, r/16 tile steps, the filler, the fold.
Segment transcribe_matmul(uint64_t k, uint64_t h, uint64_t w, uint64_t r) {
  // For each of the 16 slots, the depth of its final milestone and how many milestones it gets.
  // With k 1088 and r 32 there are 34 milestones, so slots 0 and 1 get three and the others two.
  std::array<uint64_t, 16> last{}, count{};
  for (uint64_t v = r; v <= k; v += r) {
    const uint64_t s = (v / r - 1) % 16;
    // v rises, so the last write to a slot leaves its final milestone here.
    last[s] = v;
    ++count[s];
  }
  Segment seg;
  // The last tile gets no correction rows, so its index is needed below. A program with a single
  // tile therefore has none at all.
  const uint64_t last_tile = (h / 2) * (w / 2) - 1;
  for (uint64_t p = 0; p < h / 2; ++p)
    for (uint64_t q = 0; q < w / 2; ++q)
      for (uint64_t v = r; v <= k; v += r) {
        // Milestones go round the slots in order: with r 32, v = 32 lands in slot 0, v = 512 in
        // slot 15 and v = 544 in slot 0 again.
        const uint64_t s = (v / r - 1) % 16;
        for (uint64_t j = 0; r >= 16 && j < r / 16; ++j) {
          // The steps cover the depths from v - r up to v in strides of 16. For r 32 and v 96 they
          // start at 64 and 80.
          const uint64_t o = v - r + 16 * j;
          // Both operands share the depth offset; the third field tells the first matrix (0) from
          // the second (1). The final flag marks depth 0, the first step of a tile.
          seg.matmul.push_back({{2 * p, o, 0}, {2 * q, o, 1}, static_cast<uint8_t>(o == 0 ? 1 : 0)});
        }
        uint64_t u = 0, z = 0;
        // A correction is due at a slot's final milestone in a tile, because the next tile folds
        // into the same slots again. Everywhere else u and z stay 0.
        if (p * (w / 2) + q != last_tile && v == last[s]) {
          // The milestone count mod 32 is split as 3u + z: a count of 2 gives u 0, z 2 and no
          // extra row, a count of 3 gives u 1, z 0, and a count of 8 gives u 2, z 2.
          const uint64_t x = count[s] % 32;
          u = x / 3;
          z = x % 3;
        }
        // A fold takes five rows plus u corrections, while the tile steps take r/16, so a
        // milestone occupies the larger of the two.
        const uint64_t need = 5 + u, have = r / 16;
        // At most one of these two loops runs. Idle matmul rows follow the tile steps, but idle
        // jackpot rows come before the fold, so the fold ends on the milestone's last row. Rank
        // 128 has 8 steps against 5 and idles the jackpot for three rows.
        for (uint64_t i = have; i < need; ++i) seg.matmul.push_back(pp::MatmulLogic{});
        for (uint64_t i = need; i < have; ++i) seg.jackpot.push_back(pp::JackpotLogic{});
        seg.jackpot.push_back(fold(s, 0, 1, false));
        for (int i = 0; i < 3; ++i) seg.jackpot.push_back(fold(s, 1, 0, false));
        // Without correction rows this fifth row closes the fold: it carries the rotation z and
        // the take flag. With them, both move to the last op 2 row, so each milestone takes
        // exactly once.
        seg.jackpot.push_back(fold(s, 1, static_cast<uint8_t>(u == 0 ? z : 0), u == 0));
        for (uint64_t i = 0; i < u; ++i)
          seg.jackpot.push_back(fold(s, 2, static_cast<uint8_t>(i + 1 == u ? z : 0), i + 1 == u));
      }
  return seg;
}

// The eight records of an instruction from the table of message forms.
std::array<logic::BlakeRoundLogic, 8> transcribe_instruction(const b3::BlakeInstruction& ins,
                                                             const std::vector<uint64_t>& out_rows,
                                                             std::optional<uint64_t> source) {
  // Value initialisation leaves each record without a message or source row, and the branches
  // below fill in just what their message form needs.
  std::array<logic::BlakeRoundLogic, 8> r{};
  for (size_t k = 0; k < 8; ++k) r[k].row_in_compression = k + 1;
  // The tweak sits on the first record alone, in the order low counter, block length, flags, high
  // counter.
  r[0].tweak = logic::Blake3Tweak{ins.counter_low, ins.block_len, ins.flags, ins.counter_high};
  // The hash flags go on the eighth record, the row that out_rows names as the instruction's
  // output.
  r[7].is_hash_a = ins.is_hash_a;
  r[7].is_hash_b = ins.is_hash_b;
  // Empty for an instruction that starts from the key; otherwise the output row of the block it
  // continues.
  r[0].source_row = source;
  if (const auto* m = std::get_if<b3::BlakeMsg>(&ins.source)) {
    for (size_t k = 0; k < 8; ++k) r[k].msg = logic::MatrixDword{m->ids[k]};
  } else if (const auto* e = std::get_if<b3::ExternalMsgSource>(&ins.source)) {
    // All eight pieces come from one external slot; false marks them as message pieces rather than
    // parts of a chaining value.
    for (size_t k = 0; k < 8; ++k) r[k].msg = logic::ExternalPiece{k, false, e->slot};
  } else {
    const auto& parent = std::get<b3::ParentSource>(ins.source);
    // The left child fills records 0 to 3 and the right child records 4 to 7.
    for (size_t half = 0; half < 2; ++half) {
      const b3::ChildRef& c = half == 0 ? parent.left : parent.right;
      if (c.is_external_cv) {
        // An external chaining value is spread over four records, so the piece number restarts at
        // 0 in the right half: record 5 gets piece 1.
        for (size_t k = 4 * half; k < 4 * half + 4; ++k) r[k].msg = logic::ExternalPiece{k - 4 * half, true, c.index};
      } else {
        // A computed child puts its whole chaining value on the last record of its half, 3 or 7,
        // with the child's output row as both message and source. The source row of record 0 stays
        // free for chaining.
        r[4 * half + 3].msg = logic::ChildCv{out_rows.at(c.index)};
        r[4 * half + 3].source_row = out_rows.at(c.index);
      }
    }
  }
  return r;
}

// The formula budgets max(r/16, 5) rows a milestone and has no term for corrections. They fit
// while 5 + u is at most r/16, so rank 128 absorbs u up to 3 and rank 32 absorbs none.
uint64_t transcribed_expected(uint64_t n, uint64_t k, uint64_t h, uint64_t w, uint64_t r) {
  return std::max(8 * n + 8, (h / 2) * std::max<uint64_t>(r / 16, 5) * (w / 2) * (k / r));
}

// The row program the transcription builds, or the length message it predicts.
struct Transcribed {
  // When this is set, rows stays empty, so callers must look here first.
  std::optional<std::string> error;
  std::vector<pp::RowLogic> rows;
};

Transcribed transcribe_program(const CompiledPublicParams& p) {
  const auto& ins = p.program.instructions;
  const uint64_t n = ins.size();
  std::vector<uint64_t> out_rows;
  // Instruction j owns rows 8j to 8j + 7, and its last row holds the output.
  for (uint64_t j = 0; j < n; ++j) out_rows.push_back(8 * j + 7);
  std::vector<logic::BlakeRoundLogic> blake;
  for (uint64_t i = 0; i < n; ++i) {
    // Needs the first instruction to use the key: out_rows[i - 1] is evaluated for chained
    // instructions alone, and there is no row before instruction 0.
    const auto recs = transcribe_instruction(ins[i], out_rows, ins[i].cv_key ? std::nullopt : std::optional(out_rows[i - 1]));
    blake.insert(blake.end(), recs.begin(), recs.end());
  }
  const Segment seg = transcribe_matmul(p.k, p.h, p.w, p.rank);
  const uint64_t c = blake.size(), e = seg.matmul.size();
  // The assembly below indexes both lists with one bound, so their lengths must agree.
  EXPECT_EQ(seg.jackpot.size(), e);
  // The eight rows added to c are for the jackpot compression. The instruction rows and the matmul
  // rows overlay each other from row 0, hence a maximum and not a sum.
  const uint64_t g = std::max(c + 8, e), expected = transcribed_expected(n, p.k, p.h, p.w, p.rank);
  Transcribed t;
  if (g != expected) {
    t.error = "structure_proof length " + std::to_string(g) + " does not match expected num rows " +
              std::to_string(expected);
    return t;
  }
  // Pads to a power of two and at least 8192 rows, so g = 10560 would become 16384. Rows from g on
  // keep their default logic.
  uint64_t rows = 1;
  while (rows < g) rows *= 2;
  rows = std::max<uint64_t>(rows, 8192);
  const auto jackpot_blake = pp::structure_jackpot_blake();
  t.rows.resize(rows);
  for (uint64_t x = 0; x < g; ++x) {
    if (x < c) t.rows[x].blake = blake[x];
    // The jackpot compression takes the last eight of the g rows, not of the padded table. As g is
    // at least c + 8, it cannot overwrite an instruction's record.
    if (x >= g - 8) t.rows[x].blake = jackpot_blake[x - (g - 8)];
    if (x < e) {
      t.rows[x].matmul = seg.matmul[x];
      t.rows[x].jackpot = seg.jackpot[x];
    }
  }
  return t;
}

// ---- Tests ----

std::string shape_text(int layout, uint64_t k, uint64_t r) {
  return "layout " + std::to_string(layout) + " k " + std::to_string(k) + " r " + std::to_string(r);
}

// Every tile layout, k from 1024 to 8192, ranks 32 to 1024: the program equals the
// transcription's row for row, or both give the same length message. Both outcomes
// must occur.
TEST(V1PearlProgram, StructureProofOverRealProgramsIsTheTranscription) {
  // The pairs reach both outcomes and the edges between: k 1024 with rank 1024 has one milestone,
  // k 2048 with rank 32 has four a slot, and k 2112 with rank 128 leaves a remainder of 64 that no
  // milestone covers.
  const std::map<uint64_t, std::vector<uint32_t>> ranks = {{1024, {32, 64, 1024}},
                                                           {1088, {32, 64}},
                                                           {2048, {32, 64, 128}},
                                                           {2112, {64, 128}},
                                                           {4096, {32, 64, 128, 256}},
                                                           {8192, {64, 128, 256, 512}}};
  size_t built = 0, refused = 0;
  for (int layout = 0; layout <= 5; ++layout) {
    for (const auto& [k, rs] : ranks) {
      // The share is built once per layout and k with the first rank. The other ranks are set on a
      // copy of its compiled parameters, so they keep the same instruction list.
      const auto share = lx_test::make_v1_pearl_share(layout, 256, 256, k, rs.front());
      for (uint32_t r : rs) {
        SCOPED_TRACE(shape_text(layout, k, r));
        CompiledPublicParams params = share.compiled;
        params.rank = static_cast<uint16_t>(r);
        const Transcribed expected = transcribe_program(params);
        const auto program = pp::structure_proof(params);
        if (expected.error) {
          ASSERT_FALSE(program.ok());
          // The message holds both lengths, so equality checks the real row count and the formula
          // together.
          EXPECT_EQ(program.error().message(), *expected.error);
          ++refused;
          continue;
        }
        ASSERT_TRUE(program.ok()) << program.error().message();
        ASSERT_EQ(program->size(), expected.rows.size());
        // degree_bits must predict the padded size that structure_proof reaches.
        EXPECT_EQ(program->size(), uint64_t{1} << pp::degree_bits(params).value());
        for (size_t x = 0; x < program->size(); ++x) ASSERT_EQ((*program)[x], expected.rows[x]) << "row " << x;
        ++built;
      }
    }
  }
  // Keeps the test from passing with one of the two branches hardly run.
  EXPECT_GT(built, 40u);
  EXPECT_GT(refused, 10u);
}

TEST(V1PearlProgram, MinedSharesBuildTheirPrograms) {
  for (uint64_t seed : {1, 2, 3}) {
    const auto share = lx_test::mined_v1_share(seed);
    const Transcribed expected = transcribe_program(share.compiled);
    // A predicted refusal would leave expected.rows empty, so it is ruled out before the
    // comparison.
    ASSERT_FALSE(expected.error.has_value());
    const auto program = pp::structure_proof(share.compiled);
    ASSERT_TRUE(program.ok()) << program.error().message();
    EXPECT_EQ(*program, expected.rows) << "seed " << seed;
  }
}

// The corrections of a slot with three or more milestones need rows the formula does
// not budget: rank 32 with k 1088 on an 8 x 8 tile, rank 64 with k 2112 on 16 x 16.
TEST(V1PearlProgram, CorrectionRowsFailTheLengthCheck) {
  {
    // 16 tiles of 34 milestones at five rows make 2720. Slots 0 and 1 have three milestones and
    // need one extra row each in 15 tiles, which adds 30.
    const auto share = lx_test::make_v1_pearl_share(3, 64, 64, 1088, 32);
    const auto program = pp::structure_proof(share.compiled);
    ASSERT_FALSE(program.ok());
    EXPECT_EQ(program.error().message(), "structure_proof length 2750 does not match expected num rows 2720");
    // The formula itself succeeds on these parameters; the refusal comes from comparing it with
    // the built length.
    EXPECT_EQ(pp::expected_num_rows(share.compiled).value(), 2720u);
  }
  {
    const auto share = lx_test::make_v1_pearl_share(5, 64, 64, 2112, 64);
    const auto program = pp::structure_proof(share.compiled);
    ASSERT_FALSE(program.ok());
    // 33 milestones: slot 0 has three, one extra row in each of the 63 tiles but the last.
    EXPECT_EQ(program.error().message(), "structure_proof length 10623 does not match expected num rows 10560");
  }
  // k 1024: two milestones a slot, no rotation rows, and the program builds.
  EXPECT_TRUE(pp::structure_proof(lx_test::make_v1_pearl_share(3, 64, 64, 1024, 32).compiled).ok());
}

TEST(V1PearlProgram, RowCounts) {
  // The instruction list is left empty, so the matmul side alone decides the counts.
  CompiledPublicParams p;
  p.k = 4096;
  p.rank = 128;
  p.h = p.w = 16;
  const auto seg = pp::structure_matmul_in_stark(p).value();
  EXPECT_EQ(seg.first.size(), 16384u);  // e = 8·8·32·8
  EXPECT_EQ(seg.second.size(), 16384u);
  EXPECT_EQ(pp::expected_num_rows(p).value(), 16384u);
  // 16384 is already a power of two, 2^14, and needs no padding.
  EXPECT_EQ(pp::degree_bits(p).value(), 14u);
  // Two milestones a slot, so u = 0, z = 2 on each slot's last milestone but in the last tile.
  size_t stores_26 = 0;
  for (const auto& j : seg.second) stores_26 += j.take && j.store_rotation == 2 ? 1 : 0;
  EXPECT_EQ(stores_26, 63u * 16);
  // Tiny parameters still give 8192 rows.
  p.k = 64;
  p.rank = 32;
  p.h = p.w = 2;
  EXPECT_EQ(pp::expected_num_rows(p).value(), 10u);  // 8·0 + 8 against 1·5·1·2
  EXPECT_EQ(pp::degree_bits(p).value(), 13u);
  // The formula divides by the rank, so zero has to come back as an error.
  p.rank = 0;
  EXPECT_EQ(pp::expected_num_rows(p).error().message(), "rank must be non-zero");
}

// Rank 32: each milestone's two tile steps, then three idle ones beside the fold's five.
TEST(V1PearlProgram, RankThirtyTwoIdlesItsMatmulSteps) {
  CompiledPublicParams p;
  p.k = 1024;
  p.rank = 32;
  // One tile, which is also the last, so there are no corrections and each milestone is exactly
  // five rows.
  p.h = p.w = 2;
  const auto [matmul, jackpot] = pp::structure_matmul_in_stark(p).value();
  ASSERT_EQ(matmul.size(), 32u * 5);
  for (uint64_t g = 0; g < 32; ++g) {
    for (uint64_t i = 0; i < 5; ++i) {
      const auto& m = matmul[5 * g + i];
      EXPECT_EQ(m.a.present(), i < 2) << g << " " << i;
      if (i < 2) {
        EXPECT_EQ(m.a.depth_offset, 32 * g + 16 * i);
      }
      // Idle matmul rows still carry a fold step: milestone 17 occupies rows 85 to 89, all on slot
      // 1.
      EXPECT_EQ(jackpot[5 * g + i].word, g % 16);
      EXPECT_EQ(jackpot[5 * g + i].op, i == 0 ? 0 : 1);
    }
  }
}

b3::BlakeInstruction instruction(b3::MessageSource source, bool cv_key, bool hash_a = false, bool hash_b = false) {
  b3::BlakeInstruction ins;
  ins.source = std::move(source);
  // The four tweak values differ from one another, so two swapped fields would show up in the
  // comparison.
  ins.counter_low = 5;
  ins.counter_high = 1;
  ins.block_len = 64;
  ins.flags = 17;
  ins.cv_key = cv_key;
  ins.is_hash_a = hash_a;
  ins.is_hash_b = hash_b;
  return ins;
}

TEST(V1PearlProgram, InstructionRecordsFollowTheirMessageForm) {
  const std::vector<uint64_t> out_rows = {7, 15, 23, 31};
  // Covers a dword message, an external message, and parents with the computed child on the right,
  // on the left and on both sides.
  const std::vector<b3::BlakeInstruction> cases = {
      instruction(b3::BlakeMsg::contiguous(1, 3, 64), true),
      instruction(b3::ExternalMsgSource{6}, false),
      instruction(b3::ParentSource{{true, 2}, {false, 3}}, true, true),
      instruction(b3::ParentSource{{false, 1}, {true, 4}}, true, false, true),
      instruction(b3::ParentSource{{false, 0}, {false, 2}}, true),
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    // 39 does not occur in out_rows, so a record that took its source from that table instead of
    // the argument would differ.
    const std::optional<uint64_t> source = cases[c].cv_key ? std::nullopt : std::optional<uint64_t>(39);
    EXPECT_EQ(logic::emit_instruction_rounds(cases[c], out_rows, source), transcribe_instruction(cases[c], out_rows, source))
        << "case " << c;
  }
  // Both children computed: no message on rows 1..3 and 5..7, the outputs on rows 4 and 8.
  const auto both = logic::emit_instruction_rounds(cases[4], out_rows, std::nullopt);
  EXPECT_EQ(both[3].msg, logic::RoundMsg(logic::ChildCv{7}));
  EXPECT_EQ(both[7].msg, logic::RoundMsg(logic::ChildCv{23}));
  for (size_t k : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(both[k].msg.index(), 4u) << k;
  // Here a bad child index or a missing source row is fatal. structure_commitment_hash_in_stark
  // reports the matching program faults as errors instead, as the next test shows.
  EXPECT_FATAL((void)logic::emit_instruction_rounds(instruction(b3::ParentSource{{false, 4}, {true, 0}}, true),
                                                    out_rows, std::nullopt),
               "index out of bounds: the len is 4 but the index is 4");
  EXPECT_FATAL((void)logic::emit_instruction_rounds(cases[1], out_rows, std::nullopt),
               "a chained instruction needs the output row it continues from");
}

TEST(V1PearlProgram, CommitmentHashChecksInStepOrder) {
  const auto leaf = [](bool a, bool b) { return instruction(b3::BlakeMsg::contiguous(0, 0, 0), true, a, b); };
  // One instruction with both flags is a whole program.
  const auto one = pp::structure_commitment_hash_in_stark({leaf(true, true)});
  ASSERT_TRUE(one.ok()) << one.error().message();
  ASSERT_EQ(one->size(), 8u);
  EXPECT_TRUE((*one)[7].is_hash_a && (*one)[7].is_hash_b);
  EXPECT_FALSE((*one)[0].source_row.has_value());

  struct Case {
    const char* name;
    std::vector<b3::BlakeInstruction> program;
    const char* error;
  };
  // Cases with two faults pin the order of the checks: a missing hash output is reported before a
  // chaining first instruction, and so is a keyless parent, even when it comes later in the
  // program.
  const std::vector<Case> cases = {
      {"empty", {}, "Blake program must output hash of A and B"},
      {"no hash_b", {leaf(true, false), leaf(false, false)}, "Blake program must output hash of A and B"},
      {"no hash_a", {leaf(false, true)}, "Blake program must output hash of A and B"},
      {"parent without the key",
       {leaf(true, false), leaf(false, true), instruction(b3::ParentSource{{false, 0}, {false, 1}}, false)},
       "Parent instruction should use cv_key"},
      {"parent of a later child", {instruction(b3::ParentSource{{false, 1}, {true, 0}}, true, true, true), leaf(false, false)},
       "Parent instruction should refer to earlier instructions"},
      {"first chains", {instruction(b3::BlakeMsg::contiguous(0, 0, 0), false, true, true)},
       "first instruction has no chaining value to continue"},
      {"first chains, no hash_b", {instruction(b3::BlakeMsg::contiguous(0, 0, 0), false, true, false)},
       "Blake program must output hash of A and B"},
      {"first chains behind a keyless parent",
       {instruction(b3::BlakeMsg::contiguous(0, 0, 0), false, true, true),
        instruction(b3::ParentSource{{true, 0}, {true, 1}}, false)},
       "Parent instruction should use cv_key"},
  };
  for (const Case& c : cases) {
    const auto rows = pp::structure_commitment_hash_in_stark(c.program);
    ASSERT_FALSE(rows.ok()) << c.name;
    EXPECT_EQ(rows.error().message(), c.error) << c.name;
  }
  // A chained block continues from the row before its own.
  const auto chained = pp::structure_commitment_hash_in_stark(
      {leaf(true, false), instruction(b3::BlakeMsg::contiguous(0, 0, 64), false, false, true)});
  ASSERT_TRUE(chained.ok());
  // Row 8 opens the second instruction, and row 7 is the output of the first.
  EXPECT_EQ((*chained)[8].source_row, std::optional<uint64_t>(7));
}

TEST(V1PearlProgram, StructureProofErrorsAndLog) {
  const auto share = lx_test::mined_v1_share(1);
  struct Case {
    const char* name;
    std::function<void(CompiledPublicParams&)> edit;
    const char* error;
  };
  // The last case breaks both the instruction list and w, and must report the former, so the Blake
  // checks come before the tile checks.
  const std::vector<Case> cases = {
      {"first chains", [](CompiledPublicParams& p) { p.program.instructions[0].cv_key = false; },
       "first instruction has no chaining value to continue"},
      {"no hash_a", [](CompiledPublicParams& p) { for (auto& i : p.program.instructions) i.is_hash_a = false; },
       "Blake program must output hash of A and B"},
      {"k 1000", [](CompiledPublicParams& p) { p.k = 1000; }, "k must be a multiple of TILE_D"},
      {"h 7", [](CompiledPublicParams& p) { p.h = 7; }, "h must be a multiple of TILE_H"},
      {"w 9", [](CompiledPublicParams& p) { p.w = 9; }, "w must be a multiple of TILE_H"},
      {"h * w 288", [](CompiledPublicParams& p) { p.h = 16; p.w = 18; }, "h * w must be at most 256"},
      {"no hash_b and odd w", [](CompiledPublicParams& p) { for (auto& i : p.program.instructions) i.is_hash_b = false; p.w = 9; },
       "Blake program must output hash of A and B"},
  };
  for (const Case& c : cases) {
    CompiledPublicParams params = share.compiled;
    c.edit(params);
    const auto program = pp::structure_proof(params);
    ASSERT_FALSE(program.ok()) << c.name;
    EXPECT_EQ(program.error().message(), c.error) << c.name;
  }
  // Starts after the refused programs above, so the single record expected belongs to the
  // successful call.
  lx_test::LogCapture capture;
  ASSERT_TRUE(pp::structure_proof(share.compiled).ok());
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, "zk_pow::v1::circuit::pearl_program");
  // The logged lengths are taken before assembly: the first leaves out the eight jackpot
  // compression rows, and neither includes padding.
  EXPECT_EQ(records[0].text, "blake3 circuit len: " + std::to_string(8 * share.compiled.program.instructions.size()) +
                                 " || matmul/jackpot len: 1280 || h: 8 w: 8");
}

// The dword ids number the opened length k' = k − k mod rank, and index_to_dword inverts
// them on every dword (k 2112, rank 128: k' = 2048).
TEST(V1PearlProgram, DwordIdsInvertOverTheOpenedLength) {
  CompiledPublicParams p;
  p.k = 2112;
  p.rank = 128;
  p.h = 4;
  p.w = 6;
  EXPECT_EQ(pp::opened_length(p), 2048u);
  std::set<uint64_t> seen;
  for (uint64_t m = 0; m < 2; ++m)
    for (uint64_t x = 0; x < (m == 0 ? p.h : p.w); ++x)
      for (uint64_t o = 0; o < 2048; o += 8) {
        const pp::DwordLocation at{x, o, m};
        const uint64_t id = pp::dword_id(p, at);
        // Rows are numbered in pairs with their dwords interleaved, 256 dwords a row, and the
        // second matrix follows all h rows of the first. For x 3, o 16, m 0 the id is 1 + 4 + 512
        // = 517; for x 5, o 8, m 1 it is 1 + 2 + 1024 + 1024 = 2051.
        EXPECT_EQ(id, (x & 1) + 2 * (o / 8) + (x - (x & 1)) * 256 + (m == 1 ? 256 * p.h : 0));
        ASSERT_EQ(pp::index_to_dword(p, id), at);
        seen.insert(id);
      }
  EXPECT_EQ(seen.size(), pp::input_dword_count(p));
  // 2560 distinct ids with 2559 the largest means the numbering starts at 0 and has no gaps.
  EXPECT_EQ(*seen.rbegin() + 1, 256u * 10);
}

}  // namespace
