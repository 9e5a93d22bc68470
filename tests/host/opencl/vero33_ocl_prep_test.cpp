// ctest-labels: device
// Device preparation on the real OpenCL device against the host references:
// keyed roots and block sub-roots, index pairs, the random-hash block, the
// fused noisy prepacks of B and A for every tile layout, the per-attempt A with
// its witness read-back, and the program's failure modes.
#include <gtest/gtest.h>

#include <blake3.h>
extern "C" {
#include <blake3_impl.h>
}

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/lx_blake3_digest.h"
#include "host/lx_noise.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/case32_prepack.h"
#include "host/opencl/opencl_context.h"
#include "host/opencl/vero33_ocl_prep.h"
#include "tests/support/b3sum.h"

namespace {

namespace fs = std::filesystem;

constexpr int kK = 4096;
constexpr int kRank = 128;
constexpr size_t kBlockBytes = 262144;
constexpr uint8_t kGuardByte = 0xA5;
constexpr size_t kGuardBytes = 4096;

using Digest = std::array<uint8_t, 32>;

std::string kernel_dir() { return std::string(LX_BUILD_DIR) + "/kernels"; }

Digest test_key(uint8_t salt) {
  Digest key;
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i * 29 + salt);
  return key;
}

std::vector<uint8_t> pattern_bytes(size_t len, uint32_t salt) {
  std::vector<uint8_t> bytes(len);
  uint32_t x = 0x12345678u ^ salt;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

Digest library_keyed_hash(const Digest& key, const uint8_t* data, size_t len) {
  blake3_hasher hasher;
  blake3_hasher_init_keyed(&hasher, key.data());
  blake3_hasher_update(&hasher, data, len);
  Digest out;
  blake3_hasher_finalize(&hasher, out.data(), out.size());
  return out;
}

// Block sub-roots straight from the raw compression: chunk chaining values,
// then eight levels of pairing with a lone last node carried up.
std::vector<Digest> reference_sub_roots(const Digest& key,
                                        const std::vector<uint8_t>& padded) {
  uint32_t key_words[8];
  std::memcpy(key_words, key.data(), 32);
  const size_t chunks = padded.size() / 1024;
  std::vector<std::array<uint32_t, 8>> level(chunks);
  for (size_t t = 0; t < chunks; ++t) {
    std::memcpy(level[t].data(), key_words, 32);
    for (int b = 0; b < 16; ++b) {
      uint8_t flags = KEYED_HASH;
      if (b == 0) flags |= CHUNK_START;
      if (b == 15) flags |= CHUNK_END;
      blake3_compress_in_place(level[t].data(), padded.data() + t * 1024 + b * 64,
                               64, t, flags);
    }
  }
  std::vector<Digest> out;
  for (size_t first = 0; first < chunks; first += 256) {
    std::vector<std::array<uint32_t, 8>> nodes(
        level.begin() + first, level.begin() + std::min(chunks, first + 256));
    while (nodes.size() > 1) {
      std::vector<std::array<uint32_t, 8>> up;
      for (size_t i = 0; i + 1 < nodes.size(); i += 2) {
        uint8_t block[64];
        std::memcpy(block, nodes[i].data(), 32);
        std::memcpy(block + 32, nodes[i + 1].data(), 32);
        std::array<uint32_t, 8> cv;
        std::memcpy(cv.data(), key_words, 32);
        blake3_compress_in_place(cv.data(), block, 64, 0, PARENT | KEYED_HASH);
        up.push_back(cv);
      }
      if (nodes.size() % 2) up.push_back(nodes.back());
      nodes.swap(up);
    }
    Digest d;
    std::memcpy(d.data(), nodes[0].data(), 32);
    out.push_back(d);
  }
  return out;
}

// One device and one preparation object per fixture; the tile layout is
// configured first because the program is built for it.
class PrepTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context_.init(0, -1)); }

  void init_prep(int mr, int nr, int macro) {
    ASSERT_TRUE(case32::configure(mr, nr, macro, macro));
    prep_ = std::make_unique<Vero33OclPrep>();
    ASSERT_TRUE(prep_->init(&context_, kernel_dir(), true));
  }

  // A device buffer with a guard region after size bytes.
  cl_mem guarded_buffer(size_t size) {
    OclMem buf = context_.alloc_buffer(size + kGuardBytes, CL_MEM_READ_WRITE);
    std::vector<uint8_t> fill(size + kGuardBytes, kGuardByte);
    EXPECT_TRUE(context_.write_buffer(buf.get(), fill.data(), fill.size(), 0));
    buffers_.push_back(std::move(buf));
    return buffers_.back().get();
  }

  std::vector<uint8_t> read_back(cl_mem buf, size_t size) {
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(context_.read_buffer(buf, out.data(), size, 0));
    return out;
  }

  void expect_guard_intact(cl_mem buf, size_t size) {
    std::vector<uint8_t> guard(kGuardBytes);
    ASSERT_TRUE(context_.read_buffer(buf, guard.data(), kGuardBytes, size));
    for (uint8_t b : guard) ASSERT_EQ(b, kGuardByte) << "write past the end";
  }

  void TearDown() override {
    prep_.reset();
    buffers_.clear();
  }

  OpenClContext context_;
  std::unique_ptr<Vero33OclPrep> prep_;
  std::vector<OclMem> buffers_;
};

// ---- Keyed roots ----

struct HashCase {
  uint64_t data_len;
  uint64_t padded_len;
};

class KeyedHashTest : public PrepTest,
                      public ::testing::WithParamInterface<HashCase> {};

TEST_P(KeyedHashTest, RootEqualsKeyedHashOfPaddedBytes) {
  init_prep(4, 8, 128);
  const HashCase c = GetParam();
  ASSERT_TRUE(prep_->ensure_buffers(static_cast<int>(c.padded_len / kK) + 1, 1, kK));
  const Digest key = test_key(3);
  std::vector<uint8_t> bytes = pattern_bytes(c.data_len, 7);
  // Device bytes past data_len are garbage on purpose: they must read as zero.
  std::vector<uint8_t> device_bytes = bytes;
  device_bytes.resize(c.padded_len, 0x77);
  cl_mem buf = guarded_buffer(c.padded_len);
  ASSERT_TRUE(context_.write_buffer(buf, device_bytes.data(), c.padded_len, 0));

  Digest root{};
  ASSERT_TRUE(prep_->align_keyed_hash(buf, c.data_len, c.padded_len, key.data(),
                                      root.data()));
  std::vector<uint8_t> padded = bytes;
  padded.resize(c.padded_len, 0);
  EXPECT_EQ(root, library_keyed_hash(key, padded.data(), padded.size()));
}

// 1 chunk, 2..256 chunks (host path), 257 chunks (two blocks, the last with
// one chunk), a partial last chunk, 8 blocks, and 257 blocks (second reduction
// kernel).
INSTANTIATE_TEST_SUITE_P(
    Sizes, KeyedHashTest,
    ::testing::Values(HashCase{1000, 1024}, HashCase{2048, 2048},
                      HashCase{100 * 1024, 100 * 1024},
                      HashCase{256 * 1024, 256 * 1024},
                      HashCase{257 * 1024, 257 * 1024},
                      HashCase{300000, 293 * 1024},
                      HashCase{2048 * 1024, 2048 * 1024},
                      HashCase{(65536 + 5) * 1024 + 13, (65536 + 6) * 1024}));

TEST_F(PrepTest, RootAgreesWithB3sum) {
  init_prep(4, 8, 128);
  const size_t len = 512 * 4096;
  ASSERT_TRUE(prep_->ensure_buffers(512, 1, kK));
  const Digest key = test_key(11);
  const std::vector<uint8_t> bytes = pattern_bytes(len, 1);
  cl_mem buf = guarded_buffer(len);
  ASSERT_TRUE(context_.write_buffer(buf, bytes.data(), len, 0));
  Digest root{};
  ASSERT_TRUE(prep_->align_keyed_hash(buf, len, len, key.data(), root.data()));

  EXPECT_EQ(lx_test::to_hex(root.data(), 32), lx_test::b3sum_hex(bytes, key.data()));
}

// ---- Pairs and the random-hash block ----

TEST_F(PrepTest, PermPairsMatchHostForBothLabels) {
  init_prep(4, 8, 128);
  const Digest seed = test_key(5);
  for (int label = 0; label < 2; ++label) {
    ASSERT_TRUE(prep_->align_build_perm_pairs(label, seed.data(), kK));
    std::vector<uint32_t> device(2 * kK), host(2 * kK);
    ASSERT_TRUE(prep_->align_read_perm_pairs(device.data(), device.size()));
    if (label == 0)
      pearl_build_perm_pairs_a(seed.data(), kK, kRank, host.data());
    else
      pearl_build_perm_pairs_b(seed.data(), kK, kRank, host.data());
    EXPECT_EQ(device, host) << "label " << label;
  }
}

TEST_F(PrepTest, RandomHashBlockMatchesHost) {
  init_prep(4, 8, 128);
  const Digest key = test_key(9);
  for (int index : {0, 7, 511}) {
    Digest device{}, host{};
    ASSERT_TRUE(prep_->align_run_get_random_hash(index, key.data(), 0, 1,
                                                 device.data()));
    pearl_get_random_hash(index, PEARL_SEED_LABEL_A, key.data(), 1, host.data());
    EXPECT_EQ(device, host) << "index " << index;
  }
}

// ---- Fused prepacks for every tile layout ----

struct TileCase {
  int mr, nr, macro;
};

class FusedPrepackTest : public PrepTest,
                         public ::testing::WithParamInterface<TileCase> {};

TEST_P(FusedPrepackTest, PackedBEqualsHostNoisePrepacked) {
  const TileCase t = GetParam();
  init_prep(t.mr, t.nr, t.macro);
  const int n = 2 * t.macro;
  const int kb = kK / case32::kKR, nb = n / case32::kMacroN;
  ASSERT_TRUE(prep_->ensure_buffers(t.macro, n, kK));
  const Digest seed = test_key(21);
  const size_t size = static_cast<size_t>(n) * kK;
  cl_mem packed = guarded_buffer(size);
  ASSERT_TRUE(prep_->prepare_job_b(packed, seed.data(), n, kK, kb, nb));

  std::vector<int8_t> noisy(size);
  ASSERT_EQ(pearl_build_noisy_b(n, kK, kRank, seed.data(), nullptr, noisy.data()), 0);
  std::vector<uint8_t> host;
  case32::prepack_b_coalesced(noisy.data(), n, kK, kb, nb, host);
  EXPECT_EQ(read_back(packed, size), host);
  expect_guard_intact(packed, size);
}

TEST_P(FusedPrepackTest, AttemptAEqualsHostPipeline) {
  const TileCase t = GetParam();
  init_prep(t.mr, t.nr, t.macro);
  const int m = 2 * t.macro;
  const int kb = kK / case32::kKR, mb = m / case32::kMacroM;
  const size_t size = static_cast<size_t>(m) * kK;
  const Digest job_key = test_key(31), b_seed = test_key(41);
  const std::vector<uint8_t> attempt_seed = pattern_bytes(32, 3);
  cl_mem packed = guarded_buffer(size);
  for (int salted = 0; salted < 2; ++salted) {
    Digest a_seed{};
    ASSERT_TRUE(prep_->prepare_attempt_a(packed, attempt_seed.data(), 32,
                                         job_key.data(), b_seed.data(), m, kK,
                                         kb, mb, salted, a_seed.data()));
    // The device signal is the host generator's for the same seed.
    std::vector<int8_t> a(size);
    ASSERT_EQ(pearl_generate_random_a(attempt_seed.data(), 32, m, kK, a.data()), 0);
    std::vector<uint8_t> device_a(size);
    ASSERT_TRUE(prep_->read_A_sig(device_a.data(), size));
    ASSERT_EQ(0, std::memcmp(device_a.data(), a.data(), size));

    Digest host_seed{};
    pearl_a_noise_seed_from_a(job_key.data(), b_seed.data(), a.data(), m, kK,
                              salted, host_seed.data());
    EXPECT_EQ(a_seed, host_seed) << "salted " << salted;

    std::vector<int8_t> noisy(size);
    ASSERT_EQ(pearl_build_noisy_a(m, kK, kRank, host_seed.data(), a.data(),
                                  noisy.data()),
              0);
    std::vector<uint8_t> host;
    case32::prepack_a_coalesced(noisy.data(), m, kK, kb, mb, false, host);
    EXPECT_EQ(read_back(packed, size), host) << "salted " << salted;
    expect_guard_intact(packed, size);
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, FusedPrepackTest,
                         ::testing::Values(TileCase{4, 4, 128}, TileCase{4, 8, 128},
                                           TileCase{8, 8, 128}, TileCase{8, 16, 128},
                                           TileCase{4, 8, 64}, TileCase{8, 8, 64}));

// Three k-blocks do not split over a work-group of 4 or 8, so each work-item
// works on its own (row, k-block); the bytes must not change.
TEST_F(PrepTest, KBlockCountNotDividingTheGroupGivesTheSameBytes) {
  for (const TileCase t : {TileCase{4, 8, 128}, TileCase{8, 16, 64}}) {
    init_prep(t.mr, t.nr, t.macro);
    const int k = 3 * case32::kKR, kb = 3, rows = 2 * t.macro;
    const int blocks = rows / t.macro;
    const size_t size = static_cast<size_t>(rows) * k;
    ASSERT_TRUE(prep_->ensure_buffers(rows, rows, k));
    const Digest b_seed = test_key(91), job_key = test_key(92);
    cl_mem packed = guarded_buffer(size);
    ASSERT_TRUE(prep_->prepare_job_b(packed, b_seed.data(), rows, k, kb, blocks));
    std::vector<int8_t> noisy(size);
    ASSERT_EQ(pearl_build_noisy_b(rows, k, kRank, b_seed.data(), nullptr, noisy.data()), 0);
    std::vector<uint8_t> host;
    case32::prepack_b_coalesced(noisy.data(), rows, k, kb, blocks, host);
    EXPECT_EQ(read_back(packed, size), host) << "B " << t.mr << "x" << t.nr;

    const std::vector<uint8_t> seed = pattern_bytes(32, 6);
    Digest a_seed{};
    ASSERT_TRUE(prep_->prepare_attempt_a(packed, seed.data(), 32, job_key.data(),
                                         b_seed.data(), rows, k, kb, blocks, 1, a_seed.data()));
    std::vector<int8_t> a(size);
    ASSERT_TRUE(prep_->read_A_sig(a.data(), size));
    ASSERT_EQ(pearl_build_noisy_a(rows, k, kRank, a_seed.data(), a.data(), noisy.data()), 0);
    case32::prepack_a_coalesced(noisy.data(), rows, k, kb, blocks, false, host);
    EXPECT_EQ(read_back(packed, size), host) << "A " << t.mr << "x" << t.nr;
    expect_guard_intact(packed, size);
  }
}

// ---- The A witness ----

TEST_F(PrepTest, WitnessHoldsBlocksSubRootsAndRoot) {
  init_prep(4, 8, 128);
  const int m = 128;  // 512 chunks: two blocks
  const size_t size = static_cast<size_t>(m) * kK;
  const Digest job_key = test_key(51), b_seed = test_key(52);
  const std::vector<uint8_t> seed = pattern_bytes(32, 9);
  cl_mem packed = guarded_buffer(size);
  Digest a_seed{};
  ASSERT_TRUE(prep_->prepare_attempt_a(packed, seed.data(), 32, job_key.data(),
                                       b_seed.data(), m, kK, 32, 1, 0,
                                       a_seed.data()));
  ASSERT_TRUE(prep_->a_witness_ready);
  ASSERT_EQ(prep_->a_sub_root_count, 2);

  std::vector<uint8_t> a(size);
  ASSERT_TRUE(prep_->read_A_sig(a.data(), size));
  // Block 1, block 0, and block 5 which lies beyond A and stays as it was.
  const uint32_t indices[3] = {1, 0, 5};
  std::vector<uint8_t> blocks(3 * kBlockBytes, 0xEE);
  std::vector<uint8_t> sub_roots(64);
  Digest root{};
  ASSERT_TRUE(prep_->read_A_witness(size, indices, 3, kBlockBytes, blocks.data(),
                                    sub_roots.data(), root.data()));
  EXPECT_EQ(0, std::memcmp(blocks.data(), a.data() + kBlockBytes, kBlockBytes));
  EXPECT_EQ(0, std::memcmp(blocks.data() + kBlockBytes, a.data(), kBlockBytes));
  for (size_t i = 2 * kBlockBytes; i < blocks.size(); ++i) ASSERT_EQ(blocks[i], 0xEE);

  EXPECT_EQ(root, library_keyed_hash(job_key, a.data(), size));
  // A length past the signal buffer is refused rather than read.
  EXPECT_FALSE(prep_->read_A_witness(size + 1, indices, 3, kBlockBytes, blocks.data(),
                                     sub_roots.data(), root.data()));
  const std::vector<Digest> expect = reference_sub_roots(job_key, a);
  ASSERT_EQ(expect.size(), 2u);
  EXPECT_EQ(0, std::memcmp(sub_roots.data(), expect[0].data(), 32));
  EXPECT_EQ(0, std::memcmp(sub_roots.data() + 32, expect[1].data(), 32));
}

TEST_F(PrepTest, OneBlockMatrixIsHashedOnHostWithoutSubRoots) {
  init_prep(4, 8, 64);
  const int m = 64;  // 256 chunks: a single block
  const size_t size = static_cast<size_t>(m) * kK;
  const Digest job_key = test_key(61), b_seed = test_key(62);
  const std::vector<uint8_t> seed = pattern_bytes(32, 4);
  cl_mem packed = guarded_buffer(size);
  Digest a_seed{};
  ASSERT_TRUE(prep_->prepare_attempt_a(packed, seed.data(), 32, job_key.data(),
                                       b_seed.data(), m, kK, 32, 1, 0,
                                       a_seed.data()));
  EXPECT_EQ(prep_->a_sub_root_count, 0);
  std::vector<uint8_t> a(size);
  ASSERT_TRUE(prep_->read_A_sig(a.data(), size));
  const uint32_t index = 0;
  std::vector<uint8_t> block(kBlockBytes);
  Digest root{};
  ASSERT_TRUE(prep_->read_A_witness(size, &index, 1, kBlockBytes, block.data(),
                                    nullptr, root.data()));
  EXPECT_EQ(root, library_keyed_hash(job_key, a.data(), size));
}

TEST_F(PrepTest, WitnessRefusedBeforeAnyAttempt) {
  init_prep(4, 8, 128);
  Digest root{};
  EXPECT_FALSE(prep_->read_A_witness(0, nullptr, 0, kBlockBytes, nullptr, nullptr,
                                     root.data()));
}

TEST_F(PrepTest, FoldedSeedDecidesTheSignal) {
  init_prep(4, 8, 128);
  const int m = 128;
  const size_t size = static_cast<size_t>(m) * kK;
  cl_mem packed = guarded_buffer(size);
  const Digest job_key = test_key(71), b_seed = test_key(72);
  // Two seeds whose little-endian words XOR to the same value.
  std::vector<uint8_t> s1 = pattern_bytes(32, 5), s2 = s1;
  for (int i = 0; i < 8; ++i) {
    s2[i] ^= 0x5A;
    s2[8 + i] ^= 0x5A;
  }
  Digest out{};
  std::vector<uint8_t> a1(size), a2(size);
  ASSERT_TRUE(prep_->prepare_attempt_a(packed, s1.data(), 32, job_key.data(),
                                       b_seed.data(), m, kK, 32, 1, 0, out.data()));
  ASSERT_TRUE(prep_->read_A_sig(a1.data(), size));
  ASSERT_TRUE(prep_->prepare_attempt_a(packed, s2.data(), 32, job_key.data(),
                                       b_seed.data(), m, kK, 32, 1, 0, out.data()));
  ASSERT_TRUE(prep_->read_A_sig(a2.data(), size));
  EXPECT_EQ(a1, a2);
  for (uint8_t b : a1) {
    const int v = static_cast<int8_t>(b);
    ASSERT_TRUE(v >= -64 && v <= 63);
  }
}

// ---- Unfused layouts ----

TEST_F(PrepTest, UnfusedLayoutsHoldTheHostNoise) {
  init_prep(4, 8, 128);
  const int n = 256, m = 128;
  const Digest b_seed = test_key(81), job_key = test_key(82);
  std::vector<int8_t> noisy_b(static_cast<size_t>(n) * kK);
  ASSERT_EQ(pearl_build_noisy_b(n, kK, kRank, b_seed.data(), nullptr, noisy_b.data()), 0);
  auto b_at = [&](int row, int col) { return static_cast<uint8_t>(noisy_b[static_cast<size_t>(row) * kK + col]); };

  // B^T row-major, packed rows.
  const size_t bt_size = static_cast<size_t>(n) * kK;
  cl_mem bt = guarded_buffer(bt_size);
  ASSERT_TRUE(prep_->prepare_job_b_rowmajor(bt, b_seed.data(), n, kK));
  const std::vector<uint8_t> got_bt = read_back(bt, bt_size);
  EXPECT_EQ(0, std::memcmp(got_bt.data(), noisy_b.data(), bt_size));
  expect_guard_intact(bt, bt_size);

  // B^T rows at a wider stride: the gaps keep their bytes.
  const int bt_stride = kK + 64;
  const size_t wide_size = static_cast<size_t>(n) * bt_stride;
  cl_mem wide = guarded_buffer(wide_size);
  ASSERT_TRUE(prep_->prepare_job_b_colmajor(wide, b_seed.data(), n, kK, bt_stride));
  const std::vector<uint8_t> got_wide = read_back(wide, wide_size);
  for (int v = 0; v < n; ++v) {
    ASSERT_EQ(0, std::memcmp(got_wide.data() + static_cast<size_t>(v) * bt_stride,
                             noisy_b.data() + static_cast<size_t>(v) * kK, kK));
    ASSERT_EQ(got_wide[static_cast<size_t>(v) * bt_stride + kK], kGuardByte);
  }

  // B (k x n) row-major with zeroed row tails.
  const int b_stride = n + 32;
  const size_t b_size = static_cast<size_t>(kK) * b_stride;
  cl_mem b = guarded_buffer(b_size);
  ASSERT_TRUE(prep_->prepare_job_b_gpu(b, b_seed.data(), n, kK, b_stride, true));
  const std::vector<uint8_t> got_b = read_back(b, b_size);
  for (int j = 0; j < kK; ++j) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(got_b[static_cast<size_t>(j) * b_stride + i], b_at(i, j));
    for (int i = n; i < b_stride; ++i) ASSERT_EQ(got_b[static_cast<size_t>(j) * b_stride + i], 0);
  }
  expect_guard_intact(b, b_size);

  // A column-major with zeroed column tails.
  const int a_stride = m + 16;
  const size_t a_size = static_cast<size_t>(kK) * a_stride;
  cl_mem a_cols = guarded_buffer(a_size);
  const std::vector<uint8_t> seed = pattern_bytes(32, 8);
  Digest a_seed{};
  ASSERT_TRUE(prep_->prepare_attempt_a_gpu(a_cols, seed.data(), 32, job_key.data(),
                                           b_seed.data(), m, kK, a_stride, false, 0,
                                           a_seed.data()));
  std::vector<int8_t> a(static_cast<size_t>(m) * kK), noisy_a(a.size());
  ASSERT_TRUE(prep_->read_A_sig(a.data(), a.size()));
  ASSERT_EQ(pearl_build_noisy_a(m, kK, kRank, a_seed.data(), a.data(), noisy_a.data()), 0);
  const std::vector<uint8_t> got_a = read_back(a_cols, a_size);
  for (int c = 0; c < kK; ++c) {
    for (int r = 0; r < m; ++r)
      ASSERT_EQ(got_a[static_cast<size_t>(c) * a_stride + r],
                static_cast<uint8_t>(noisy_a[static_cast<size_t>(r) * kK + c]));
    for (int r = m; r < a_stride; ++r) ASSERT_EQ(got_a[static_cast<size_t>(c) * a_stride + r], 0);
  }
  expect_guard_intact(a_cols, a_size);
}

// ---- Buffers ----

TEST_F(PrepTest, BuffersOnlyGrow) {
  init_prep(4, 8, 128);
  ASSERT_TRUE(prep_->ensure_buffers(131072, 131072, kK));
  EXPECT_EQ(prep_->roots_cap, 65536u);
  EXPECT_EQ(prep_->a_rows_cap, 131072);
  cl_mem a = prep_->a_sig.get(), roots = prep_->roots_buf.get(), subs = prep_->sub_roots_buf.get();
  ASSERT_TRUE(prep_->ensure_buffers(128, 256, kK));
  EXPECT_EQ(prep_->a_sig.get(), a);
  EXPECT_EQ(prep_->roots_buf.get(), roots);
  EXPECT_EQ(prep_->sub_roots_buf.get(), subs);
  EXPECT_EQ(prep_->b_cols, 256);
}


cl_context context_of(cl_mem mem) {
  cl_context owner = nullptr;
  clGetMemObjectInfo(mem, CL_MEM_CONTEXT, sizeof(owner), &owner, nullptr);
  return owner;
}

// A second init on another context (a device switch) must not keep buffers of
// the first: they are invalid there and the pairs would be read from nowhere.
TEST_F(PrepTest, InitOnAnotherContextMovesEveryBuffer) {
  init_prep(4, 8, 128);
  ASSERT_TRUE(prep_->ensure_buffers(128, 128, kK));
  ASSERT_TRUE(prep_->ensure_noisy_scratch(4096));
  OpenClContext other;
  ASSERT_TRUE(other.init(0, -1));
  ASSERT_NE(other.context.get(), context_.context.get());
  ASSERT_TRUE(prep_->init(&other, kernel_dir(), true));
  ASSERT_TRUE(prep_->ensure_buffers(128, 128, kK));
  for (const OclMem* mem : {&prep_->a_sig, &prep_->key_buf, &prep_->seed_buf,
                           &prep_->pairs_buf, &prep_->roots_buf, &prep_->sub_roots_buf})
    EXPECT_EQ(context_of(mem->get()), other.context.get());
  EXPECT_EQ(prep_->noisy_scratch.get(), nullptr);

  const Digest seed = test_key(3);
  ASSERT_TRUE(prep_->align_build_perm_pairs(0, seed.data(), kK));
  std::vector<uint32_t> device(2 * kK), host(2 * kK);
  ASSERT_TRUE(prep_->align_read_perm_pairs(device.data(), device.size()));
  pearl_build_perm_pairs_a(seed.data(), kK, kRank, host.data());
  EXPECT_EQ(device, host);
  prep_->release();  // before `other` goes away
}

// A second init on the same context keeps the grown buffers.
TEST_F(PrepTest, InitOnTheSameContextKeepsBuffers) {
  init_prep(4, 8, 128);
  ASSERT_TRUE(prep_->ensure_buffers(128, 128, kK));
  cl_mem a = prep_->a_sig.get(), key = prep_->key_buf.get();
  ASSERT_TRUE(prep_->init(&context_, kernel_dir(), true));
  EXPECT_EQ(prep_->a_sig.get(), a);
  EXPECT_EQ(prep_->key_buf.get(), key);
  EXPECT_EQ(prep_->a_rows_cap, 128);
}
TEST_F(PrepTest, CallsBeforeInitAreRefused) {
  Vero33OclPrep prep;
  Digest seed{};
  EXPECT_FALSE(prep.ensure_buffers(128, 128, kK));
  EXPECT_FALSE(prep.write_noise_seed(seed.data()));
  EXPECT_FALSE(prep.prepare_job_b(nullptr, seed.data(), 128, kK, 32, 1));
  EXPECT_FALSE(prep.align_run_get_random_hash(0, seed.data(), 0, 1, seed.data()));
}

// ---- Program failures ----

class KernelFolderTest : public PrepTest {
 protected:
  void SetUp() override {
    PrepTest::SetUp();
    ASSERT_TRUE(case32::configure(4, 8, 0, 0));
    dir_ = fs::temp_directory_path() / ("lx_prep_kernels_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    PrepTest::TearDown();
  }
  void copy_kernel(const char* name) {
    fs::copy_file(fs::path(kernel_dir()) / name, dir_ / name);
  }
  bool init_capturing(bool fused, std::string* err) {
    prep_ = std::make_unique<Vero33OclPrep>();
    ::testing::internal::CaptureStderr();
    const bool ok = prep_->init(&context_, dir_.string(), fused);
    *err = ::testing::internal::GetCapturedStderr();
    return ok;
  }
  fs::path dir_;
};

// Each file builds without the others (the tunables have defaults and the
// shared BLAKE3 code is pulled in from the same folder).
TEST_F(PrepTest, EveryKernelFileBuildsOnItsOwn) {
  const std::string options = "-cl-std=CL1.2 -I" + kernel_dir();
  for (const char* file : {"lx_ocl_blake3.cl", "lx_ocl_merkle.cl", "lx_ocl_prep.cl"}) {
    const std::string path = kernel_dir() + "/" + file;
    EXPECT_TRUE(context_.build_program_from_file(path.c_str(), options.c_str(), false)) << file;
  }
}

TEST_F(KernelFolderTest, EmptyFolderReportsUnreadableSources) {
  std::string err;
  EXPECT_FALSE(init_capturing(true, &err));
  EXPECT_NE(err.find("[ocl-prep] failed to read prep kernel sources from " +
                     dir_.string()),
            std::string::npos)
      << err;
  EXPECT_FALSE(prep_->prep_ready);
}

TEST_F(KernelFolderTest, PrepSourceAloneFailsWithBuildLog) {
  copy_kernel("lx_ocl_prep.cl");
  std::string err;
  EXPECT_FALSE(init_capturing(true, &err));
  EXPECT_NE(err.find("[ocl-prep] build log:"), std::string::npos) << err;
  // The preparation program reports in its own words, not in the context's.
  EXPECT_EQ(err.find("OpenCL build log:"), std::string::npos) << err;
  EXPECT_EQ(err.find("OpenCL clBuildProgram failed"), std::string::npos) << err;
}

TEST_F(KernelFolderTest, MissingSpotCheckKernelStillInitialises) {
  copy_kernel("lx_ocl_blake3.cl");
  copy_kernel("lx_ocl_merkle.cl");
  std::ifstream in(fs::path(kernel_dir()) / "lx_ocl_prep.cl");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("ocl_test_get_random_hash");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 24, "ocl_test_get_random_hush");
  std::ofstream(dir_ / "lx_ocl_prep.cl") << text;

  std::string err;
  ASSERT_TRUE(init_capturing(true, &err));
  EXPECT_NE(err.find("[ocl-prep] kernel ocl_test_get_random_hash not found"),
            std::string::npos)
      << err;
  Digest key{}, out{};
  EXPECT_FALSE(prep_->align_run_get_random_hash(0, key.data(), 0, 1, out.data()));
}

TEST_F(KernelFolderTest, UnfusedInitSkipsFusedKernels) {
  copy_kernel("lx_ocl_blake3.cl");
  copy_kernel("lx_ocl_merkle.cl");
  std::ifstream in(fs::path(kernel_dir()) / "lx_ocl_prep.cl");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* name : {"ocl_fused_prepack_a", "ocl_fused_prepack_b"}) {
    const size_t at = text.find(std::string("void ") + name);
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 5, std::strlen(name), std::string(name) + "_gone");
  }
  std::ofstream(dir_ / "lx_ocl_prep.cl") << text;

  std::string err;
  EXPECT_TRUE(init_capturing(false, &err)) << err;
  EXPECT_EQ(prep_->kernels[Vero33OclPrep::kFusedPrepackA].get(), nullptr);
  EXPECT_FALSE(init_capturing(true, &err));
  EXPECT_NE(err.find("[ocl-prep] kernel ocl_fused_prepack_a not found"),
            std::string::npos);
}

}  // namespace
