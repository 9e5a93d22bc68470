#include "proof/ffi/witness.h"

#include <gtest/gtest.h>

#include "proof/ffi/lib.h"
#include "proof/platform/base64.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "tests/proof/ffi/proof_fixture.h"

namespace {

using namespace lx_test;
namespace mc = lx_proof_ffi::mining_config;

struct Shape {
  int32_t rows;
  int32_t k;
};

// Finds the first tile origin of the offsets whose rows fit and touch at least
// two blocks (the tile straddles a block boundary).
int32_t straddling_origin(int layout, bool is_bt, int32_t dim, int32_t k) {
  for (int32_t t = 0; t < dim; ++t) {
    const auto l = mc::tile_layout(layout).value();
    const uint32_t tr = is_bt ? 0 : uint32_t(t), tc = is_bt ? uint32_t(t) : 0;
    if (!mc::validate_tile_anchor(l.row_offsets, l.col_offsets, tr, tc).ok()) continue;
    uint32_t ids[16];
    const int32_t c = lx_proof_witness_blocks(layout, is_bt ? 1 : 0, t, dim, k, ids, 16);
    if (c >= 2) return t;
  }
  return -1;
}

// The strongest property: for every tile layout, at tiles that straddle a block
// boundary, the proof from device witnesses, the proof from host matrices and the
// multi-leaf proof of the whole padded matrices are the same bytes.
TEST(ShareWitness, WitnessProofEqualsFullTreeProofForEveryLayout) {
  // Row lengths: whole chunks (4096) and ones that leave rows and the matrix
  // end inside chunks (1000, 3000), so the last chunk and last block are padded.
  const Shape shapes[] = {{300, 4096}, {700, 1000}, {333, 3000}};
  const auto header = header76();
  for (const Shape& s : shapes) {
    const auto a = test_bytes(size_t(s.rows) * s.k, 100 + s.k);
    const auto bt = test_bytes(size_t(s.rows) * s.k, 200 + s.k);
    for (int layout = 0; layout < 6; ++layout) {
      SCOPED_TRACE("k=" + std::to_string(s.k) + " layout=" + std::to_string(layout));
      // With 4096-byte rows a block holds 64 rows, and only the scattered layout
      // can straddle a boundary; the others take the first tile after one.
      const bool aligned = s.k == 4096;
      int32_t t_rows = straddling_origin(layout, false, s.rows, s.k);
      int32_t t_cols = straddling_origin(layout, true, s.rows, s.k);
      if (aligned && layout != 0) {
        if (t_rows < 0) t_rows = 64;
        if (t_cols < 0) t_cols = 64;
      }
      ASSERT_GE(t_rows, 0);
      ASSERT_GE(t_cols, 0);
      const auto config = config_for(layout, uint32_t(s.k));
      const Key key = job_key_of(header, config);
      const auto l = mc::tile_layout(layout).value();

      uint32_t a_ids[8], b_ids[8];
      const int32_t na = lx_proof_witness_blocks(layout, 0, t_rows, s.rows, s.k, a_ids, 8);
      const int32_t nb = lx_proof_witness_blocks(layout, 1, t_cols, s.rows, s.k, b_ids, 8);
      ASSERT_GE(na, aligned && layout != 0 ? 1 : 2);
      ASSERT_GE(nb, aligned && layout != 0 ? 1 : 2);
      const DeviceWitness aw = device_witness(a, key, {a_ids, a_ids + na});
      const DeviceWitness bw = device_witness(bt, key, {b_ids, b_ids + nb});
      // The commitment is the keyed BLAKE3 of the padded matrix, by b3sum.
      EXPECT_EQ(to_hex(aw.root), b3sum_hex(pearl_blake3::merkle::pad_to_chunk_boundary(a), key));

      lx_proof_ffi::PlainProof want{uint64_t(s.rows), uint64_t(s.rows), uint64_t(s.k), 128,
                                    full_tree_proof(a, s.rows, s.k, key, rows_at(t_rows, l.row_offsets)),
                                    full_tree_proof(bt, s.rows, s.k, key, rows_at(t_cols, l.col_offsets)), std::nullopt};
      const std::string want_text = lx_proof_ffi::encode_plain_proof(want).value();

      std::vector<char> out(kProofCap);
      char err[256] = {};
      const lx_matrix_witness av = aw.view(), bv = bw.view();
      ASSERT_EQ(lx_proof_build_witness(header.data(), header.size(), config.data(), config.size(), &av, &bv,
                                       s.rows, s.rows, s.k, 128, t_rows, t_cols, layout, out.data(), out.size(),
                                       err, sizeof(err)),
                0)
          << err;
      EXPECT_EQ(std::string(out.data()), want_text);

      ASSERT_EQ(lx_proof_build(header.data(), header.size(), config.data(), config.size(),
                               reinterpret_cast<const int8_t*>(a.data()), reinterpret_cast<const int8_t*>(bt.data()),
                               s.rows, s.rows, s.k, 128, t_rows, t_cols, layout, out.data(), out.size(), err,
                               sizeof(err)),
                0)
          << err;
      EXPECT_EQ(std::string(out.data()), want_text);
    }
  }
}

TEST(ShareWitness, NeededBlocksAndScatteredRows) {
  using lx_proof_ffi::witness::needed_blocks;
  EXPECT_EQ(needed_blocks(1024, 4096, rows_at(0, {0, 1, 2, 3, 4, 5, 6, 7})), (std::vector<uint64_t>{0}));
  EXPECT_EQ(needed_blocks(1024, 4096, rows_at(60, {0, 1, 2, 3, 4, 5, 6, 7})), (std::vector<uint64_t>{0, 1}));
  const auto l0 = mc::tile_layout(0).value();
  EXPECT_EQ(rows_at(16, l0.row_offsets), (std::vector<uint64_t>{16, 24, 48, 56, 80, 88, 112, 120}));
  EXPECT_EQ(needed_blocks(1024, 4096, rows_at(16, l0.row_offsets)), (std::vector<uint64_t>{0, 1}));
}

// The six layouts' opened rows and columns at an anchor, as the entry point names their blocks.
TEST(ShareWitness, LayoutRowSetsAtTheirAnchors) {
  struct Case {
    int layout;
    int32_t t_rows, t_cols;
    std::vector<uint64_t> a_rows, bt_rows;
  };
  auto range = [](uint64_t from, uint64_t n) {
    std::vector<uint64_t> v;
    for (uint64_t i = 0; i < n; ++i) v.push_back(from + i);
    return v;
  };
  const Case cases[] = {
      {0, 144, 256 + 30, {144, 152, 176, 184, 208, 216, 240, 248},
       {286, 287, 318, 319, 350, 351, 382, 383, 414, 415, 446, 447, 478, 479, 510, 511}},
      {1, 8, 16, range(8, 8), range(16, 16)},
      {2, 44, 92, {44, 45, 46, 47, 60, 61, 62, 63}, {92, 93, 94, 95, 124, 125, 126, 127}},
      {3, 16, 24, range(16, 8), range(24, 8)},
      {4, 8, 16, range(8, 4), range(16, 8)},
      {5, 32, 48, range(32, 16), range(48, 16)},
  };
  const auto header = header76();
  for (const Case& c : cases) {
    const auto config = config_for(c.layout, 4096);
    auto rows = lx_proof_ffi::proof_rows(header.data(), header.size(), config.data(), config.size(), 4096, 128,
                                         c.t_rows, c.t_cols, c.layout);
    ASSERT_TRUE(rows.ok()) << c.layout << ": " << rows.error().message();
    EXPECT_EQ(rows->a_rows, c.a_rows) << c.layout;
    EXPECT_EQ(rows->bt_rows, c.bt_rows) << c.layout;
    EXPECT_EQ(rows->job_key, job_key_of(header, config)) << c.layout;
    // The entry point's block list follows the same rows (k = 4096: 64 rows per block).
    uint32_t ids[8];
    const int32_t n = lx_proof_witness_blocks(c.layout, 0, c.t_rows, 1024, 4096, ids, 8);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::vector<uint64_t>(ids, ids + n), lx_proof_ffi::witness::needed_blocks(1024, 4096, c.a_rows));
  }
}

class WitnessFaults : public ::testing::Test {
 protected:
  static constexpr int32_t kRows = 300, kK = 4096;
  static constexpr int kLayout = 1;
  void SetUp() override {
    a_ = test_bytes(size_t(kRows) * kK, 5);
    config_ = config_for(kLayout, kK);
    key_ = job_key_of(header_, config_);
  }
  // Builds with the A witness and an empty B^T witness; returns the error text ("" on success).
  std::string build(const lx_matrix_witness& aw, int32_t t_rows = 56, int32_t rows = kRows) {
    const lx_matrix_witness empty{};
    std::vector<char> out(kProofCap);
    char err[256] = {};
    const int32_t rc = lx_proof_build_witness(header_.data(), header_.size(), config_.data(), config_.size(), &aw,
                                              &empty, rows, kRows, kK, 128, t_rows, 0, kLayout, out.data(),
                                              out.size(), err, sizeof(err));
    if (rc == 0) {
      text_ = out.data();
      return "";
    }
    return err;
  }
  std::vector<uint8_t> header_ = header76();
  std::vector<uint8_t> a_, config_;
  Key key_{};
  std::string text_;
};

TEST_F(WitnessFaults, RefusesInconsistentWitnesses) {
  // Rows 56..63 and 64..71 would straddle; rows 56..63 sit in block 0 only.
  DeviceWitness good = device_witness(a_, key_, {0});
  EXPECT_EQ(build(good.view()), "");

  DeviceWitness extra = device_witness(a_, key_, {3, 0});  // block 3 is not needed
  EXPECT_EQ(build(extra.view()), "");

  DeviceWitness bad_sub = good;
  bad_sub.sub_roots[0] ^= 1;
  EXPECT_EQ(build(bad_sub.view()), "A: block 0 does not hash to its device sub-root");

  DeviceWitness bad_other_sub = good;
  bad_other_sub.sub_roots[32 * 4] ^= 1;  // block 4 is not hashed, but leads to the root
  EXPECT_EQ(build(bad_other_sub.view()), "A: rebuilt Merkle root does not match device commitment");

  DeviceWitness bad_root = good;
  bad_root.root[5] ^= 1;
  EXPECT_EQ(build(bad_root.view()), "A: rebuilt Merkle root does not match device commitment");

  DeviceWitness no_root = bad_root;
  lx_matrix_witness v = no_root.view();
  v.root = nullptr;
  EXPECT_EQ(build(v), "");

  DeviceWitness short_subs = good;
  short_subs.sub_roots.resize(32 * 4);
  EXPECT_EQ(build(short_subs.view()), "A: witness has 4 sub-roots, matrix needs 5");

  DeviceWitness missing = device_witness(a_, key_, {1});
  EXPECT_EQ(build(missing.view()), "A: witness is missing block 0");

  // The block's bytes changed: it no longer hashes to the device's sub-root.
  DeviceWitness tampered = good;
  tampered.blocks[100] ^= 0x40;
  EXPECT_EQ(build(tampered.view()), "A: block 0 does not hash to its device sub-root");

  lx_matrix_witness no_indices = good.view();
  no_indices.block_indices = nullptr;
  EXPECT_EQ(build(no_indices), "A: witness blocks without block indices");
  lx_matrix_witness zero_count = good.view();
  zero_count.block_count = 0;
  EXPECT_EQ(build(zero_count), "A: witness blocks without block indices");

  EXPECT_EQ(build(good.view(), 296), "A: proof row index out of range (rows=300)");
}

TEST_F(WitnessFaults, RepeatedBlockIndexKeepsTheLaterBlock) {
  DeviceWitness good = device_witness(a_, key_, {0});
  DeviceWitness twice = device_witness(a_, key_, {0, 0});
  std::fill(twice.blocks.begin(), twice.blocks.begin() + kBlock, 0x55);  // the earlier copy is junk
  EXPECT_EQ(build(twice.view()), "");
  twice = device_witness(a_, key_, {0, 0});
  std::fill(twice.blocks.begin() + kBlock, twice.blocks.end(), 0x55);  // the later copy is junk
  EXPECT_EQ(build(twice.view()), "A: block 0 does not hash to its device sub-root");
}

// A matrix of one block never reads the sub-roots, even a wrong number of them;
// the matrix is at most 256 KiB and not a multiple of 1024 bytes (the padded last block).
TEST_F(WitnessFaults, OneBlockMatrixIgnoresSubRoots) {
  const int32_t rows = 63;  // 63 * 4096 = 258048 bytes: one block, not full
  std::vector<uint8_t> small(a_.begin(), a_.begin() + size_t(rows) * kK);
  DeviceWitness w = device_witness(small, key_, {0});
  w.sub_roots.assign(32 * 3, 0xAB);
  EXPECT_EQ(build(w.view(), 48, rows), "");
  auto proof = zk_pow::ffi::plain_proof::PlainProof::deserialize_compat(platform::base64::decode_strict(text_).value());
  ASSERT_TRUE(proof.ok());
  EXPECT_EQ(proof->a.proof.root, w.root);
  EXPECT_EQ(proof->a.proof.total_leaves, 252u);
}

}  // namespace
