// The scalar quantus hash: golden vector, field residues checked with
// arbitrary-precision integers, nonce counters and the range search edges.
#include "host/quantus/miner.h"
#include "host/quantus/simd_avx2.h"

#include <gtest/gtest.h>

#include <array>
#include <boost/multiprecision/cpp_int.hpp>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "tests/support/b3sum.h"

namespace {

using boost::multiprecision::cpp_int;
using Bytes64 = std::array<std::uint8_t, 64>;

constexpr std::uint64_t kP = 0xffffffff00000001ULL;

std::string hex(const std::uint8_t* p, std::size_t n) { return lx_test::to_hex(p, n); }

cpp_int be_to_int(const Bytes64& b) {
  cpp_int v = 0;
  for (auto x : b) v = (v << 8) | x;
  return v;
}

Bytes64 int_to_be(cpp_int v) {
  Bytes64 b{};
  for (int i = 63; i >= 0; --i) {
    b[i] = static_cast<std::uint8_t>(static_cast<unsigned>(v & 0xff));
    v >>= 8;
  }
  return b;
}

Bytes64 hash_of(const std::uint8_t* mh, const Bytes64& nonce) {
  Bytes64 h{};
  qpow::get_nonce_hash(mh, nonce.data(), h.data());
  return h;
}

TEST(QpowHash, GoldenVectorOfZeroInputs) {
  const std::uint8_t mh[32] = {};
  const std::uint8_t nonce[64] = {};
  std::uint8_t out[64];
  qpow::get_nonce_hash(mh, nonce, out);
  EXPECT_EQ(hex(out, 64),
            "8e64e3d8e0f38f882e8501f9e525df0a95d2e91e9cfc32c9248d756fb07780e2"
            "f8fdca2c5a54441e6fcd8d774a5f6aae72f36d1c76bc19f691a0d4f6c607e8cc");
}

TEST(QpowField, MatchesArbitraryPrecisionResidues) {
  std::mt19937_64 rng(7);
  std::vector<std::uint64_t> values = {0, 1, kP - 1, kP, kP + 1, ~0ULL, ~0ULL - 1, 0xffffffffULL, 1ULL << 63};
  for (int i = 0; i < 200; ++i) values.push_back(rng());
  for (std::uint64_t a : values) {
    for (std::uint64_t b : {values[3], values[5], values[values.size() - 1], a ^ 0x5555}) {
      const cpp_int A = a, B = b;
      EXPECT_EQ(cpp_int(qpow::gl_canonical(qpow::gl_add(a, b))), (A + B) % kP) << a << " + " << b;
      EXPECT_EQ(cpp_int(qpow::gl_canonical(qpow::gl_mul(a, b))), (A * B) % kP) << a << " * " << b;
    }
    const cpp_int A = a;
    EXPECT_EQ(cpp_int(qpow::gl_canonical(qpow::gl_sbox(a))), cpp_int(powm(A, cpp_int(7), cpp_int(kP))));
    EXPECT_LT(qpow::gl_canonical(a), kP);
  }
  // 128-bit reduction at the extremes.
  for (auto [hi, lo] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{~0ULL, ~0ULL}, {~0ULL, 0}, {0, ~0ULL},
                                                                             {kP, kP}, {1ULL << 32, 0}}) {
    const cpp_int v = (cpp_int(hi) << 64) | lo;
    EXPECT_EQ(cpp_int(qpow::gl_canonical(qpow::gl_reduce128(hi, lo))), v % kP);
  }
}

TEST(QpowPermute, NonCanonicalInputsGiveTheSameResidues) {
  struct Case { std::uint64_t noncanonical, canonical; };
  for (const Case c : {Case{~0ULL, 0xfffffffeULL}, Case{kP, 0}, Case{kP + 5, 5}}) {
    for (int pos : {0, 5, 11}) {
      std::uint64_t a[12], b[12];
      for (int i = 0; i < 12; ++i) a[i] = b[i] = 1000u + i;
      a[pos] = c.noncanonical;
      b[pos] = c.canonical;
      qpow::permute(a);
      qpow::permute(b);
      for (int i = 0; i < 12; ++i) EXPECT_EQ(qpow::gl_canonical(a[i]), qpow::gl_canonical(b[i])) << pos << "/" << i;
    }
  }
}

TEST(QpowNonce, BigEndianIncrementAndAdd) {
  Bytes64 n{};
  n.fill(0xff);
  qpow::nonce_increment(n.data());
  EXPECT_EQ(n, Bytes64{});
  std::mt19937_64 rng(3);
  for (int i = 0; i < 100; ++i) {
    Bytes64 v;
    for (auto& x : v) x = static_cast<std::uint8_t>(rng());
    if (i % 3 == 0) std::fill(v.begin() + 40, v.end(), 0xff);
    const std::uint64_t add = i % 2 ? rng() : 1000000;
    Bytes64 w = v;
    qpow::nonce_add(w.data(), add);
    const cpp_int mod = cpp_int(1) << 512;
    EXPECT_EQ(be_to_int(w), (be_to_int(v) + add) % mod);
  }
  Bytes64 m{};
  m[61] = m[62] = m[63] = 0xff;
  qpow::nonce_add(m.data(), 1000000);  // 0x0f4240 carries into byte 60
  EXPECT_EQ(hex(m.data() + 60, 4), "010f423f");
}

TEST(QpowNonce, MidstateContinuationEqualsFullHash) {
  std::uint8_t mh[32];
  for (int i = 0; i < 32; ++i) mh[i] = static_cast<std::uint8_t>(i * 7 + 1);
  Bytes64 nonce{};
  for (int i = 0; i < 64; ++i) nonce[i] = static_cast<std::uint8_t>(255 - i);
  std::uint64_t mid[12];
  qpow::nonce_midstate(mh, nonce.data(), mid);
  for (auto w : mid) EXPECT_LT(w, kP);
  std::uint8_t ones[64];
  std::memset(ones, 0xff, 64);
  Bytes64 h{};
  ASSERT_TRUE(qpow::finish_nonce_hash(mid, nonce.data(), ones, h.data()));
  EXPECT_EQ(h, hash_of(mh, nonce));
}

class QpowSearch : public ::testing::TestWithParam<qpow::Isa> {};

TEST_P(QpowSearch, ZeroCountReturnsZeroedRecord) {
  std::uint8_t mh[32] = {1}, start[64] = {2}, target[64];
  std::memset(target, 0xff, 64);
  const auto r = qpow::search_range(mh, start, 0, target, GetParam());
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(r.hashes, 0u);
  EXPECT_EQ(Bytes64{}, *reinterpret_cast<const Bytes64*>(r.nonce));
  EXPECT_EQ(Bytes64{}, *reinterpret_cast<const Bytes64*>(r.hash));
}

TEST_P(QpowSearch, TargetExtremes) {
  std::uint8_t mh[32] = {9};
  Bytes64 start{};
  start[63] = 3;
  Bytes64 zero{}, ones{};
  ones.fill(0xff);
  for (std::uint64_t count : {1ULL, 3ULL, 9ULL}) {
    const auto none = qpow::search_range(mh, start.data(), count, zero.data(), GetParam());
    EXPECT_EQ(none.found, 0);
    EXPECT_EQ(none.hashes, count);
    const auto first = qpow::search_range(mh, start.data(), count, ones.data(), GetParam());
    ASSERT_EQ(first.found, 1);
    EXPECT_EQ(0, std::memcmp(first.nonce, start.data(), 64));
    EXPECT_EQ(hash_of(mh, start), *reinterpret_cast<const Bytes64*>(first.hash));
  }
}

// The target one above the lowest of n hashes: the share is exactly that nonce.
TEST_P(QpowSearch, ShareAtTheLowestHashAcrossCarries) {
  struct Start { const char* name; std::uint8_t fill; std::uint8_t last; };
  for (const Start s : {Start{"plain", 0x00, 0x00}, Start{"carry into byte 31", 0xff, 0xf9},
                        Start{"carry mid group", 0xff, 0xfd}, Start{"all ones", 0xff, 0xff}}) {
    std::uint8_t mh[32];
    for (int i = 0; i < 32; ++i) mh[i] = static_cast<std::uint8_t>(0x30 + i);
    Bytes64 start{};
    for (int i = 0; i < 32; ++i) start[i] = static_cast<std::uint8_t>(i + 1);
    if (s.fill == 0xff && s.last == 0xff) start.fill(0xff);
    std::fill(start.begin() + 32, start.end(), s.fill);
    start[63] = s.last;
    constexpr int kN = 23;
    std::vector<Bytes64> nonces, hashes;
    Bytes64 n = start;
    int best = 0;
    for (int i = 0; i < kN; ++i) {
      nonces.push_back(n);
      hashes.push_back(hash_of(mh, n));
      if (be_to_int(hashes[i]) < be_to_int(hashes[best])) best = i;
      n = int_to_be((be_to_int(n) + 1) % (cpp_int(1) << 512));
    }
    const Bytes64 target = int_to_be(be_to_int(hashes[best]) + 1);
    const auto r = qpow::search_range(mh, start.data(), kN, target.data(), GetParam());
    ASSERT_EQ(r.found, 1) << s.name;
    EXPECT_EQ(nonces[best], *reinterpret_cast<const Bytes64*>(r.nonce)) << s.name;
    EXPECT_EQ(hashes[best], *reinterpret_cast<const Bytes64*>(r.hash)) << s.name;
    if (GetParam() == qpow::IsaScalar) {
      EXPECT_EQ(r.hashes, static_cast<std::uint64_t>(best + 1)) << s.name;
    }
    // Equal to the lowest hash is not a share: none of the n qualifies.
    const auto eq = qpow::search_range(mh, start.data(), kN, hashes[best].data(), GetParam());
    EXPECT_EQ(eq.found, 0) << s.name;
    EXPECT_EQ(eq.hashes, static_cast<std::uint64_t>(kN)) << s.name;
  }
}

TEST_P(QpowSearch, EqualFirstHalfLetsTheSecondHalfDecide) {
  std::uint8_t mh[32] = {0x44};
  Bytes64 start{};
  const Bytes64 h = hash_of(mh, start);
  Bytes64 above = h, below = h;
  // Move only bytes 32..63 of the target around the hash.
  const cpp_int low_mask = (cpp_int(1) << 256) - 1;
  const cpp_int hv = be_to_int(h);
  ASSERT_NE(hv & low_mask, 0);
  ASSERT_NE(hv & low_mask, low_mask);
  above = int_to_be(hv + 1);
  below = int_to_be(hv - 1);
  ASSERT_EQ(0, std::memcmp(above.data(), h.data(), 32));
  EXPECT_EQ(qpow::search_range(mh, start.data(), 1, above.data(), GetParam()).found, 1);
  EXPECT_EQ(qpow::search_range(mh, start.data(), 1, below.data(), GetParam()).found, 0);
  EXPECT_EQ(qpow::search_range(mh, start.data(), 1, h.data(), GetParam()).found, 0);
}

INSTANTIATE_TEST_SUITE_P(Isas, QpowSearch,
                         ::testing::Values(qpow::IsaScalar, qpow::IsaAuto, qpow::IsaAvx2, static_cast<qpow::Isa>(7)),
                         [](const auto& info) { return "isa" + std::to_string(static_cast<int>(info.param)); });

}  // namespace
