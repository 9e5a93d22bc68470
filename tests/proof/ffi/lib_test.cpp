#include "proof/ffi/lib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "proof/platform/base64.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "tests/proof/ffi/proof_fixture.h"

namespace {

using namespace lx_test;

struct Call {
  std::vector<uint8_t> header = header76();
  std::vector<uint8_t> config = config_for(1, 4096);
  std::vector<uint8_t> a = test_bytes(size_t(256) * 4096, 1);
  const int8_t* a_ptr() const { return reinterpret_cast<const int8_t*>(a.data()); }
  int32_t m = 256, n = 256, k = 4096, rank = 128, t_rows = 0, t_cols = 0, layout = 1;
  std::vector<char> out = std::vector<char>(kProofCap, 'x');
  char err[256];

  Call() { std::memset(err, '#', sizeof(err)); }
  int32_t build(const int8_t* bt = nullptr) {
    return lx_proof_build(header.data(), header.size(), config.data(), config.size(), a_ptr(), bt, m, n, k, rank,
                          t_rows, t_cols, layout, out.data(), out.size(), err, sizeof(err));
  }
  int32_t build_witness(const lx_matrix_witness* aw, const lx_matrix_witness* bw) {
    return lx_proof_build_witness(header.data(), header.size(), config.data(), config.size(), aw, bw, m, n, k,
                                  rank, t_rows, t_cols, layout, out.data(), out.size(), err, sizeof(err));
  }
};

struct ArgCase {
  const char* name;
  void (*mutate)(Call&);
  const char* error;
};

// Each argument fault, one at a time, on both build entry points where it applies.
TEST(ProofEntryPoints, ArgumentErrorsInOrder) {
  const ArgCase cases[] = {
      {"m", [](Call& c) { c.m = 0; }, "invalid dimensions"},
      {"rank", [](Call& c) { c.rank = -1; }, "invalid dimensions"},
      {"layout_low", [](Call& c) { c.layout = -1; }, "invalid tile_layout -1 (expected 0, 1, 2, 3, 4, or 5)"},
      {"layout_high", [](Call& c) { c.layout = 6; }, "invalid tile_layout 6 (expected 0, 1, 2, 3, 4, or 5)"},
      {"config_len", [](Call& c) { c.config.pop_back(); }, "mining_config must be 52 bytes, got 51"},
      {"config_other_layout", [](Call& c) { c.config = config_for(3, 4096); },
       "mining_config bytes do not match tile_layout row/col patterns"},
      {"config_other_k", [](Call& c) { c.k = 2048; c.a.resize(256 * 2048); },
       "mining_config bytes do not match tile_layout row/col patterns"},
      {"anchor_rows", [](Call& c) { c.t_rows = 4; }, "t_rows 4 invalid for row pattern (cutlass tile anchor)"},
      {"anchor_cols", [](Call& c) { c.t_cols = 8; }, "t_cols 8 invalid for col pattern (cutlass tile anchor)"},
      // 65664 = 0x10080: its low 16 bits are the configuration's 128.
      {"rank_wide", [](Call& c) { c.rank = 65664; }, "rank 65664 does not fit 16 bits"},
      {"rows_past_end", [](Call& c) { c.t_rows = 256; }, "A: proof row index out of range (rows=256)"},
      {"cols_past_end", [](Call& c) { c.t_cols = 256; }, "B^T: proof row index out of range (rows=256)"},
  };
  for (const ArgCase& ac : cases) {
    Call c;
    ac.mutate(c);
    EXPECT_EQ(c.build(), -1) << ac.name;
    EXPECT_STREQ(c.err, ac.error) << ac.name;
    EXPECT_EQ(c.out[0], 'x') << ac.name << ": out_b64 touched on error";

    Call w;
    ac.mutate(w);
    const lx_matrix_witness empty{};
    DeviceWitness aw = device_witness(w.a, job_key_of(w.header, config_for(1, 4096)), {0});
    const lx_matrix_witness av = aw.view();
    EXPECT_EQ(w.build_witness(&av, &empty), -1) << ac.name;
    EXPECT_STREQ(w.err, ac.error) << ac.name << " (witness)";
  }
}

TEST(ProofEntryPoints, NullPointersAndNegativeOrigins) {
  Call c;
  EXPECT_EQ(lx_proof_build(nullptr, 0, c.config.data(), 52, c.a_ptr(), nullptr, 256, 256, 4096, 128, 0, 0, 1,
                           c.out.data(), c.out.size(), c.err, sizeof(c.err)),
            -1);
  EXPECT_STREQ(c.err, "null pointer");
  EXPECT_EQ(lx_proof_build(c.header.data(), 76, c.config.data(), 52, nullptr, nullptr, 256, 256, 4096, 128, 0, 0, 1,
                           c.out.data(), c.out.size(), c.err, sizeof(c.err)),
            -1);
  EXPECT_STREQ(c.err, "null pointer");
  EXPECT_EQ(lx_proof_build(c.header.data(), 76, c.config.data(), 52, c.a_ptr(), nullptr, 256, 256, 4096, 128, 0, 0, 1,
                           nullptr, 0, c.err, sizeof(c.err)),
            -1);
  EXPECT_STREQ(c.err, "null pointer");
  const lx_matrix_witness empty{};
  EXPECT_EQ(c.build_witness(nullptr, &empty), -1);
  EXPECT_STREQ(c.err, "null pointer");
  EXPECT_EQ(c.build_witness(&empty, nullptr), -1);
  EXPECT_STREQ(c.err, "null pointer");

  // A negative origin: the witness entry refuses it at once; the host entry's
  // anchor and row checks do (-8 passes layout 1's anchor test as 2^32 - 8).
  Call neg;
  neg.t_rows = -8;
  EXPECT_EQ(neg.build_witness(&empty, &empty), -1);
  EXPECT_STREQ(neg.err, "invalid dimensions");
  EXPECT_EQ(neg.build(), -1);
  EXPECT_STREQ(neg.err, "A: proof row index out of range (rows=256)");
  neg.t_rows = -1;
  EXPECT_EQ(neg.build(), -1);
  EXPECT_STREQ(neg.err, "t_rows 4294967295 invalid for row pattern (cutlass tile anchor)");

  // B^T witness blocks without indices name their matrix.
  const uint8_t block_byte = 0;
  const lx_matrix_witness bad{nullptr, 0, &block_byte, nullptr, 1, nullptr};
  Call b;
  EXPECT_EQ(b.build_witness(&empty, &bad), -1);
  EXPECT_STREQ(b.err, "B^T: witness blocks without block indices");
}

TEST(ProofEntryPoints, ErrorBufferTruncation) {
  Call c;
  c.layout = 9;
  char err[8];
  std::memset(err, '#', sizeof(err));
  auto call = [&](char* e, size_t cap) {
    return lx_proof_build(c.header.data(), 76, c.config.data(), 52, c.a_ptr(), nullptr, 256, 256, 4096, 128, 0, 0,
                          c.layout, c.out.data(), c.out.size(), e, cap);
  };
  EXPECT_EQ(call(err, 1), -1);
  EXPECT_EQ(err[0], '\0');
  EXPECT_EQ(err[1], '#');
  std::memset(err, '#', sizeof(err));
  EXPECT_EQ(call(err, 0), -1);
  EXPECT_EQ(err[0], '#');
  EXPECT_EQ(call(nullptr, 100), -1);
  EXPECT_EQ(call(err, sizeof(err)), -1);
  EXPECT_STREQ(err, "invalid");  // 7 characters and the NUL
}

TEST(ProofEntryPoints, OutBufferBoundary) {
  Call c;
  ASSERT_EQ(c.build(), 0) << c.err;
  const size_t len = std::strlen(c.out.data());
  EXPECT_EQ(c.err[0], '#') << "err touched on success";

  Call exact;
  exact.out.assign(len + 1, 'x');
  EXPECT_EQ(exact.build(), 0) << exact.err;
  EXPECT_EQ(std::string(exact.out.data()), std::string(c.out.data()));

  Call one_short;
  one_short.out.assign(len, 'x');
  EXPECT_EQ(one_short.build(), -1);
  EXPECT_EQ(std::string(one_short.err),
            "out_b64 too small: need " + std::to_string(len + 1) + " bytes, cap " + std::to_string(len));
  EXPECT_EQ(one_short.out[0], 'x');
}

// m = n = 1024, k = 4096, rank 128, an 8 x 16 tile: 32 A leaves, 64 B^T leaves,
// 134168 characters; the null B^T and an empty B^T witness give the same text.
TEST(ProofEntryPoints, DefaultShapeProofSize) {
  Call c;
  c.m = c.n = 1024;
  c.a = test_bytes(size_t(1024) * 4096, 2);
  ASSERT_EQ(c.build(), 0) << c.err;
  const std::string text = c.out.data();
  EXPECT_EQ(text.size(), 134168u);
  auto proof = zk_pow::ffi::plain_proof::PlainProof::deserialize_compat(platform::base64::decode_strict(text).value());
  ASSERT_TRUE(proof.ok()) << proof.error().chain();
  EXPECT_EQ(proof->a.proof.leaf_indices.size(), 32u);
  EXPECT_EQ(proof->bt.proof.leaf_indices.size(), 64u);
  EXPECT_EQ(proof->m, 1024u);
  EXPECT_EQ(proof->rank, 128u);
  const Key key = job_key_of(c.header, c.config);
  EXPECT_TRUE(proof->a.proof.verify(key));
  EXPECT_TRUE(proof->bt.proof.verify(key));
  // The B^T root is the commitment of an all-zero 1024 x 4096 matrix, by b3sum.
  EXPECT_EQ(to_hex(proof->bt.proof.root), b3sum_hex(std::vector<uint8_t>(size_t(1024) * 4096, 0), key));

  DeviceWitness aw = device_witness(c.a, key, {0});
  const lx_matrix_witness av = aw.view();
  const lx_matrix_witness empty{};
  Call w = c;
  ASSERT_EQ(w.build_witness(&av, &empty), 0) << w.err;
  EXPECT_EQ(std::string(w.out.data()), text);

  // An empty B^T witness that carries a root must carry the zero matrix's root.
  Cv wrong{};
  lx_matrix_witness root_only{nullptr, 0, nullptr, nullptr, 0, wrong.data()};
  EXPECT_EQ(w.build_witness(&av, &root_only), -1);
  EXPECT_STREQ(w.err, "B^T: zero-matrix root does not match device commitment");
  const Cv zero_root = proof->bt.proof.root;
  root_only.root = zero_root.data();
  EXPECT_EQ(w.build_witness(&av, &root_only), 0) << w.err;
}

TEST(ProofEntryPoints, ZeroSubRootCacheFillsOncePerKeyRowsAndK) {
  const Key k1 = from_hex(std::string(64, 'a'));
  const Key k2 = from_hex(std::string(64, 'b'));
  const std::vector<uint64_t> rows = {0, 1};
  auto fills = [] {
    std::lock_guard<std::mutex> lock(lx_proof_ffi::ZERO_SUBROOTS.mu);
    return lx_proof_ffi::ZERO_SUBROOTS.computations;
  };
  const uint64_t start = fills();
  auto p1 = lx_proof_ffi::build_zero_matrix_proof(512, 4096, k1, rows);
  ASSERT_TRUE(p1.ok());
  EXPECT_EQ(fills(), start + 1);
  ASSERT_TRUE(lx_proof_ffi::build_zero_matrix_proof(512, 4096, k1, {100, 200}).ok());
  EXPECT_EQ(fills(), start + 1);
  auto p2 = lx_proof_ffi::build_zero_matrix_proof(512, 4096, k2, rows);
  EXPECT_EQ(fills(), start + 2);
  EXPECT_NE(p2->proof.root, p1->proof.root);
  ASSERT_TRUE(lx_proof_ffi::build_zero_matrix_proof(640, 4096, k2, rows).ok());
  EXPECT_EQ(fills(), start + 3);
  ASSERT_TRUE(lx_proof_ffi::build_zero_matrix_proof(640, 2048, k2, rows).ok());
  EXPECT_EQ(fills(), start + 4);
  // The input offset enters every zero block's hash.
  const auto subs = lx_proof_ffi::zero_subroots(512, 4096, k1);
  ASSERT_EQ(subs.size(), 8u);
  EXPECT_NE(subs[0], subs[1]);
  EXPECT_EQ(to_hex(p1->proof.root), b3sum_hex(std::vector<uint8_t>(size_t(512) * 4096, 0), k1));
}

TEST(ProofEntryPoints, ProofRowsForLayoutFour) {
  const auto header = header76();
  const auto config = config_for(4, 4096);
  auto rows = lx_proof_ffi::proof_rows(header.data(), header.size(), config.data(), config.size(), 4096, 128, 8, 16, 4);
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->a_rows, (std::vector<uint64_t>{8, 9, 10, 11}));
  EXPECT_EQ(rows->bt_rows, (std::vector<uint64_t>{16, 17, 18, 19, 20, 21, 22, 23}));
}

// Small and ragged matrices: at most 256 KiB, and sizes that are not a multiple
// of 256 KiB or of 1024 bytes, whose last block must be padded to a full block.
TEST(ProofEntryPoints, MatricesWithAShortLastBlock) {
  struct Case {
    int32_t m, k, t_rows;
  };
  const Case cases[] = {{8, 100, 0}, {64, 4096, 56}, {72, 4096, 64}, {600, 1000, 592}};
  for (const Case& cs : cases) {
    Call c;
    c.m = c.n = cs.m;
    c.k = cs.k;
    c.t_rows = cs.t_rows;
    c.config = config_for(3, uint32_t(cs.k));
    c.layout = 3;
    c.a = test_bytes(size_t(cs.m) * cs.k, 7);
    const auto bt = test_bytes(size_t(cs.m) * cs.k, 8);
    ASSERT_EQ(c.build(reinterpret_cast<const int8_t*>(bt.data())), 0) << cs.m << "x" << cs.k << ": " << c.err;
    const Key key = job_key_of(c.header, c.config);
    const auto l = lx_proof_ffi::mining_config::tile_layout(3).value();
    lx_proof_ffi::PlainProof want{uint64_t(cs.m), uint64_t(cs.m), uint64_t(cs.k), 128,
                                  full_tree_proof(c.a, cs.m, cs.k, key, rows_at(cs.t_rows, l.row_offsets)),
                                  full_tree_proof(bt, cs.m, cs.k, key, rows_at(0, l.col_offsets)), std::nullopt};
    EXPECT_EQ(std::string(c.out.data()), lx_proof_ffi::encode_plain_proof(want).value()) << cs.m << "x" << cs.k;
    EXPECT_EQ(lx_proof_ffi::padded_block(c.a, 0).size(), kBlock);
  }
}

TEST(WitnessBlocks, ArgumentsAndCapacity) {
  uint32_t out[4] = {7, 7, 7, 7};
  EXPECT_EQ(lx_proof_witness_blocks(-1, 0, 0, 1024, 4096, out, 4), -1);
  EXPECT_EQ(lx_proof_witness_blocks(6, 0, 0, 1024, 4096, out, 4), -1);
  EXPECT_EQ(lx_proof_witness_blocks(0, 0, 0, 1024, 4096, nullptr, 4), -1);
  EXPECT_EQ(lx_proof_witness_blocks(0, 0, -16, 1024, 4096, out, 4), -1);
  EXPECT_EQ(lx_proof_witness_blocks(0, 0, 0, 0, 4096, out, 4), -1);
  EXPECT_EQ(lx_proof_witness_blocks(0, 0, 0, 1024, 0, out, 4), -1);
  EXPECT_EQ(lx_proof_witness_blocks(0, 0, 1000, 1024, 4096, out, 4), -1);  // rows past dim
  EXPECT_EQ(lx_proof_witness_blocks(0, 0, 16, 1024, 4096, out, 1), -1);    // needs 2
  EXPECT_EQ(out[0], 7u);
  EXPECT_EQ(lx_proof_witness_blocks(0, 0, 16, 1024, 4096, out, 2), 2);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 1u);
  // B^T rows of the scattered layout span 226 rows: blocks 0 to 3.
  EXPECT_EQ(lx_proof_witness_blocks(0, 1, 0, 1024, 4096, out, 4), 4);
  EXPECT_EQ(out[3], 3u);
  // Block indices beyond 32 bits (rows near 2^31 of 2^31 - 1 bytes) are refused, not cut.
  EXPECT_EQ(lx_proof_witness_blocks(1, 0, 2147483632, 2147483647, 2147483647, out, 4), -1);
}

// Sizes at the boundary are 64-bit: a 4 GiB A (2^20 rows of 4096 bytes) proved
// from its witness alone, without the matrix.
TEST(ProofEntryPoints, MatrixBeyond32BitsFromItsWitness) {
  const int32_t m = 1 << 20, k = 4096;
  const int32_t t_rows = (1 << 20) - 8;
  uint32_t ids[8];
  ASSERT_EQ(lx_proof_witness_blocks(1, 0, t_rows, m, k, ids, 8), 1);
  EXPECT_EQ(ids[0], 16383u);
  Call c;
  c.m = m;
  c.n = 256;
  c.t_rows = t_rows;
  const Key key = job_key_of(c.header, c.config);
  const pearl_blake3::hasher::Blake3Hasher h = pearl_blake3::hasher::Blake3Hasher::with_key(key);
  std::vector<uint8_t> block = test_bytes(kBlock, 9);
  std::vector<Cv> subs(16384);
  for (size_t b = 0; b < subs.size(); ++b) subs[b].fill(static_cast<uint8_t>(b * 31));
  subs.back() = h.subtree_cv(block, uint64_t{16383} * kBlock);
  const uint32_t idx = 16383;
  const lx_matrix_witness aw{subs.front().data(), subs.size(), block.data(), &idx, 1, nullptr};
  const lx_matrix_witness empty{};
  ASSERT_EQ(c.build_witness(&aw, &empty), 0) << c.err;
  auto proof = zk_pow::ffi::plain_proof::PlainProof::deserialize_compat(
      platform::base64::decode_strict(c.out.data()).value());
  ASSERT_TRUE(proof.ok());
  EXPECT_EQ(proof->a.proof.total_leaves, uint64_t{1} << 22);
  EXPECT_EQ(proof->a.proof.leaf_indices.front(), (uint64_t{1} << 22) - 32);
  EXPECT_TRUE(proof->a.proof.verify(key));

  // Rows of 2^30 bytes would open millions of chunks: refused before allocating them.
  Call huge;
  huge.k = 1 << 30;
  huge.m = huge.n = 8;
  huge.config = config_for(1, 1u << 30);
  EXPECT_EQ(huge.build_witness(&empty, &empty), -1);
  EXPECT_STREQ(huge.err, "A: proof would open 8388608 chunks, more than 65536");
}

}  // namespace
