/*
 * Checks the hash chain from header to noise seeds by hashing the same bytes again with b3sum_hex.
 * The header and the tile configuration give the job key, the job key and the matrix roots give
 * the B seed, and the B seed and A's root give the A seed; the nonce-dependent seed is tested on
 * its own. The tile layout is global state that selects the configuration, so tests that set it
 * use the JobKey fixture.
 */
#include "host/lx_noise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/lx_job_ctrl.h"
#include "host/lx_pearl_config.h"
#include "tests/support/b3sum.h"

namespace {

using lx_test::b3sum_hex;
using lx_test::to_hex;

std::string hex32(const uint8_t* p) { return to_hex(p, 32); }

std::vector<uint8_t> concat(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  std::vector<uint8_t> v(a, a + na);
  v.insert(v.end(), b, b + nb);
  return v;
}

std::vector<uint8_t> filled(size_t n, uint8_t b) { return std::vector<uint8_t>(n, b); }

// Restores the tile-layout state after each test.
class JobKey : public testing::Test {
 protected:
  // GoogleTest runs this after a fatal assertion too, so a failed layout test does not pass its
  // settings on to the next one.
  void TearDown() override {
    pearl_set_cutlass_fused(0);
    pearl_set_contiguous_tiles(0);
    pearl_set_contiguous_tile_shape(8, 16);
  }
};

// Walks the layout settings and checks which configuration each one selects. The cutlass flag wins
// over the contiguous one, and with both off the shape has no effect.
TEST_F(JobKey, FollowsTheTileLayoutAndHashesHeaderThenConfiguration) {
  std::vector<uint8_t> header(kPearlHeaderBytes);
  // The 76 bytes run from 1 to 226 without a repeat, so a header hashed in another order gives
  // another key.
  for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(3 * i + 1);
  struct Case {
    int cutlass, contiguous, height, width;
    const uint8_t* config;
  };
  const Case cases[] = {
      {1, 1, 4, 8, PEARL_CUTLASS_CONFIG},           {0, 0, 4, 8, PEARL_SCATTERED_CONFIG},
      {0, 1, 4, 8, PEARL_CONTIGUOUS_4x8_CONFIG},    {0, 1, 4, 16, PEARL_CONTIGUOUS_CONFIG},
      {0, 1, 8, 8, PEARL_CONTIGUOUS_8x8_CONFIG},    {0, 1, 8, 16, PEARL_CONTIGUOUS_CONFIG},
      {0, 1, 16, 8, PEARL_CONTIGUOUS_8x8_CONFIG},   {0, 1, 16, 16, PEARL_CONTIGUOUS_16x16_CONFIG},
      {0, 1, 5, 9, PEARL_CONTIGUOUS_CONFIG},  // odd shapes become 8 x 16
  };
  std::set<std::string> keys;
  for (const Case& c : cases) {
    pearl_set_cutlass_fused(c.cutlass);
    pearl_set_contiguous_tiles(c.contiguous);
    pearl_set_contiguous_tile_shape(c.height, c.width);
    // Compares addresses, so the selector must return the constant itself and not a copy.
    EXPECT_EQ(pearl_job_key_config(), c.config);
    uint8_t key[32];
    pearl_job_key(header.data(), header.size(), key);
    // An unkeyed hash of the header followed by the configuration; swapping the two would change
    // every key.
    EXPECT_EQ(hex32(key), b3sum_hex(concat(header.data(), 76, c.config, kPearlConfigBytes)));
    keys.insert(hex32(key));
  }
  // Nine cases share six configurations: 4 x 16, 8 x 16 and 5 x 9 use one, and 8 x 8 and 16 x 8
  // another.
  EXPECT_EQ(keys.size(), 6u);  // six layouts, six keys
}

TEST_F(JobKey, TileShapeSettersKeepOnlyKnownValues) {
  pearl_set_contiguous_tile_shape(16, 8);
  EXPECT_EQ(g_pearl_contiguous_tile_mr, 16);
  EXPECT_EQ(g_pearl_contiguous_tile_w, 8);
  // Neither 32 nor 4 is a known value, so the height falls back to 8 and the width to 16.
  pearl_set_contiguous_tile_shape(32, 4);
  EXPECT_EQ(g_pearl_contiguous_tile_mr, 8);
  EXPECT_EQ(g_pearl_contiguous_tile_w, 16);
  EXPECT_EQ(pearl_set_contiguous_tile_width(8), 8);
  // The width setter returns the width it kept, so a caller can see that 12 became 16.
  EXPECT_EQ(pearl_set_contiguous_tile_width(12), 16);
  // Any nonzero flag is stored as 1.
  pearl_set_cutlass_fused(7);
  EXPECT_EQ(g_pearl_cutlass_fused, 1);
}

// The B seed comes first because the A seed hashes it, which ties the A seed to the job key and to
// both roots. The arguments after the roots are m and then n, and the outputs are B and then A.
TEST(NoiseSeeds, UnsaltedAndSaltedChainsMatchIndependentHashes) {
  const auto job_key = filled(32, 0x11), a_root = filled(32, 0xAA), bt_root = filled(32, 0xBB);
  uint8_t b[32], a[32];
  pearl_derive_noise_seeds(job_key.data(), a_root.data(), bt_root.data(), 192, 320, 0, b, a);
  const std::string b_hex = b3sum_hex(concat(job_key.data(), 32, bt_root.data(), 32));
  EXPECT_EQ(hex32(b), b_hex);
  EXPECT_EQ(hex32(a), b3sum_hex(concat(b, 32, a_root.data(), 32)));

  // Salted: each root is first bound to its dimension with its salt as BLAKE3 key.
  auto bound_block = [](const std::vector<uint8_t>& root, uint32_t dim) {
    std::vector<uint8_t> block(64, 0);
    std::memcpy(block.data(), root.data(), 32);
    // The dimension follows the root, low byte first: 320 is stored as 0x40, 0x01, 0, 0, and the
    // rest of the 64-byte block stays zero.
    for (int i = 0; i < 4; ++i) block[32 + i] = static_cast<uint8_t>(dim >> (8 * i));
    return block;
  };
  uint8_t rb[32], ra[32];
  // B's root is bound to n and A's to m; each side has its own salt, so equal roots and dimensions
  // still hash under different keys.
  pearl_bind_root_b(bt_root.data(), 320, rb);
  pearl_bind_root_a(a_root.data(), 192, ra);
  EXPECT_EQ(hex32(rb), b3sum_hex(bound_block(bt_root, 320), PEARL_SEED_SALT_B));
  EXPECT_EQ(hex32(ra), b3sum_hex(bound_block(a_root, 192), PEARL_SEED_SALT_A));
  uint8_t sb[32], sa[32];
  pearl_derive_noise_seeds(job_key.data(), a_root.data(), bt_root.data(), 192, 320, 1, sb, sa);
  EXPECT_EQ(hex32(sb), b3sum_hex(concat(job_key.data(), 32, rb, 32)));
  EXPECT_EQ(hex32(sa), b3sum_hex(concat(sb, 32, ra, 32)));

  // Salted seeds move with m and n alone; unsalted ones do not.
  uint8_t b2[32], a2[32];
  // m enters only through A's bound root, in the last step, so the B seed stays the same. Changing
  // n below moves the B seed.
  pearl_derive_noise_seeds(job_key.data(), a_root.data(), bt_root.data(), 193, 320, 1, b2, a2);
  EXPECT_EQ(hex32(b2), hex32(sb));
  EXPECT_NE(hex32(a2), hex32(sa));
  pearl_derive_noise_seeds(job_key.data(), a_root.data(), bt_root.data(), 192, 321, 1, b2, a2);
  EXPECT_NE(hex32(b2), hex32(sb));
  pearl_derive_noise_seeds(job_key.data(), a_root.data(), bt_root.data(), 1, 1, 0, b2, a2);
  EXPECT_EQ(hex32(a2), hex32(a));
}

// The seeds can be had from matrices, from a finished digest or from one joint call. All must
// agree, salted or not, or the host and the device would derive different noise for the same job.
TEST(NoiseSeeds, MatrixFormsAgreeWithTheRootForms) {
  const auto job_key = filled(32, 0x42);
  const int m = 8, n = 4, k = 4096;
  std::vector<int8_t> a(static_cast<size_t>(m) * k), zeros(static_cast<size_t>(n) * k, 0);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int8_t>(i * 37);
  for (int salted : {0, 1}) {
    uint8_t b_null[32], b_zero[32];
    // A null B stands for an all-zero n x k matrix and gives the same seed.
    pearl_b_noise_seed_from_bt(job_key.data(), nullptr, n, k, salted, b_null);
    pearl_b_noise_seed_from_bt(job_key.data(), zeros.data(), n, k, salted, b_zero);
    EXPECT_EQ(hex32(b_null), hex32(b_zero));

    // The device hands its keyed digest of A; the host form digests A itself.
    uint8_t a_root[32];
    ASSERT_EQ(pearl_keyed_matrix_digest_chunks(a.data(), a.size(), a.size(), job_key.data(),
                                               a_root), 0);
    EXPECT_EQ(hex32(a_root), b3sum_hex(a.data(), a.size(), job_key.data()));
    uint8_t from_a[32], from_hash[32];
    pearl_a_noise_seed_from_a(job_key.data(), b_null, a.data(), m, k, salted, from_a);
    // This form takes no job key: the digest is already keyed with it, and the B seed carries it
    // as well.
    pearl_a_noise_seed_from_hash(b_null, a_root, m, salted, from_hash);
    EXPECT_EQ(hex32(from_a), hex32(from_hash));

    uint8_t cb[32], ca[32];
    // One call returns both seeds, B first, and must match the separate calls.
    pearl_commitment_seeds(job_key.data(), a.data(), zeros.data(), m, n, k, salted, cb, ca);
    EXPECT_EQ(hex32(cb), hex32(b_null));
    EXPECT_EQ(hex32(ca), hex32(from_a));
  }
}

TEST(EffectiveSeed, NonceZeroCopiesOthersHashWithTheNonce) {
  std::vector<uint8_t> seed(32);
  for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(i);
  uint8_t out[128];
  EXPECT_EQ(pearl_effective_seed(seed.data(), 32, 0, out, 32), 32);
  EXPECT_EQ(std::memcmp(out, seed.data(), 32), 0);
  // The copy made for nonce 0 needs room for the whole seed, so 31 bytes are refused.
  EXPECT_EQ(pearl_effective_seed(seed.data(), 32, 0, out, 31), -1);

  // Eight different bytes make the byte order visible: the nonce is appended low byte first.
  const uint64_t nonce = 0x0102030405060708ull;
  ASSERT_EQ(pearl_effective_seed(seed.data(), 32, nonce, out, 32), 32);
  const uint8_t le[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(hex32(out), b3sum_hex(concat(seed.data(), 32, le, 8)));

  std::vector<uint8_t> long_seed(121, 9);
  // 120 seed bytes and 8 nonce bytes make 128, the longest input accepted; 121 is refused although
  // the output has room.
  EXPECT_EQ(pearl_effective_seed(long_seed.data(), 120, 1, out, 64), 32);
  EXPECT_EQ(pearl_effective_seed(long_seed.data(), 121, 1, out, 64), -1);
  // For a nonzero nonce the output must hold a 32-byte hash; a null seed, an empty seed and a null
  // output are refused too.
  EXPECT_EQ(pearl_effective_seed(seed.data(), 32, 1, out, 31), -1);
  EXPECT_EQ(pearl_effective_seed(nullptr, 32, 1, out, 32), -1);
  EXPECT_EQ(pearl_effective_seed(seed.data(), 0, 1, out, 32), -1);
  EXPECT_EQ(pearl_effective_seed(seed.data(), 32, 1, nullptr, 32), -1);
}

}  // namespace
