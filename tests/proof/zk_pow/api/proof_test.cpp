// The zero-knowledge proof record's bytes, zeta's canonical check, the public-data
// commitment (its base-p digits against Boost.Multiprecision, the whole commitment against
// b3sum and a Python transcription, and which input moves it).
#include "proof/zk_pow/api/proof.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "proof/platform/encoding.h"
#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/api/seed_salts.h"
#include "tests/proof/support/plain_proof_fixture.h"
#include "tests/support/b3sum.h"
#include "tests/support/fatal.h"
#include "tests/support/u256_oracle.h"

namespace {

using zk_pow::api::proof::Digest32;
using zk_pow::api::proof::GoldilocksField;
using zk_pow::api::proof::IncompleteBlockHeader;
using zk_pow::api::proof::PeriodicPattern;
using zk_pow::api::proof::PublicProofParams;
using zk_pow::api::proof::QuadraticExtension;
using zk_pow::api::proof::SeedDerivation;
using zk_pow::api::proof::ZKProof;
using Bytes = std::vector<uint8_t>;
using Digits = std::array<GoldilocksField, 4>;
using boost::multiprecision::cpp_int;

// The field modulus is 2^64 - 2^32 + 1, so some u64 values are not canonical field elements.
// Several tests use kP itself as the smallest of these.
constexpr uint64_t kP = GoldilocksField::ORDER;
constexpr std::array<uint64_t, 3> kPow = {18, 18, 22};
constexpr std::array<uint64_t, 3> kRate = {2, 3, 7};

// Builds the 22-byte proof header: three pow bytes, three rate bytes, then the two zeta
// coordinates as little-endian u64 at offsets 6 and 14. The coordinates are written unreduced, so
// a caller can plant values of kP or more.
Bytes header_bytes(uint64_t c0, uint64_t c1) {
  Bytes b = {18, 18, 22, 1, 3, 7};
  b.resize(22);
  platform::encoding::store_le(b.data() + 6, c0);
  platform::encoding::store_le(b.data() + 14, c1);
  return b;
}

// Parameters shared by the tests below. The three hashes are filled with different byte runs, so
// mixing one up with another changes the serialized bytes.
PublicProofParams share_params() {
  PublicProofParams p;
  p.header = IncompleteBlockHeader::from_bytes(lx_test::mock_header_bytes()).value();
  p.mining_config.k = 4096;
  p.mining_config.rank = 128;
  p.mining_config.rows_pattern = PeriodicPattern::from_list({0, 1, 2, 3}).value();
  p.mining_config.cols_pattern = PeriodicPattern::from_list({0, 1, 2, 3, 4, 5, 6, 7}).value();
  p.m = 1024;
  p.n = 512;
  p.t_rows = 4;
  for (int i = 0; i < 32; ++i) {
    p.hash_a[i] = static_cast<uint8_t>(i);
    p.hash_b[i] = static_cast<uint8_t>(100 + i);
    p.hash_jackpot[i] = static_cast<uint8_t>(200 + i);
  }
  return p;
}

// Unwraps the result, so it suits only inputs for which the commitment succeeds. The defaults let
// a test vary one argument at a time.
Digits commitment(const PublicProofParams& p, const std::array<uint64_t, 3>& pow = kPow,
                  const std::array<uint64_t, 3>& rate = kRate) {
  return zk_pow::api::proof::public_data_commitment(p, pow, rate).value();
}

TEST(ZKProofBytes, TheHeaderIsTwentyTwoBytesAndTheRestIsTheProof) {
  Bytes bytes = header_bytes(5, 6);
  auto empty = ZKProof::from_bytes(bytes);
  ASSERT_TRUE(empty.ok()) << empty.error().message();
  EXPECT_TRUE(empty->proof().empty());
  EXPECT_EQ(empty->to_bytes(), bytes);
  // The pow and rate bytes all lie in the first six bytes, with stage s at offsets s and 3 + s.
  for (size_t stage = 0; stage < 3; ++stage) {
    EXPECT_EQ(empty->get_pow_bits(stage), bytes[stage]);
    EXPECT_EQ(empty->get_rate_bits(stage), bytes[3 + stage]);
  }
  EXPECT_EQ(empty->zeta().value(), QuadraticExtension(GoldilocksField{5}, GoldilocksField{6}));
  // A stage out of range is a caller's mistake and ends fatally, unlike malformed bytes, which
  // return an error.
  EXPECT_FATAL(empty->get_pow_bits(3), "Stage must be 0, 1, or 2, got 3");
  EXPECT_FATAL(empty->get_rate_bits(7), "Stage must be 0, 1, or 2, got 7");

  bytes.insert(bytes.end(), {0xA0, 0xA1, 0xA2});
  auto with_proof = ZKProof::from_bytes(bytes);
  ASSERT_TRUE(with_proof.ok());
  EXPECT_EQ(with_proof->proof(), (Bytes{0xA0, 0xA1, 0xA2}));
  EXPECT_EQ(with_proof->to_bytes(), bytes);

  // One byte short of the header must fail, although exactly 22 bytes, with an empty proof, were
  // accepted above.
  EXPECT_EQ(ZKProof::from_bytes(std::span(bytes).first(21)).error().message(),
            "proof_data too short: need at least 22 bytes for pow_bits/rate_bits/zeta header");
  EXPECT_FALSE(ZKProof::from_bytes(Bytes{}).ok());
}

TEST(ZKProofBytes, ANonCanonicalZetaRoundTripsAndFailsOnlyWhenRead) {
  // Each coordinate is made non-canonical in turn, then both. Parsing keeps the raw bytes so that
  // to_bytes stays exact, and the range check waits until zeta() is called.
  for (const auto& [c0, c1] : {std::pair{kP, uint64_t{1}}, std::pair{uint64_t{1}, kP}, std::pair{~uint64_t{0}, ~uint64_t{0}}}) {
    const Bytes bytes = header_bytes(c0, c1);
    auto proof = ZKProof::from_bytes(bytes);
    ASSERT_TRUE(proof.ok());
    EXPECT_EQ(proof->to_bytes(), bytes);
    ASSERT_FALSE(proof->zeta().ok());
    EXPECT_EQ(proof->zeta().error().message(), "IoError");
  }
  // kP - 1 is the largest canonical value, so this pins the upper edge of the accepted range.
  EXPECT_TRUE(ZKProof::from_bytes(header_bytes(kP - 1, kP - 1))->zeta().ok());
}

TEST(ZKProofBytes, CreateStoresZetaCanonical) {
  // kP reduces to 0 and kP + 5 to 5, and those residues are what the header must contain, not the
  // u64 values given here.
  const QuadraticExtension zeta(GoldilocksField::from_noncanonical_u64(kP), GoldilocksField::from_noncanonical_u64(kP + 5));
  const ZKProof proof = ZKProof::create({18, 18, 22}, {1, 3, 7}, zeta, {9});
  Bytes expected = header_bytes(0, 5);
  expected.push_back(9);
  EXPECT_EQ(proof.to_bytes(), expected);
}

TEST(ZKProofBytes, SerializeAndDeserializeCarryTheWireBytesBeside) {
  const PublicProofParams params = share_params();
  const ZKProof proof = ZKProof::create({18, 18, 22}, {2, 3, 7}, QuadraticExtension(GoldilocksField{3}, GoldilocksField{4}),
                                        {1, 2, 3});
  auto parts = ZKProof::serialize(proof, params);
  ASSERT_TRUE(parts.ok()) << parts.error().message();
  EXPECT_EQ(parts->first, params.to_wire_bytes().value());
  EXPECT_EQ(parts->second, proof.to_bytes());
  // The same wire bytes are read back under both modes. They carry neither the header nor the
  // salted flag, which is why deserialize takes both as arguments.
  for (const SeedDerivation mode : {SeedDerivation::legacy(), SeedDerivation::salted()}) {
    auto back = ZKProof::deserialize(params.header, mode, parts->first, parts->second);
    ASSERT_TRUE(back.ok()) << back.error().message();
    PublicProofParams expected = params;
    expected.salted = mode.is_salted();
    EXPECT_EQ(back->first, expected);
    EXPECT_EQ(back->second, proof);
  }
  const Bytes short_proof(21, 0);
  EXPECT_EQ(ZKProof::deserialize(params.header, {}, parts->first, short_proof).error().message(),
            "proof_data too short: need at least 22 bytes for pow_bits/rate_bits/zeta header");
  // Both parts are too short here, so getting the wire error shows that the public parameters are
  // parsed before the proof.
  const Bytes short_wire(10, 0);
  EXPECT_EQ(ZKProof::deserialize(params.header, {}, short_wire, short_proof).error().message(),
            PublicProofParams::from_wire_bytes(params.header, false, short_wire.data(), short_wire.size())
                .error()
                .message());
}

// The digits of a digest by exact big-integer arithmetic.
Digits boost_digits(const Digest32& digest) {
  Digits out{};
  const std::array<uint64_t, 4> digits = lx_test::base_p_digits(digest);
  for (size_t i = 0; i < out.size(); ++i) out[i] = GoldilocksField::from_noncanonical_u64(digits[i]);
  // Converting to the field reduces a digit of kP or more and would hide it, so the top digit is
  // checked on its raw value.
  EXPECT_LT(digits[3], kP);
  return out;
}

// Writes the value low byte first, so 256 becomes 00 01 followed by zeros. Bits above 256 are
// dropped.
Digest32 le_bytes(const cpp_int& value) {
  Digest32 out{};
  cpp_int v = value;
  for (uint8_t& b : out) {
    b = static_cast<uint8_t>(v & 0xFF);
    v >>= 8;
  }
  return out;
}

TEST(PublicDataCommitment, DigitsMatchExactArithmeticBelowAndAboveP4) {
  const cpp_int p = kP;
  const cpp_int p4 = p * p * p * p;
  // p^4 is only about 2^226 below 2^256, so a random digest reaches it about once in 2^30 draws.
  // The values around p^4 and the largest digest therefore have to be listed by hand.
  std::vector<Digest32> digests = {le_bytes(0), le_bytes(p4 - 1), le_bytes(p4), le_bytes(p4 + 1),
                                   le_bytes((cpp_int(1) << 256) - 1), le_bytes(p - 1), le_bytes(p)};
  // The fixed seed gives the same 200 digests on each run, so a failure can be repeated.
  std::mt19937_64 rng(37);
  for (int i = 0; i < 200; ++i) {
    Digest32 d{};
    for (uint8_t& b : d) b = static_cast<uint8_t>(rng());
    digests.push_back(d);
  }
  for (const Digest32& d : digests) EXPECT_EQ(zk_pow::api::proof::digest_to_base_p(d), boost_digits(d));
  // Below p^4 the digits are the plain expansion; from p^4 on they are those of H − p^4.
  EXPECT_EQ(zk_pow::api::proof::digest_to_base_p(le_bytes(p4)), Digits{});
  // Digits come lowest first: p itself is 0 + 1 * p, and the two digits left out are zero.
  EXPECT_EQ(zk_pow::api::proof::digest_to_base_p(le_bytes(p)), (Digits{GoldilocksField{0}, GoldilocksField{1}}));
}

// The commitment by a Python transcription over b3sum.
Digits script_commitment(const std::string& tag, const Bytes& header, const Bytes& wire, const Bytes& stages) {
  // The arguments are a plain tag and hex strings, so the shell needs no quoting around them.
  // Running the test takes python3 on the path.
  const std::string cmd = "python3 " LX_SOURCE_DIR "/scripts/public_data_commitment.py " + tag + " " +
                          lx_test::to_hex(header.data(), header.size()) + " " + lx_test::to_hex(wire.data(), wire.size()) +
                          " " + lx_test::to_hex(stages.data(), stages.size());
  // The digits start at zero and stay so if the script cannot start or prints too little; the
  // caller's comparison then fails, as nothing is reported here.
  Digits out{};
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return out;
  for (GoldilocksField& d : out) {
    unsigned long long v = 0;
    if (std::fscanf(f, "%llu", &v) == 1) d = GoldilocksField::from_canonical_u64(v);
  }
  pclose(f);
  return out;
}

TEST(PublicDataCommitment, AgreesWithB3sumExpandedInBasePByAScript) {
  for (const bool salted : {false, true}) {
    PublicProofParams params = share_params();
    params.salted = salted;  // not part of the committed bytes
    const auto header = params.header.to_bytes();
    // The block header travels as a separate argument because the wire bytes do not include it.
    const Bytes wire = params.to_wire_bytes().value();
    EXPECT_EQ(commitment(params), script_commitment("V2", Bytes(header.begin(), header.end()), wire,
                                                    Bytes{18, 18, 22, 2, 3, 7}));
  }
}

TEST(PublicDataCommitment, EveryStageByteHeaderByteAndWireByteMovesIt) {
  const PublicProofParams base = share_params();
  // Collects the base commitment and nine variants that each differ from it in one input: six
  // stage values, the timestamp, and one bit in each of two hashes.
  std::vector<Digits> seen = {commitment(base)};
  for (size_t stage = 0; stage < 3; ++stage) {
    // Both arrays are reset for each stage, and each call pairs the changed one with the untouched
    // constant, so just one value moves at a time.
    std::array<uint64_t, 3> pow = kPow, rate = kRate;
    pow[stage] += 1;
    seen.push_back(commitment(base, pow, kRate));
    rate[stage] += 1;
    seen.push_back(commitment(base, kPow, rate));
  }
  PublicProofParams other_time = base;
  other_time.header.timestamp ^= 1;
  seen.push_back(commitment(other_time));
  PublicProofParams other_hash = base;
  other_hash.hash_a[31] ^= 0x80;
  seen.push_back(commitment(other_hash));
  PublicProofParams other_jackpot = base;
  other_jackpot.hash_jackpot[0] ^= 1;
  seen.push_back(commitment(other_jackpot));
  for (size_t i = 0; i < seen.size(); ++i) {
    // Comparing all 45 pairs, not only each against the base, also catches two inputs that fold
    // into the same place, such as a pow value mistaken for a rate value.
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
  }
  // Only the low byte of each stage value is committed.
  EXPECT_EQ(commitment(base, {18 + 256, 18, 22}, kRate), seen[0]);
}

TEST(SeedDerivation, LegacyKeepsTheRootsAndSaltedBindsEachToItsDimension) {
  using zk_pow::api::proof::bind_root_a;
  using zk_pow::api::proof::bind_root_b;
  Digest32 root_a{}, root_b{};
  for (size_t i = 0; i < 32; ++i) {
    root_a[i] = static_cast<uint8_t>(0xA0 + i);
    root_b[i] = static_cast<uint8_t>(0x10 + i);
  }
  // The two dimensions differ, so a mix-up between the sides would show in the salted result
  // below. Legacy mode must ignore both.
  EXPECT_EQ(SeedDerivation::legacy().bind_roots(root_a, root_b, 4096, 4097), std::pair(root_a, root_b));
  const auto salted = SeedDerivation::salted().bind_roots(root_a, root_b, 4096, 4097);
  EXPECT_EQ(salted, std::pair(bind_root_a(root_a, 4096), bind_root_b(root_b, 4097)));
  // The same root under 4096 and 4097 has to give different results, which is what ties a root to
  // its dimension.
  EXPECT_NE(bind_root_a(root_a, 4096), bind_root_a(root_a, 4097));
  EXPECT_NE(bind_root_a(root_a, 4096), bind_root_b(root_a, 4096));  // each side has its salt

  // Keyed BLAKE3 of root ‖ u32 dimension ‖ 28 zeros, by b3sum.
  Bytes block(root_a.begin(), root_a.end());
  // 4096 is 0x1000, written as the four little-endian bytes 00 10 00 00. With the 32-byte root
  // that makes 36 bytes, and the resize adds the 28 zeros that fill one 64-byte BLAKE3 block.
  block.insert(block.end(), {0x00, 0x10, 0x00, 0x00});
  block.resize(64, 0);
  const Digest32 bound = bind_root_a(root_a, 4096);
  EXPECT_EQ(lx_test::to_hex(bound.data(), bound.size()),
            lx_test::b3sum_hex(block, zk_pow::api::proof_utils::pearl_seed_salt_a().data()));
}

TEST(SeedDerivation, SaltedParametersSeedTheirNoiseFromTheBoundRoots) {
  PublicProofParams params = share_params();
  params.salted = true;
  const Digest32 job_key = params.job_key();
  // Repeats by hand what commitment_hash must do in salted mode: hash_a is bound to m and hash_b
  // to n before either is hashed.
  const auto [a_side, b_side] = SeedDerivation::from_salted_flag(params.salted)
                                    .bind_roots(params.hash_a, params.hash_b, params.m, params.n);
  const Digest32 seed_b = zk_pow::api::proof_utils::hash_pair(job_key, b_side);
  // The seeds form a chain: the B seed comes from the job key, and the A seed from the B seed. The
  // order matters, since a change to hash_b then moves both seeds.
  const Digest32 seed_a = zk_pow::api::proof_utils::hash_pair(seed_b, a_side);
  const auto seeds = params.commitment_hash(job_key);
  // commitment_hash returns the B seed in its first 32 bytes and the A seed in the next 32.
  EXPECT_TRUE(std::equal(seed_b.begin(), seed_b.end(), seeds.begin()));
  EXPECT_TRUE(std::equal(seed_a.begin(), seed_a.end(), seeds.begin() + 32));
}

}  // namespace
