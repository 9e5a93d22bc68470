// The commitment program against the keyed BLAKE3 hash of whole padded matrices.
#include "proof/zk_pow/circuit/chip/blake3/program.h"

#include <gtest/gtest.h>

#include <functional>

#include <random>

#include "tests/proof/b3sum_tool.h"
#include "tests/proof/support/blake3_tree_reference.h"

namespace b3 = zk_pow::circuit::chip::blake3;
using zk_pow::api::proof::PrivateProofParams;

namespace {

// Rows lie back to back, so row r starts at byte r * row_len; only the end of the last row is
// followed by padding.
struct Matrix {
  uint64_t rows, row_len;
  std::vector<uint8_t> padded;  // zero-padded to whole chunks
};

// The length is rounded up to a multiple of 1024: 7 rows of 192 bytes are 1344 bytes, which gives
// 2048 with 704 zeros at the end. A given seed yields the same bytes on each run, because the
// standard fixes the output of mt19937.
Matrix random_matrix(uint64_t rows, uint64_t row_len, uint32_t seed) {
  std::mt19937 rng(seed);
  Matrix mat{rows, row_len, {}};
  const uint64_t len = rows * row_len;
  mat.padded.assign((len + 1023) / 1024 * 1024, 0);
  for (uint64_t i = 0; i < len; ++i) mat.padded[i] = static_cast<uint8_t>(rng());
  return mat;
}

const uint8_t kKey[32] = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Fills the private inputs the way a verifier would take them from full knowledge.
PrivateProofParams private_inputs(const b3::BlakeProgram& prog, const Matrix& a,
                                  const std::vector<uint64_t>& a_rows, const Matrix& bt,
                                  const std::vector<uint64_t>& b_rows, uint64_t strip) {
  // A strip is the first `strip` bytes of an opened row, and the strips follow the order of the
  // row lists the program was compiled with.
  PrivateProofParams p;
  for (uint64_t r : a_rows)
    p.s_a.emplace_back(a.padded.begin() + r * a.row_len, a.padded.begin() + r * a.row_len + strip);
  for (uint64_t r : b_rows)
    p.s_b.emplace_back(bt.padded.begin() + r * bt.row_len, bt.padded.begin() + r * bt.row_len + strip);
  const auto key = lx_test::key_words(kKey);
  // Messages and chaining values are appended in slot order, since instructions refer to them by
  // slot index. Each offset counts bytes in the padded matrix, so a block may lie partly or wholly
  // in the zeros.
  for (const auto& slot : prog.external_msg_slots) {
    const Matrix& src = slot.matrix_id == b3::kMatrixA ? a : bt;
    zk_pow::api::proof::Block64 blk{};
    std::copy_n(src.padded.begin() + slot.offset, 64, blk.begin());
    p.external_msgs.push_back(blk);
  }
  // A slot names the byte range of a subtree the program does not compute. Its chaining value
  // comes from the reference tree over the full matrix, so the program's own result is not used to
  // feed it.
  for (const auto& slot : prog.aux_cv_slots) {
    const Matrix& src = slot.matrix_id == b3::kMatrixA ? a : bt;
    p.external_cvs.push_back(lx_test::cv_bytes(lx_test::subtree_cv(src.padded, slot.start, slot.end, key, false)));
  }
  return p;
}

// Both row lists must be strictly ascending, or compile refuses them. The strip may be shorter
// than k; the rest of the row then has to reach the program by other inputs.
struct ProgramCase {
  const char* name;
  uint64_t m, n, k, strip;
  std::vector<uint64_t> a_rows, b_rows;
};

class ProgramRoots : public ::testing::TestWithParam<ProgramCase> {};

}  // namespace

TEST_P(ProgramRoots, ReproducesKeyedHashOfPaddedMatrices) {
  const ProgramCase& c = GetParam();
  // Different seeds keep the two matrices apart, so a program that mixed them up would not
  // reproduce both roots.
  const Matrix a = random_matrix(c.m, c.k, 1), bt = random_matrix(c.n, c.k, 2);
  b3::ProgramShape shape;
  shape.m = c.m;
  shape.n = c.n;
  shape.k = c.k;
  shape.dot_product_length = c.strip;
  shape.a_rows = c.a_rows;
  shape.b_cols = c.b_rows;
  // h and w are the lengths of the two lists, so a new case needs no separate counts.
  shape.h = c.a_rows.size();
  shape.w = c.b_rows.size();
  auto prog = b3::BlakeProgram::compile(shape);
  ASSERT_TRUE(prog.ok()) << prog.error().message();
  auto priv = private_inputs(*prog, a, c.a_rows, bt, c.b_rows, c.strip);
  auto out = prog->evaluate_blake(b3::key_words_from_bytes(std::to_array(kKey)), priv, std::nullopt);
  ASSERT_TRUE(out.ok()) << out.error().message();
  // The program sees only strips, single blocks and subtree values, yet must reach the same root
  // as hashing the whole padded matrix.
  EXPECT_EQ(out->first, lx_test::keyed_hash(a.padded, kKey));
  EXPECT_EQ(out->second, lx_test::keyed_hash(bt.padded, kKey));
  // And by the independent b3sum command.
  EXPECT_EQ(lx_test::to_hex(out->first), lx_test::b3sum_hex(a.padded, std::to_array(kKey)));

  // Any change to one private input moves the root it feeds.
  if (!priv.external_cvs.empty()) {
    // The evaluation still succeeds with a wrong chaining value, as it has no root to compare
    // with; the change shows only in the output. The first slot may belong to either matrix, hence
    // the test for one root or the other.
    auto swapped = priv;
    swapped.external_cvs.front()[0] ^= 1;
    auto bad = prog->evaluate_blake(b3::key_words_from_bytes(std::to_array(kKey)), swapped, std::nullopt);
    ASSERT_TRUE(bad.ok());
    EXPECT_TRUE(bad->first != out->first || bad->second != out->second);
  }
}

// The cases vary where opened rows fall in the tree. With rows of 4096 bytes each row spans 4
// chunks, while with 256 bytes four rows share one. In the last case the second matrix has 17
// chunks, and the opened row 16 is the lone chunk to the right of a full subtree of 16.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ProgramRoots,
    ::testing::Values(
        ProgramCase{"OneChunkOfTwo", 2, 1, 1024, 1024, {0}, {0}},
        ProgramCase{"Rows4096", 40, 70, 4096, 4096, {3, 4, 17}, {0, 1, 32, 33, 64, 65}},
        ProgramCase{"StripShorterThanRow", 10, 12, 256, 128, {2, 5}, {1, 2, 3}},
        ProgramCase{"PartialLastChunk", 7, 9, 192, 192, {0, 6}, {8}},
        ProgramCase{"ManyChunksSparseRows", 300, 17, 1024, 1024, {0, 150, 299}, {16}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlakeProgram, InstructionShapesOfSmallTrees) {
  // One opened row filling chunk 0 of a two-chunk matrix: 16 blocks, one slot, one root parent.
  b3::BlakeProgram prog;
  auto root = b3::recursive_compilation(0, 2048, 2, 1024, {0}, 1024, b3::kMatrixA, false, prog);
  ASSERT_TRUE(root.ok());
  // 1024 / 64 = 16 block compressions, then the parent that joins them with the unopened chunk.
  ASSERT_EQ(prog.instructions.size(), 17u);
  ASSERT_EQ(prog.aux_cv_slots.size(), 1u);
  EXPECT_EQ(prog.aux_cv_slots[0], (b3::AuxiliaryCvLocation{1024, 2048, b3::kMatrixA}));
  const auto& parent = prog.instructions.back();
  EXPECT_EQ(parent.flags, b3::kParent | b3::kKeyedHash | b3::kRoot);
  // The right child is the unopened chunk, so the reference points at auxiliary slot 0 and not at
  // an instruction.
  EXPECT_EQ(std::get<b3::ParentSource>(parent.source).right, (b3::ChildRef{true, 0}));
  EXPECT_EQ(prog.instructions[0].flags, b3::kKeyedHash | b3::kChunkStart);
  EXPECT_EQ(prog.instructions[15].flags, b3::kKeyedHash | b3::kChunkEnd);

  // A single-chunk matrix: its last block carries CHUNK_END and ROOT; no parent.
  b3::BlakeProgram single;
  ASSERT_TRUE(b3::recursive_compilation(0, 1024, 1, 1024, {0}, 1024, b3::kMatrixA, false, single).ok());
  ASSERT_EQ(single.instructions.size(), 16u);
  EXPECT_EQ(single.instructions[15].flags, b3::kKeyedHash | b3::kChunkEnd | b3::kRoot);
  EXPECT_TRUE(std::holds_alternative<b3::BlakeMsg>(single.instructions[15].source));

  // Bytes beyond the strip in a computed chunk become external messages.
  b3::BlakeProgram part;
  // Row 1 starts at byte 256 and its strip ends at 384, which covers blocks 4 and 5. The other 16
  // - 2 = 14 blocks are external, and block 4 reads the first opened strip from its start.
  ASSERT_TRUE(b3::recursive_compilation(0, 1024, 4, 256, {1}, 128, b3::kMatrixA, false, part).ok());
  int external = 0;
  for (const auto& ins : part.instructions) external += std::holds_alternative<b3::ExternalMsgSource>(ins.source);
  EXPECT_EQ(external, 14);
  EXPECT_EQ(std::get<b3::BlakeMsg>(part.instructions[4].source), b3::BlakeMsg::contiguous(0, 0, 0));
}

TEST(BlakeProgram, RoutingHotspotRows) {
  // The results follow (100 + i) / 16 rounded down: 100 and 101 give 6, 120 gives 7, and the
  // repeated 6 appears once.
  EXPECT_EQ(b3::routing_blake_hotspot_rows(100, {0, 1, 20}), (std::vector<uint32_t>{6, 7}));
  // The sum 4294967295 + 1 is 2^32, and divided by 16 it gives 268435456. In 32 bits the sum would
  // wrap to 0 and so would the row.
  EXPECT_EQ(b3::routing_blake_hotspot_rows(4294967295u, {1}), (std::vector<uint32_t>{268435456u}));
}

// The compiler finds opened rows by searching an ascending list: any other order would
// compile a program that takes opened bytes from outside the strips, so it is refused.
TEST(BlakeProgram, OpenedRowsOutOfOrderAreRefused) {
  const b3::ProgramShape ascending{.m = 4, .n = 4, .k = 1024, .dot_product_length = 1024, .experts = 1,
                                   .a_rows = {1, 3}, .b_cols = {0, 2}, .h = 2, .w = 2, .padded_routing_entries = {},
                                   .routing_rows = {}};
  // The unchanged shape must compile first, so that the refusals below can only come from the row
  // order.
  ASSERT_TRUE(b3::BlakeProgram::compile(ascending).ok());
  struct Case {
    std::function<void(b3::ProgramShape&)> change;
    std::string message;
  };
  // One case per list: a descending pair and a repeated row, as equal neighbours are refused too.
  const Case cases[] = {
      {[](auto& s) { s.a_rows = {3, 1}; }, "opened rows must be strictly ascending: row 1 after row 3"},
      {[](auto& s) { s.b_cols = {2, 2}; }, "opened rows must be strictly ascending: row 2 after row 2"},
  };
  for (const Case& c : cases) {
    b3::ProgramShape shape = ascending;
    c.change(shape);
    const auto prog = b3::BlakeProgram::compile(shape);
    ASSERT_FALSE(prog.ok()) << c.message;
    EXPECT_EQ(prog.error().message(), c.message);
  }
}

TEST(BlakeProgram, StripCountAndShortStripsAreErrors) {
  // Opening row 0 of two leaves the other chunk of the first matrix to an auxiliary slot, so the
  // list of chaining values cleared further down is not empty.
  b3::ProgramShape shape{.m = 2, .n = 1, .k = 1024, .dot_product_length = 1024, .experts = 1,
                         .a_rows = {0}, .b_cols = {0}, .h = 1, .w = 1, .padded_routing_entries = {},
                         .routing_rows = {}};
  auto prog = b3::BlakeProgram::compile(shape);
  ASSERT_TRUE(prog.ok());
  PrivateProofParams p;
  // Two strips for one opened row; the message reports the count given on the left and the count
  // expected on the right.
  p.s_a.assign(2, zk_pow::api::proof::ByteRow(1024));
  p.s_b.assign(1, zk_pow::api::proof::ByteRow(1024));
  p.external_cvs.resize(prog->aux_cv_slots.size());
  const auto key = b3::key_words_from_bytes(std::to_array(kKey));
  auto r = prog->evaluate_blake(key, p, std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "ensure_eq failed: left = 2, right = 1");
  p.s_a.resize(1);
  // The last block of the chunk covers bytes 960 to 1023, so a strip of 1000 bytes ends inside it.
  p.s_a[0].resize(1000);  // shorter than the program reads
  EXPECT_FALSE(prog->evaluate_blake(key, p, std::nullopt).ok());
  // Each fault is undone before the next is set, so that every refusal has a single cause.
  p.s_a[0].resize(1024);
  p.external_cvs.clear();  // slot index past the end
  EXPECT_FALSE(prog->evaluate_blake(key, p, std::nullopt).ok());
  p.external_cvs.resize(prog->aux_cv_slots.size());
  // A routing commitment is expected but the program has none.
  EXPECT_FALSE(prog->evaluate_blake(key, p, zk_pow::api::proof::Digest32{}).ok());
}
