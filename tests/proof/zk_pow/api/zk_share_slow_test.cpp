// ctest-labels: slow bigmem
// A real share proved in zero knowledge at the system's configuration: the layout-4 share
// (k 1024, rank 64, 4 x 8 tiles, 2^13 rows) under a header of nbits 0x207fffff. After the
// warm-up the prove builds nothing; the proof verifies compiling circuits and from a cache
// read back from bytes; its wire bytes carry the jackpot hash the plain check recomputes;
// and each tampering is refused with its message.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "proof/platform/encoding.h"
#include "proof/zk_pow/api/prove.h"
#include "proof/zk_pow/circuit/share_check.h"
#include "proof/zk_pow/api/verify.h"
#include "proof/zk_pow/ffi/parse_proof.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace {

namespace proof = zk_pow::api::proof;
using zk_pow::api::prove::PearlCircuitCache;

// The compact form reads as 0x7fffff * 2^(8 * 29), just below 2^255, so about every second hash
// meets it.
constexpr uint32_t kEasyNbits = 0x207fffff;

// The compact target takes the four bytes at offsets 72 to 75 in little-endian order. It is set
// before make_proof receives the header, so the share is made under the same bytes that the prover
// and the verifier later read.
std::vector<uint8_t> easy_header() {
  std::vector<uint8_t> header = lx_test::mock_header_bytes();
  platform::encoding::store_le(header.data() + 72, kEasyNbits);
  return header;
}

// What one run of the prover leaves for the tests. Decoding needs both of its outputs, because
// ZKProof::deserialize takes wire and proof_bytes together with the header.
struct Proved {
  lx_test::ProofFixture fixture;
  std::unique_ptr<PearlCircuitCache> cache;
  std::vector<uint8_t> wire, proof_bytes;
  uint64_t built_by_warmup = 0;
};

// Proving is the costly step, so it runs in SetUpTestSuite and the tests read its result through a
// const reference. A test that alters bytes or parameters must work on copies.
class ZkShare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto p = std::make_unique<Proved>();
    p->fixture = lx_test::make_proof(4, 64, 64, 0, 0, 1024, 64, 7, easy_header());
    p->cache = std::make_unique<PearlCircuitCache>();
    // The warm-up takes only the mining configuration from the parsed share, none of its data.
    const auto parsed =
        zk_pow::ffi::plain_proof::parse_proof(p->fixture.proof, p->fixture.parsed_header(), false).value();
    const platform::Status warm = zk_pow::api::prove::warmup_prove(parsed.public_params.mining_config, *p->cache);
    ASSERT_TRUE(warm.ok()) << warm.error().message();
    // The counter is copied between the warm-up and the prove. Read after the prove, it could not
    // tell which of the two had built a circuit.
    p->built_by_warmup = p->cache->circuits_built;
    auto proved = zk_pow::api::prove::zk_prove_plain_proof(p->fixture.parsed_header(), p->fixture.proof, *p->cache, true);
    ASSERT_TRUE(proved.ok()) << proved.error().message();
    p->wire = std::move(proved->first);
    p->proof_bytes = std::move(proved->second);
    // Assigned last: a failed ASSERT above returns from this function, and proved_ then stays null
    // instead of pointing at a half-filled result.
    proved_ = std::move(p);
  }
  static void TearDownTestSuite() { proved_.reset(); }

  static const Proved& proved() { return *proved_; }
  // Only the proof bytes vary; the header and the wire bytes are those of the shared proof.
  // Because of value(), the bytes passed in must decode, so both callers hand over the untouched
  // ones.
  static std::pair<proof::PublicProofParams, proof::ZKProof> decoded(const std::vector<uint8_t>& proof_bytes) {
    return proof::ZKProof::deserialize(proved().fixture.parsed_header(), proof::SeedDerivation::legacy(), proved().wire,
                                       proof_bytes)
        .value();
  }

 private:
  static inline std::unique_ptr<Proved> proved_;
};

// (One test: every test of the suite proves the share once more in its own process.)
TEST_F(ZkShare, TheWarmedProofBuildsNothingAndCarriesTheTracesJackpotHash) {
  // Two circuits after the warm-up and still two after the prove, so the prove added none.
  EXPECT_EQ(proved().built_by_warmup, 2u);
  EXPECT_EQ(proved().cache->circuits_built, 2u);
  const auto [pub, zk] = decoded(proved().proof_bytes);
  // Both lists run from stage 0 to stage 2, which gives the (rate, pow) pairs (2, 18), (3, 18) and
  // (7, 22). The tampering cases start from these values.
  EXPECT_EQ(zk.pow_bits(), (proof::StageBytes{18, 18, 22}));
  EXPECT_EQ(zk.rate_bits(), (proof::StageBytes{2, 3, 7}));
  const auto parsed = zk_pow::ffi::plain_proof::parse_proof(proved().fixture.proof, pub.header, false).value();
  // The expected hash is recomputed from the plain proof, not read from the wire, so a prover
  // publishing another hash would fail here.
  EXPECT_EQ(pub.hash_jackpot, proof::recompute_jackpot(parsed.public_params, parsed.private_params)->hash);
  EXPECT_TRUE(zk_pow::api::verify::verify_plain_proof(pub.header, proved().fixture.proof, std::nullopt,
                                                      proof::SeedDerivation::legacy())
                  .ok());
}

TEST_F(ZkShare, VerifiesCompilingCircuitsAndFromCacheBytes) {
  const auto [pub, zk] = decoded(proved().proof_bytes);
  // Starts without the prover's circuits, so this verification cannot lean on them.
  PearlCircuitCache fresh;
  const platform::Status compiled = zk_pow::api::verify::verify_block(pub, zk, fresh);
  EXPECT_TRUE(compiled.ok()) << compiled.error().message();
  // The round trip through bytes shows that the serialised cache keeps what the cached-only
  // verification needs.
  const auto read = PearlCircuitCache::from_bytes(proved().cache->to_bytes().value());
  ASSERT_TRUE(read.ok()) << read.error().message();
  const platform::Status cached = zk_pow::api::verify::verify_block_cached_circuits_only(pub, zk, *read);
  EXPECT_TRUE(cached.ok()) << cached.error().message();
}

TEST_F(ZkShare, RefusesEachTamperingWithItsMessage) {
  const auto read = PearlCircuitCache::from_bytes(proved().cache->to_bytes().value()).value();
  // The pair (1, 18) is among those permitted for stage 0, so this case passes the parameter check
  // and fails only at the lookup: the prover's first circuit was built for rate 2.
  const std::string key = "FirstCircuitKey { stark_degree_bits: 13, pow_bits_0: 18, rate_bits_0: 1, pow_bits_1: 18, "
                          "rate_bits_1: 3 }";
  struct Tamper {
    const char* name;
    std::function<void(std::vector<uint8_t>& proof_bytes, proof::PublicProofParams& pub)> apply;
    std::optional<uint32_t> nbits;
    std::string message;  // empty: "Proof Invalid" or the compact decoder's IoError
    bool empty_cache = false;
  };
  // The offsets used below: bytes 0 to 2 are the pow bits of the three stages, 3 to 5 their rate
  // bits, 6 to 13 and 14 to 21 the two halves of zeta, and the proof data follows from 22. Setting
  // b[0] to 19 thus turns the stage-0 pair (2, 18) into (2, 19).
  const Tamper tampers[] = {
      {"stage-0 pow bits", [](auto& b, auto&) { b[0] = 19; }, std::nullopt,
       "Stage 0: (rate_bits, pow_bits) must be one of [(1, 18), (2, 18)], got (2, 19)"},
      {"stage-2 rate bits", [](auto& b, auto&) { b[5] = 6; }, std::nullopt,
       "Stage 2: (rate_bits, pow_bits) must be one of [(7, 22)], got (6, 22)"},
      {"stage-0 rate 1, not cached", [](auto& b, auto&) { b[3] = 1; }, std::nullopt,
       "First verifier circuit not found in cache. Params: " + key},
      {"zeta c1 = 0", [](auto& b, auto&) { std::fill(b.begin() + 14, b.begin() + 22, 0); }, std::nullopt,
       "zeta must lie strictly in the extension field (b component is zero)"},
      {"zeta c0 = p", [](auto& b, auto&) { platform::encoding::store_le(b.data() + 6, snark_field::GoldilocksField::ORDER); },
       std::nullopt, "IoError"},
      {"zeta c0 + 1", [](auto& b, auto&) { b[6] ^= 1; }, std::nullopt, ""},
      {"a flipped proof byte", [](auto& b, auto&) { b[22 + 1000] ^= 4; }, std::nullopt, ""},
      {"another header timestamp", [](auto&, auto& pub) { pub.header.timestamp += 1; }, std::nullopt, ""},
      {"a wire hash", [](auto&, auto& pub) { pub.hash_b[5] ^= 1; }, std::nullopt, ""},
      {"a harder nbits override", [](auto&, auto&) {}, 0x1d00ffff,
       "Jackpot condition not satisfied: hash does not meet difficulty target"},
      {"an empty cache", [](auto&, auto&) {}, std::nullopt,
       "First verifier circuit not found in cache. Params: FirstCircuitKey { stark_degree_bits: 13, pow_bits_0: 18, "
       "rate_bits_0: 2, pow_bits_1: 18, rate_bits_1: 3 }",
       true},
  };
  const PearlCircuitCache empty;
  for (const Tamper& t : tampers) {
    std::vector<uint8_t> bytes = proved().proof_bytes;
    // Decoded before apply runs, so each case starts from correct public parameters and a change
    // to the bytes does not reach them.
    proof::PublicProofParams pub = decoded(bytes).first;
    t.apply(bytes, pub);
    // The altered bytes must still parse here, as value() demands, so the refusal under test comes
    // from the verifier.
    const proof::ZKProof zk = proof::ZKProof::from_bytes(bytes).value();
    const auto status =
        zk_pow::api::verify::verify_block_cached_circuits_only(pub, zk, t.empty_cache ? empty : read, t.nbits);
    ASSERT_FALSE(status.ok()) << t.name;
    if (t.message.empty()) {
      EXPECT_TRUE(status.error().message() == "Proof Invalid" ||
                  status.error().message() == "deserializing compact Proof failed: IoError")
          << t.name << ": " << status.error().message();
    } else {
      EXPECT_EQ(status.error().message(), t.message) << t.name;
    }
  }
}

}  // namespace

// A plain proof opens strips of k less its remainder by the rank; the warm-up's strips are
// that long too, so a configuration whose k is no multiple of the rank warms up.
TEST(ZkShareWarmup, WarmsUpAConfigurationWhoseKIsNoMultipleOfTheRank) {
  const auto fixture = lx_test::make_proof(4, 64, 64, 0, 0, 1024, 64);
  // Copied by value, since the parsed result is a temporary that ends with this statement.
  // Starting from a real share leaves k and rank as the only fields changed.
  proof::MiningConfiguration config =
      zk_pow::ffi::plain_proof::parse_proof(fixture.proof, fixture.parsed_header(), false)->public_params.mining_config;
  config.k = 4160;  // 65 · 64, 4096 + 64 for a rank of 128
  // 4160 = 32 * 128 + 64, so the strips are 4160 - 64 = 4096 bytes long.
  config.rank = 128;
  PearlCircuitCache cache;
  const platform::Status warm = zk_pow::api::prove::warmup_prove(config, cache);
  EXPECT_TRUE(warm.ok()) << warm.error().message();
  EXPECT_EQ(cache.circuits_built, 2u);
}
