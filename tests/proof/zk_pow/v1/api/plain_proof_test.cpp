// The v1 parser on real proofs: its patterns and origins, its private parameters
// against the current parser's and against the BLAKE3 library's roots over randomized
// shapes, and a table of single changes and hostile fields, each an error value with
// its exact message.
#include "proof/zk_pow/v1/api/plain_proof.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "proof/zk_pow/ffi/parse_proof.h"
#include "proof/zk_pow/v1/circuit/chip/blake3/program.h"
#include "tests/proof/support/blake3_tree_reference.h"
#include "tests/proof/support/v1_share_fixture.h"
#include "tests/support/b3sum.h"
#include "tests/support/log_capture.h"

namespace v1 = zk_pow::v1::api::proof;
namespace vp = zk_pow::v1::api::plain_proof;
namespace b3 = zk_pow::v1::circuit::chip::blake3;
using zk_pow::api::proof::PeriodicPattern;
using zk_pow::ffi::plain_proof::PlainProof;

namespace {

using Share = lx_test::V1Share;

Share make_share(uint64_t m, uint64_t n, uint64_t k, uint64_t rank, const std::vector<uint64_t>& a_rows,
                 const std::vector<uint64_t>& b_rows, uint32_t seed = 5) {
  return lx_test::make_v1_share(m, n, k, rank, a_rows, b_rows, seed);
}

std::vector<uint64_t> run(uint64_t from, uint64_t count) { return lx_test::index_run(from, count); }

std::string parse_error(const Share& s) {
  auto r = vp::parse_plain_proof(s.header, s.proof);
  return r.ok() ? "ok" : r.error().message();
}

std::vector<uint8_t> padded(const std::vector<uint8_t>& m) { return pearl_blake3::merkle::pad_to_chunk_boundary(m); }

}  // namespace

TEST(V1ParsePlainProof, PatternsOriginsAndStrips) {
  const Share s = make_share(32, 64, 1088, 64, run(8, 8), run(16, 16));
  auto parsed = vp::parse_plain_proof(s.header, s.proof);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  const v1::PublicProofParams& pub = parsed->public_params;
  EXPECT_EQ(pub.mining_config.rows_pattern.levels, (PeriodicPattern{{{{1, 8}, {8, 1}, {8, 1}}}}.levels));
  EXPECT_EQ(pub.t_rows, 8u);
  EXPECT_EQ(pub.t_cols, 16u);
  EXPECT_EQ(pub.m, 32u);
  EXPECT_EQ(pub.mining_config.k, 1088u);
  EXPECT_EQ(pub.hash_a, s.proof.a.proof.root);
  for (uint8_t b : pub.hash_jackpot) EXPECT_EQ(b, 0xFF);
  const auto& priv = parsed->private_params;
  ASSERT_EQ(priv.s_a.size(), 8u);
  EXPECT_EQ(priv.s_a[3], std::vector<uint8_t>(s.a.begin() + 11 * 1088, s.a.begin() + 12 * 1088));
  EXPECT_TRUE(priv.s_routing.empty());
}

TEST(V1ParsePlainProof, RandomShapesReplayTheLibraryRoots) {
  std::mt19937 rng(38);
  const std::vector<std::vector<uint32_t>> patterns = {
      {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 16, 17, 18, 19}, {0, 2, 4, 6}, {0, 1, 8, 9, 64, 65, 72, 73}, {0}};
  for (int round = 0; round < 12; ++round) {
    const auto& rows = patterns[rng() % patterns.size()];
    const auto& cols = patterns[rng() % patterns.size()];
    const uint64_t k = 64 * (1 + rng() % 40);
    const uint64_t rank = uint64_t{32} << (rng() % 4);  // d = k - k mod rank, often below k
    const PeriodicPattern rp = PeriodicPattern::from_list(rows).value(), cp = PeriodicPattern::from_list(cols).value();
    auto origin = [&](const PeriodicPattern& p) {
      uint32_t t = rng() % 200;
      while (!p.offset_is_valid(t)) ++t;
      return t;
    };
    const uint32_t t_rows = origin(rp), t_cols = origin(cp);
    const uint64_t m = t_rows + rp.max() + 1 + rng() % 50, n = t_cols + cp.max() + 1 + rng() % 50;
    std::vector<uint64_t> a_rows, b_rows;
    for (uint32_t o : rows) a_rows.push_back(t_rows + o);
    for (uint32_t o : cols) b_rows.push_back(t_cols + o);
    const Share s = make_share(m, n, k, rank, a_rows, b_rows, 100 + round);
    auto parsed = vp::parse_plain_proof(s.header, s.proof);
    ASSERT_TRUE(parsed.ok()) << round << ": " << parsed.error().message();
    const auto compiled = parsed->public_params.compile().value();
    const auto key = parsed->public_params.job_key();
    const auto roots =
        b3::evaluate_blake(compiled.program, b3::key_words_from_bytes(key), parsed->private_params).value();
    EXPECT_EQ(roots.first, lx_test::keyed_hash(padded(s.a), key.data())) << round;
    EXPECT_EQ(roots.second, lx_test::keyed_hash(padded(s.bt), key.data())) << round;
    if (round == 0) {
      EXPECT_EQ(lx_test::to_hex(roots.first.data(), 32), lx_test::b3sum_hex(padded(s.a), key.data()));
    }
  }
}

TEST(V1ParsePlainProof, GivesTheCurrentParsersPrivateParameters) {
  for (int layout = 0; layout <= 5; ++layout) {
    const auto f = lx_test::make_proof(layout, 512, 512, 0, 0, 4096, 128, 3 + layout);
    auto current = zk_pow::ffi::plain_proof::parse_proof(f.proof, f.parsed_header(), false);
    ASSERT_TRUE(current.ok()) << layout << ": " << current.error().message();
    auto legacy = vp::parse_plain_proof(f.parsed_header(), f.proof);
    ASSERT_TRUE(legacy.ok()) << layout << ": " << legacy.error().message();
    const auto& c = current->private_params;
    const auto& l = legacy->private_params;
    EXPECT_EQ(l.s_a, c.s_a) << layout;
    EXPECT_EQ(l.s_b, c.s_b) << layout;
    EXPECT_EQ(l.external_msgs, c.external_msgs) << layout;
    EXPECT_EQ(l.external_cvs, c.external_cvs) << layout;
    const auto v1_bytes = legacy->public_params.to_bytes();
    EXPECT_EQ(std::vector<uint8_t>(v1_bytes.begin(), v1_bytes.end()), current->public_params.to_wire_bytes().value())
        << layout;
  }
}

TEST(V1ParsePlainProof, WarnsForEachSlotWithoutItsSiblingRange) {
  // Row 2 of 3 rows of 1024 bytes: the range [0, 2048) is one sibling of the proof.
  const Share exact = make_share(3, 64, 1024, 64, {2}, run(0, 32));
  {
    lx_test::LogCapture log;
    ASSERT_TRUE(vp::parse_plain_proof(exact.header, exact.proof).ok());
    EXPECT_TRUE(log.records().empty());
  }
  // k 3072, rank 2048: each opened row opens three chunks, but its strip ends after two,
  // so the program asks for the third chunk's value (for A's row 0 together with chunk
  // 3, [2048, 4096)), which the proof holds as a leaf, not as a sibling: one warning per
  // such slot, 1 for A and 32 for B^T's rows. A's other two slots are siblings.
  const Share split = make_share(4, 64, 3072, 2048, {0}, run(0, 32));
  lx_test::LogCapture log;
  auto parsed = vp::parse_plain_proof(split.header, split.proof);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  const auto records = log.records();
  ASSERT_EQ(records.size(), 33u);
  for (const auto& r : records) {
    EXPECT_EQ(r.level, platform::LogLevel::kWarn);
    EXPECT_EQ(r.target, "zk_pow::v1::api::plain_proof");
    EXPECT_EQ(r.text, "CV not in proof, computing recursively");
  }
}

TEST(V1ParsePlainProof, RefusesChangesAndHostileFieldsWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(Share&)> edit;
    std::string error;
  };
  const std::string no_bytes = "Failed to extract strip";
  const Case cases[] = {
      {"A rows [12..19]", [](Share& s) { s.proof.a.row_indices = run(12, 8); },
       "pattern parsing error: offset 12 is not valid for pattern"},
      {"A rows [5, 5]", [](Share& s) { s.proof.a.row_indices = {5, 5}; },
       "pattern parsing error: Indices not strictly increasing"},
      {"A rows [0, 2, 3]", [](Share& s) { s.proof.a.row_indices = {0, 2, 3}; }, "pattern parsing error"},
      {"no B^T rows", [](Share& s) { s.proof.bt.row_indices.clear(); }, "pattern parsing error: Empty indices"},
      // The compile error comes before any strip is read, even with no leaves at all.
      {"rank 0",
       [](Share& s) {
         s.proof.rank = 0;
         s.proof.a.proof.leaf_data.clear();
       },
       "cannot compile public parameters with rank 0"},
      {"rank 65536", [](Share& s) { s.proof.rank = 65536; }, "cannot compile public parameters with rank 0"},
      {"flipped A leaf byte", [](Share& s) { s.proof.a.proof.leaf_data[0][5] ^= 1; }, "ensure_eq failed: Hash A"},
      {"flipped B^T sibling", [](Share& s) { s.proof.bt.proof.siblings[0][0] ^= 1; }, "ensure_eq failed: Hash B"},
      // One proof, one byte form: the leaf count is the matrix's chunk count.
      {"A leaf count", [](Share& s) { s.proof.a.proof.total_leaves += 1; },
       "A Merkle proof: total_leaves 3 does not match 2 chunks of 16 rows of 128 bytes"},
      {"B^T leaf count", [](Share& s) { s.proof.bt.proof.total_leaves = 1u << 20; },
       "B^T Merkle proof: total_leaves 1048576 does not match 2 chunks of 16 rows of 128 bytes"},
      {"m alone", [](Share& s) { s.proof.m = 24; },
       "A Merkle proof: total_leaves 2 does not match 3 chunks of 24 rows of 128 bytes"},
      {"m·k past 64 bits", [](Share& s) { s.proof.k = uint64_t{1} << 62; },
       "plain proof tree of 16 rows of 4611686018427387904 bytes does not fit in 64 bits"},
      // A k near 2^32 would compile a program of about 2^28 instructions from these few
      // leaves: refused before the program is built.
      {"huge k",
       [](Share& s) {
         s.proof.k = 0xFFFFFFC0;
         s.proof.a.proof.total_leaves = (16 * s.proof.k + 1023) / 1024;
         s.proof.bt.proof.total_leaves = s.proof.a.proof.total_leaves;
       },
       no_bytes},
      // A rank above k leaves nothing opened: every block comes from outside; the job
      // key names the new rank, so the roots differ.
      {"rank above k", [](Share& s) { s.proof.rank = 256; }, "ensure_eq failed: Hash A mismatch"},
      {"k 0",
       [](Share& s) {
         s.proof.k = 0;
         s.proof.a.proof.total_leaves = s.proof.bt.proof.total_leaves = 0;
       },
       "internal error: entered unreachable code"},
      {"m 0 and no A leaves",
       [](Share& s) {
         s.proof.m = 0;
         s.proof.a.proof.total_leaves = 0;
       },
       "internal error: entered unreachable code"},
      // The parser does not check the Merkle proofs' leaf lists itself: every extraction
      // refuses a repeated leaf, which could otherwise stand in for a chunk no leaf holds.
      {"repeated A leaf",
       [](Share& s) {
         auto& tree = s.proof.a.proof;
         tree.leaf_indices.push_back(tree.leaf_indices[0]);
         tree.leaf_data.push_back(tree.leaf_data[0]);
       },
       "Failed to extract strip"},
      // Its low 32 bits make the pattern; the full index times k wraps to row 5's bytes.
      {"row index past 64 bits", [](Share& s) { s.proof.a.row_indices[5] += uint64_t{3} << 60; },
       "Failed to extract strip"},
      {"k 100", [](Share& s) {
         s.proof.k = 100;
         s.proof.a.proof.total_leaves = s.proof.bt.proof.total_leaves = 2;
       },
       "Failed to extract strip"},
  };
  for (const Case& c : cases) {
    Share s = make_share(16, 16, 128, 64, run(0, 8), run(8, 8));
    ASSERT_EQ(parse_error(s), "ok");
    c.edit(s);
    const std::string got = parse_error(s);
    EXPECT_EQ(got.substr(0, c.error.size()), c.error) << c.what << ": " << got;
  }
  // The pattern error keeps its cause under the parser's context.
  Share not_periodic = make_share(16, 16, 128, 64, run(0, 8), run(8, 8));
  not_periodic.proof.a.row_indices = {0, 2, 3};
  const auto r = vp::parse_plain_proof(not_periodic.header, not_periodic.proof);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().chain(), "pattern parsing error: Pattern is not periodic");
  // Rows of 96 bytes start off the 64-byte grid: row 1's first block reads past its strip.
  const Share off_grid = make_share(16, 16, 96, 64, run(0, 8), run(0, 8));
  EXPECT_EQ(parse_error(off_grid), "strip read at offset 64 past strip length 64");
}

TEST(V1BlakeProgram, InstructionShapesOfSmallMatrices) {
  auto params = [](uint32_t m, uint32_t k, uint32_t t_rows) {
    v1::PublicProofParams p;
    p.m = m;
    p.n = 1;
    p.t_rows = t_rows;
    p.mining_config.k = k;
    p.mining_config.rank = 64;
    return p;
  };
  namespace cb = zk_pow::circuit::chip::blake3;
  // One 1024-byte matrix: 16 blocks, flags 17 first and 26 last, no parent.
  const auto one = b3::build_blake_program(params(1, 1024, 0)).value();
  ASSERT_EQ(one.instructions.size(), 32u);  // A's 16, then B^T's 16
  EXPECT_EQ(one.instructions[0].flags, 17u);
  EXPECT_EQ(one.instructions[15].flags, 26u);
  EXPECT_TRUE(one.instructions[15].is_hash_a);
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::holds_alternative<cb::ParentSource>(one.instructions[i].source));

  // m = 3, k = 1024, row 2: a root parent over an outside value for [0, 2048) and chunk 2.
  const auto row2 = b3::build_blake_program(params(3, 1024, 2)).value();
  const auto& root = row2.instructions[16];
  EXPECT_EQ(root.flags, 28u);
  EXPECT_TRUE(root.is_hash_a);
  const auto& parent = std::get<cb::ParentSource>(root.source);
  EXPECT_EQ(parent.left, (cb::ChildRef{true, 0}));
  EXPECT_EQ(parent.right, (cb::ChildRef{false, 15}));
  EXPECT_EQ(row2.aux_cv_slots[0], (b3::ExternalCvSlot{0, 2048, cb::kMatrixA}));
  EXPECT_EQ(row2.instructions[0].counter(), 2u);

  // m = 3, k = 1088: chunk 3 holds the last 192 bytes of row 2, then 832 zero bytes.
  const auto tail = b3::build_blake_program(params(3, 1088, 2)).value();
  int opened = 0, outside = 0;
  for (const auto& ins : tail.instructions) {
    if (ins.counter() != 3 || ins.is_hash_b) continue;
    if (std::holds_alternative<cb::BlakeMsg>(ins.source)) ++opened;
    if (std::holds_alternative<cb::ExternalMsgSource>(ins.source)) ++outside;
  }
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(outside, 13);
  const auto first_in_chunk3 = std::find_if(tail.external_msg_slots.begin(), tail.external_msg_slots.end(),
                                            [](const auto& slot) { return slot.offset >= 3072; });
  ASSERT_NE(first_in_chunk3, tail.external_msg_slots.end());
  EXPECT_EQ(first_in_chunk3->offset, 3264u);

  // One strip too few.
  auto eight = params(16, 1024, 0);
  eight.mining_config.rows_pattern = lx_test::contiguous_8();
  const auto prog = b3::build_blake_program(eight).value();
  zk_pow::api::proof::PrivateProofParams priv;
  priv.s_a.assign(7, std::vector<uint8_t>(1024));
  priv.s_b.assign(1, std::vector<uint8_t>(1024));
  auto r = b3::evaluate_blake(prog, {}, priv);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "ensure_eq failed: left = 7, right = 8");

  auto rank0 = params(1, 1024, 0);
  rank0.mining_config.rank = 0;
  EXPECT_EQ(b3::build_blake_program(rank0).error().message(), "cannot compile public parameters with rank 0");
}
