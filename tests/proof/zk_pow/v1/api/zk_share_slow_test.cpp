// ctest-labels: slow bigmem
// Not labelled threaded: under ThreadSanitizer its proofs alone outlast the test timeout; the
// same verification from several threads on one cache runs there in RecursionThreads.
// A v1 share proved in zero knowledge and verified from its three byte strings: the small
// share the reference miner finds (16 x 16, k 1024, rank 64, 8 x 8 tiles, 2^13 rows) under
// its header's nbits. After the warm-up the prove builds nothing; the public data carries
// the jackpot hash the plain check recomputes; the proof verifies compiling circuits, and
// from a cache read back from bytes on several threads; each tampering is refused with its
// message.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "proof/platform/encoding.h"
#include "proof/zk_pow/api/driver_steps.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/pearl_circuit/pearl_recursion.h"
#include "proof/zk_pow/v1/api/plain_proof.h"
#include "proof/zk_pow/v1/api/prove.h"
#include "proof/zk_pow/v1/api/verify.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "proof/zk_pow/v1/verify_v1.h"
#include "tests/proof/support/mined_share_fixture.h"

namespace {

namespace v1 = zk_pow::v1::api::proof;
using Bytes = std::vector<uint8_t>;
using zk_pow::v1::circuit::pearl_circuit::PearlCircuitCache;

constexpr size_t kHashA = 52, kHashB = 84, kJackpot = 116;

struct Proved {
  lx_test::MinedShare share;
  Bytes header;
  std::unique_ptr<PearlCircuitCache> cache;
  Bytes public_data, proof_data;
  uint64_t built_by_warmup = 0;
};

std::string error_of(const platform::Status& status) { return status.ok() ? "ok" : status.error().message(); }

class V1ZkShare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto p = std::make_unique<Proved>();
    p->share = lx_test::mined_share(7);
    const auto head = p->share.header.to_bytes();
    p->header.assign(head.begin(), head.end());
    p->cache = std::make_unique<PearlCircuitCache>();
    const auto parsed = zk_pow::v1::api::plain_proof::parse_plain_proof(p->share.header, p->share.proof).value();
    const platform::Status warm = zk_pow::v1::api::prove::warmup_prove(parsed.public_params.mining_config, *p->cache);
    ASSERT_TRUE(warm.ok()) << warm.error().message();
    p->built_by_warmup = p->cache->circuits_built;
    auto proved = zk_pow::v1::api::prove::zk_prove_plain_proof(p->share.header, p->share.proof, *p->cache, true);
    ASSERT_TRUE(proved.ok()) << proved.error().message();
    p->public_data = std::move(proved->first);
    p->proof_data = std::move(proved->second);
    proved_ = std::move(p);
  }
  static void TearDownTestSuite() { proved_.reset(); }
  static const Proved& proved() { return *proved_; }

 private:
  static inline std::unique_ptr<Proved> proved_;
};

// The v1 road to the tile's jackpot hash from the plain proof alone.
v1::Digest32 recomputed_jackpot_hash(const lx_test::MinedShare& share) {
  const auto parsed = zk_pow::v1::api::plain_proof::parse_plain_proof(share.header, share.proof).value();
  const auto compiled = parsed.public_params.compile().value();
  const auto noise = zk_pow::v1::circuit::pearl_noise::compute_noise(compiled).value();
  const auto words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(compiled, parsed.private_params.s_a,
                                                                            parsed.private_params.s_b, noise);
  return zk_pow::v1::api::proof_utils::compute_jackpot_hash(words, compiled.a_noise_seed());
}

// (Few tests: every test of the suite proves the share once more in its own process.)
TEST_F(V1ZkShare, ProvesFromTheWarmCacheAndVerifiesFreshFromCacheBytesOnThreadsInBlockOrder) {
  EXPECT_EQ(proved().built_by_warmup, 2u);
  EXPECT_EQ(proved().cache->circuits_built, 2u);
  ASSERT_EQ(proved().public_data.size(), 164u);
  const v1::Digest32 expected = recomputed_jackpot_hash(proved().share);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), proved().public_data.begin() + kJackpot));
  EXPECT_EQ(error_of(zk_pow::v1::api::verify::verify_plain_proof(proved().share.header, proved().share.proof)), "ok");

  const auto [pub, zk] =
      v1::deserialize(proved().share.header, proved().public_data, proved().proof_data).value();
  EXPECT_EQ(zk.pow_bits(), (v1::StageBytes{18, 18, 22}));
  EXPECT_EQ(zk.rate_bits(), (v1::StageBytes{2, 3, 7}));
  PearlCircuitCache fresh;
  EXPECT_EQ(error_of(zk_pow::v1::api::verify::verify_block(pub, zk, fresh)), "ok");
  EXPECT_EQ(fresh.circuits_built, 2u);

  const auto read = PearlCircuitCache::from_bytes(proved().cache->to_bytes().value());
  ASSERT_TRUE(read.ok()) << read.error().message();
  // Circuit 1: the 40 STARK inputs, the commitment, zeta and the four columns' openings;
  // circuit 2 adds circuit 1's cap and digest.
  ASSERT_EQ(read->first_verifiers.size(), 1u);
  EXPECT_EQ(read->first_verifiers.begin()->second.common.num_public_inputs, 62u);
  ASSERT_EQ(read->second_verifiers.size(), 1u);
  EXPECT_EQ(read->second_verifiers.begin()->second.verifier_data.common.num_public_inputs, 194u);
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2; ++i) {
        if (zk_pow::v1::verify_v1(proved().header, proved().public_data, proved().proof_data, *read).ok()) ++accepted;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(accepted.load(), 8);

  // The recursion takes the five public-input blocks in one order only: any two swapped
  // are refused.
  using PIs = zk_pow::v1::circuit::pearl_circuit::PearlVerifierPIs;
  using Block = zk_pow::v1::circuit::pearl_circuit::DigestBlock PIs::*;
  const Block blocks[] = {&PIs::job_key_block, &PIs::jackpot_key_block, &PIs::hash_a_block, &PIs::hash_b_block,
                          &PIs::jackpot_hash_block};
  const auto verdict = [&](size_t i, size_t j) {
    auto prepared = zk_pow::v1::api::verify::prepare_verification(pub, zk).value();
    std::swap(prepared.second.*blocks[i], prepared.second.*blocks[j]);
    return error_of(zk_pow::api::driver_steps::verify_recursion<zk_pow::v1::circuit::PearlVersion>(
        prepared.first, *proved().cache, std::move(prepared.second).into_recursion_input(), zk.proof()));
  };
  for (size_t i = 0; i < 5; ++i)
    for (size_t j = i + 1; j < 5; ++j) EXPECT_EQ(verdict(i, j), "Proof Invalid") << i << " " << j;
}

TEST_F(V1ZkShare, RefusesEachTamperingWithItsMessage) {
  const PearlCircuitCache read = PearlCircuitCache::from_bytes(proved().cache->to_bytes().value()).value();
  const PearlCircuitCache empty;
  PearlCircuitCache first_only = PearlCircuitCache::from_bytes(proved().cache->to_bytes().value()).value();
  first_only.second_verifiers.clear();
  // A current cache of the same key, read as a v1 cache: the bytes load, its circuits
  // verify other STARKs.
  zk_pow::circuit::pearl_circuit::PearlCircuitCache current;
  ASSERT_TRUE(zk_pow::circuit::pearl_circuit::PearlRecursion::compile_circuits(
                  zk_pow::circuit::pearl_circuit::prover_params(13), current, false)
                  .ok());
  const auto as_v1 = PearlCircuitCache::from_bytes(current.to_bytes().value());
  ASSERT_TRUE(as_v1.ok()) << as_v1.error().message();

  const uint64_t p = snark_field::GoldilocksField::ORDER;
  const std::string key2 = "FirstCircuitKey { stark_degree_bits: 13, pow_bits_0: 18, rate_bits_0: 2, pow_bits_1: 18, "
                           "rate_bits_1: 3 }";
  struct Tamper {
    const char* name;
    std::function<void(Bytes& header, Bytes& public_data, Bytes& proof_data)> apply;
    std::string message;  // "invalid": "Proof Invalid" or the compact decoder's IoError
    const PearlCircuitCache* cache = nullptr;
    std::optional<uint32_t> nbits = std::nullopt;
  };
  const Tamper tampers[] = {
      {"public data of 163 bytes", [](auto&, auto& d, auto&) { d.pop_back(); }, "v1 public_data must be 164 bytes, got 163"},
      {"public data of 165 bytes", [](auto&, auto& d, auto&) { d.push_back(0); }, "v1 public_data must be 164 bytes, got 165"},
      {"a 75-byte header before the public length", [](auto& h, auto& d, auto&) { h.pop_back(); d.pop_back(); }, "Expected 76 bytes, got 75"},
      {"proof data of 21 bytes", [](auto&, auto&, auto& b) { b.resize(21); },
       "proof_data too short: need at least 22 bytes for pow_bits/rate_bits/zeta header"},
      {"stage bytes (3, 18)", [](auto&, auto&, auto& b) { b[3] = 3; },
       "Stage 0: (rate_bits, pow_bits) must be one of [(1, 18), (2, 18)], got (3, 18)"},
      {"zeta b = 0", [](auto&, auto&, auto& b) { std::fill(b.begin() + 14, b.begin() + 22, 0); },
       "zeta must lie strictly in the extension field (b component is zero)"},
      {"zeta b = 0 under a bad stage", [](auto&, auto&, auto& b) { b[3] = 3; std::fill(b.begin() + 14, b.begin() + 22, 0); },
       "Stage 0: (rate_bits, pow_bits) must be one of [(1, 18), (2, 18)], got (3, 18)"},
      {"a zeta word of p", [p](auto&, auto&, auto& b) { platform::encoding::store_le(b.data() + 14, p); }, "IoError"},
      {"a harder nbits override, before any circuit", [](auto&, auto&, auto&) {},
       "Jackpot condition not satisfied: hash does not meet difficulty target", &empty, 0x03000001},
      {"an easier nbits override", [](auto&, auto&, auto&) {}, "ok", nullptr, 0x207fffff},
      {"hash_a and hash_b swapped", [](auto&, auto& d, auto&) {
         std::swap_ranges(d.begin() + kHashA, d.begin() + kHashB, d.begin() + kHashB);
       }, "invalid"},
      {"a flipped compact byte", [](auto&, auto&, auto& b) { b[22 + 1000] ^= 0x10; }, "invalid"},
      {"truncated proof bytes", [](auto&, auto&, auto& b) { b.resize(b.size() - 100); },
       "deserializing compact Proof failed: IoError"},
      {"a cache without circuit 1", [](auto&, auto&, auto&) {},
       "First verifier circuit not found in cache. Params: " + key2, &empty},
      {"a cache without circuit 2", [](auto&, auto&, auto&) {}, "Second verifier circuit not found in cache.",
       &first_only},
      {"a current cache's bytes read as a v1 cache", [](auto&, auto&, auto&) {}, "not ok", &*as_v1},
  };
  for (const Tamper& t : tampers) {
    Bytes header = proved().header, public_data = proved().public_data, proof_data = proved().proof_data;
    t.apply(header, public_data, proof_data);
    const std::string got =
        error_of(zk_pow::v1::verify_v1(header, public_data, proof_data, t.cache ? *t.cache : read, t.nbits));
    if (t.message == "invalid") {
      EXPECT_TRUE(got == "Proof Invalid" || got == "deserializing compact Proof failed: IoError") << t.name << ": " << got;
    } else if (t.message == "not ok") {
      EXPECT_NE(got, "ok") << t.name;
    } else if (t.message.back() == '.') {
      EXPECT_EQ(got.substr(0, t.message.size()), t.message) << t.name << ": " << got;
    } else {
      EXPECT_EQ(got, t.message) << t.name;
    }
  }
}

}  // namespace

// Every combination a v1 proof can carry compiles into an empty v1 cache.
TEST(V1FillVerifierCache, CompilesEveryCombinationIntoAnEmptyCache) {
  PearlCircuitCache cache;
  const auto failures = zk_pow::v1::circuit::pearl_circuit::PearlRecursion::fill_verifier_cache(cache);
  EXPECT_TRUE(failures.empty()) << failures.front().error.message();
  EXPECT_EQ(cache.first_verifiers.size(), 13u);
  EXPECT_TRUE(cache.first_circuits.empty());
}
