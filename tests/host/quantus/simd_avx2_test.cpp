// Four-lane AVX2 hash against the scalar hash: the built-in parity tests, the
// lane outputs, and whole searches on fixed and random inputs.
#include "host/quantus/simd_avx2.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "host/quantus/miner.h"

namespace {

using Bytes64 = std::array<std::uint8_t, 64>;

void expect_same_share(const qpow::SearchResult& a, const qpow::SearchResult& b, const char* what) {
  ASSERT_EQ(a.found, b.found) << what;
  EXPECT_EQ(0, std::memcmp(a.nonce, b.nonce, 64)) << what;
  EXPECT_EQ(0, std::memcmp(a.hash, b.hash, 64)) << what;
}

class Avx2 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qpow::cpu_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
  }
};

TEST_F(Avx2, BuiltInParityTestsPass) {
  EXPECT_EQ(qpow::test_avx2_field(), 0);
  EXPECT_EQ(qpow::test_avx2_hash_parity(), 0);
}

TEST_F(Avx2, LaneOutputsPendingAndRejected) {
  std::uint8_t mh[32];
  for (int i = 0; i < 32; ++i) mh[i] = static_cast<std::uint8_t>(3 * i);
  Bytes64 nonces[4];
  nonces[0].fill(0x21);
  for (int k = 1; k < 4; ++k) {
    nonces[k] = nonces[k - 1];
    qpow::nonce_increment(nonces[k].data());
  }
  std::uint64_t mid[12];
  qpow::nonce_midstate(mh, nonces[0].data(), mid);
  std::uint8_t tails[128];
  for (int k = 0; k < 4; ++k) std::memcpy(tails + 32 * k, nonces[k].data() + 32, 32);
  Bytes64 full[4];
  for (int k = 0; k < 4; ++k) qpow::get_nonce_hash(mh, nonces[k].data(), full[k].data());

  // Zero target: every lane rejected, second halves all 0xff.
  std::uint8_t zero[64] = {};
  std::uint8_t out[256];
  qpow::detail::avx2_hash4(mid, tails, zero, out);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(0, std::memcmp(out + 64 * k, full[k].data(), 32));
    for (int b = 32; b < 64; ++b) EXPECT_EQ(out[64 * k + b], 0xff);
  }
  // A target whose first half equals lane 2's: lane 2 is pending and complete.
  Bytes64 target{};
  std::memcpy(target.data(), full[2].data(), 32);
  qpow::detail::avx2_hash4(mid, tails, target.data(), out);
  EXPECT_EQ(0, std::memcmp(out + 128, full[2].data(), 64));
}

TEST_F(Avx2, ShareInsideAGroupCountsTheWholeGroup) {
  // Find a mining hash whose lowest hash among the first ten nonces is the tenth.
  Bytes64 start{};
  for (unsigned seed = 0; seed < 2000; ++seed) {
    std::uint8_t mh[32] = {};
    std::memcpy(mh, &seed, sizeof(seed));
    Bytes64 hashes[10];
    Bytes64 n = start;
    for (auto& h : hashes) {
      qpow::get_nonce_hash(mh, n.data(), h.data());
      qpow::nonce_increment(n.data());
    }
    bool tenth_lowest = true;
    for (int i = 0; i < 9; ++i) tenth_lowest = tenth_lowest && std::memcmp(hashes[i].data(), hashes[9].data(), 64) > 0;
    if (!tenth_lowest) continue;
    Bytes64 target = hashes[9];
    qpow::nonce_increment(target.data());  // the big-endian number plus one
    const auto scalar = qpow::search_range(mh, start.data(), 13, target.data(), qpow::IsaScalar);
    const auto vec = qpow::search_range(mh, start.data(), 13, target.data(), qpow::IsaAvx2);
    expect_same_share(scalar, vec, "group share");
    EXPECT_EQ(scalar.hashes, 10u);
    EXPECT_EQ(vec.hashes, 12u);
    return;
  }
  FAIL() << "no suitable mining hash found";
}

TEST_F(Avx2, AgreesWithScalarOnFixedAndRandomStarts) {
  std::mt19937_64 rng(11);
  struct Case { const char* name; std::uint8_t fill; std::uint8_t last; std::uint64_t count; int target_zero_bytes; };
  const Case cases[] = {
      {"short tail", 0x00, 0x00, 3, 1},          {"carry abandons a group", 0xff, 0xfd, 40, 1},
      {"carry at group start", 0xff, 0xfc, 40, 1}, {"all-ones tail", 0xff, 0xff, 37, 1},
      {"no share", 0x12, 0x34, 64, 64},            {"random", 0x00, 0x00, 300, 1},
  };
  for (const Case& c : cases) {
    for (int trial = 0; trial < 8; ++trial) {
      std::uint8_t mh[32];
      for (auto& b : mh) b = static_cast<std::uint8_t>(rng());
      Bytes64 start;
      for (auto& b : start) b = static_cast<std::uint8_t>(rng());
      if (c.fill != 0x00 || c.last != 0x00) {
        std::fill(start.begin() + 32, start.end(), c.fill);
        start[63] = c.last;
      }
      // Leading zero bytes make shares rare enough to land anywhere.
      Bytes64 target;
      target.fill(0xff);
      std::fill(target.begin(), target.begin() + c.target_zero_bytes, 0);
      target[c.target_zero_bytes < 64 ? c.target_zero_bytes : 63] &= 0x1f;
      const auto scalar = qpow::search_range(mh, start.data(), c.count, target.data(), qpow::IsaScalar);
      const auto vec = qpow::search_range(mh, start.data(), c.count, target.data(), qpow::IsaAvx2);
      expect_same_share(scalar, vec, c.name);
      if (!scalar.found) {
        EXPECT_EQ(vec.hashes, c.count) << c.name;
      } else {
        Bytes64 h;
        qpow::get_nonce_hash(mh, vec.nonce, h.data());
        EXPECT_EQ(0, std::memcmp(h.data(), vec.hash, 64)) << c.name;
        EXPECT_GE(vec.hashes, scalar.hashes) << c.name;
        EXPECT_LT(vec.hashes, scalar.hashes + 4) << c.name;
      }
    }
  }
}

}  // namespace
