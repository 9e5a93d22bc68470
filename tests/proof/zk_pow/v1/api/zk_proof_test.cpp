// The v1 proof record beside its 164-byte public data, and the v1 public-data commitment
// against b3sum and Boost.Multiprecision, against the current commitment of the same
// bytes, and under each stage byte.
#include "proof/zk_pow/v1/api/zk_proof.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proof/zk_pow/api/public_params.h"
#include "tests/proof/support/plain_proof_fixture.h"
#include "tests/support/b3sum.h"
#include "tests/support/u256_oracle.h"

namespace {

namespace v1 = zk_pow::v1::api::proof;
namespace cur = zk_pow::api::proof;
using Bytes = std::vector<uint8_t>;
using Digits = std::array<v1::GoldilocksField, 4>;

// One value per stage, paired by position with kRate: (2, 18), (3, 18), (7, 22). The commitment
// hashes the three pow values first and then the three rates, not pair by pair.
constexpr std::array<uint64_t, 3> kPow = {18, 18, 22};
constexpr std::array<uint64_t, 3> kRate = {2, 3, 7};

cur::IncompleteBlockHeader header() {
  return cur::IncompleteBlockHeader::from_bytes(lx_test::mock_header_bytes()).value();
}

// k 4096, rank 128, rows (1, 8) (8, 1) (8, 1), cols (1, 16) (16, 1) (16, 1); distinct
// digests; m 64, n 128, t_rows 8, t_cols 16.
Bytes public_data() {
  // The layout is 52 bytes of configuration, three 32-byte digests and four 32-bit integers: 52 +
  // 96 + 16 = 164. Integers are little-endian, so 0x10 in byte 1 is 16 * 256 = 4096 for k, and
  // 0x80 in byte 4 is the rank 128.
  Bytes b(52, 0);
  b[1] = 0x10;
  b[4] = 0x80;
  b[9] = 7;
  b[15] = 15;
  // The values run from 0xA0 to exactly 0xFF, so no byte repeats and a swapped or shifted digest
  // can't go unnoticed.
  for (int i = 0; i < 96; ++i) b.push_back(static_cast<uint8_t>(0xA0 + i));
  // m, n, t_rows and t_cols start at bytes 148, 152, 156 and 160. Their values all differ, so
  // exchanging two fields changes the result.
  for (uint32_t v : {64u, 128u, 8u, 16u})
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
  return b;
}

v1::PublicProofParams params() { return v1::PublicProofParams::from_bytes(header(), public_data()).value(); }

// Zeta is taken from a default record. That is enough here because these tests move the bytes and
// do not judge zeta.
v1::ZKProof record() {
  return v1::ZKProof::create({18, 18, 22}, {2, 3, 7}, v1::ZKProof().zeta().value(), Bytes{9, 8, 7, 6, 5});
}

// The header is not part of either byte string, so it has to be supplied separately, and both
// sides must use the same one.
std::string deserialize_error(const Bytes& public_bytes, const Bytes& proof_bytes) {
  const auto r = v1::deserialize(header(), public_bytes, proof_bytes);
  return r.ok() ? "ok" : r.error().message();
}

// BLAKE3 by b3sum of what is hashed, written in base p by Boost.Multiprecision.
Digits oracle_commitment(const std::string& tag, const Bytes& public_bytes, const std::array<uint64_t, 3>& pow,
                         const std::array<uint64_t, 3>& rate) {
  // The hashed order is tag, header, public data, pow bytes, rate bytes. The string is built by
  // hand so that the expected value does not depend on the code under test.
  Bytes hashed(tag.begin(), tag.end());
  const Bytes head = lx_test::mock_header_bytes();
  hashed.insert(hashed.end(), head.begin(), head.end());
  hashed.insert(hashed.end(), public_bytes.begin(), public_bytes.end());
  for (uint64_t bits : pow) hashed.push_back(static_cast<uint8_t>(bits));
  for (uint64_t bits : rate) hashed.push_back(static_cast<uint8_t>(bits));
  const std::string hex = lx_test::b3sum_hex(hashed);
  std::array<uint8_t, 32> digest{};
  // The bound on the hex length keeps substr and stoi within the text if the tool returns too
  // little. The remaining digest bytes then stay zero and the comparison in the test fails.
  for (size_t i = 0; i < digest.size() && 2 * i + 1 < hex.size(); ++i)
    digest[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  Digits out{};
  const std::array<uint64_t, 4> digits = lx_test::base_p_digits(digest);
  for (size_t i = 0; i < out.size(); ++i) {
    // from_canonical_u64 needs a value below the field's order, so each base-p digit is checked
    // before it is converted.
    EXPECT_LT(digits[i], v1::GoldilocksField::ORDER);
    out[i] = v1::GoldilocksField::from_canonical_u64(digits[i]);
  }
  return out;
}

TEST(V1ZKProofExchange, SerializeThenDeserializeGivesTheRecordAndParametersBack) {
  const v1::PublicProofParams p = params();
  const v1::ZKProof proof = record();
  const auto [public_bytes, proof_bytes] = v1::serialize(proof, p);
  // Comparing with the hand-built bytes fixes the wire layout itself. A round trip alone would
  // also pass if the writer and the reader shared the same mistake.
  EXPECT_EQ(public_bytes, public_data());
  EXPECT_EQ(proof_bytes, proof.to_bytes());
  // The 22 fixed bytes are 3 pow, 3 rate and 16 for the two 64-bit parts of zeta; the 5 proof
  // bytes follow.
  EXPECT_EQ(proof_bytes.size(), 22u + 5u);
  const auto back = v1::deserialize(header(), public_bytes, proof_bytes);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back->first, p);
  EXPECT_EQ(back->second, proof);
}

TEST(V1ZKProofExchange, ThePublicDataIsReadFirstThenTheProofData) {
  Bytes bad_origin = public_data();
  bad_origin[156] = 3;  // t_rows 3: no multiple of the rows pattern's period 8
  // One byte short of the fixed part. It is passed along with each bad public input too, so the
  // first two expectations show that the public data's error wins.
  const Bytes short_proof(21, 0);
  EXPECT_EQ(deserialize_error(bad_origin, short_proof), "t_rows must be a valid offset for rows_pattern");
  Bytes short_public = public_data();
  short_public.pop_back();
  EXPECT_EQ(deserialize_error(short_public, short_proof), "v1 public_data must be 164 bytes, got 163");
  EXPECT_EQ(deserialize_error(public_data(), short_proof),
            "proof_data too short: need at least 22 bytes for pow_bits/rate_bits/zeta header");
  // Twenty-two zero bytes are accepted, even though the stage values and zeta are all zero and no
  // proof bytes follow. Deserializing checks the form only; the stage pairs and zeta are refused
  // later, in prepare_verification.
  EXPECT_EQ(deserialize_error(public_data(), Bytes(22, 0)), "ok");
}

TEST(V1PublicDataCommitment, IsBlake3OfTagHeaderPublicDataAndStageBytesInBaseP) {
  EXPECT_EQ(v1::public_data_commitment(params(), kPow, kRate), oracle_commitment("V1", public_data(), kPow, kRate));
  // Only the low byte of each stage value is hashed.
  EXPECT_EQ(v1::public_data_commitment(params(), {18, 18 + 256, 22}, kRate),
            v1::public_data_commitment(params(), kPow, kRate));
}

TEST(V1PublicDataCommitment, DiffersFromTheCurrentCommitmentOfTheSameBytes) {
  // Without mixture-of-experts data the current wire bytes are these 164 bytes.
  const Bytes bytes = public_data();
  const auto current = cur::PublicProofParams::from_wire_bytes(header(), false, bytes.data(), bytes.size()).value();
  // The round trip proves that the current version hashes the same public bytes, which leaves the
  // tag, "V2" against "V1", as the only difference between the two commitments.
  ASSERT_EQ(current.to_wire_bytes().value(), bytes);
  const Digits current_commitment = cur::public_data_commitment(current, kPow, kRate).value();
  EXPECT_EQ(current_commitment, oracle_commitment("V2", bytes, kPow, kRate));
  EXPECT_NE(current_commitment, v1::public_data_commitment(params(), kPow, kRate));
}

TEST(V1PublicDataCommitment, EveryStageByteMovesIt) {
  std::vector<Digits> seen = {v1::public_data_commitment(params(), kPow, kRate)};
  for (size_t stage = 0; stage < 3; ++stage) {
    // Fresh copies for each stage keep the changes from adding up, so each new commitment differs
    // from the base in a single stage byte.
    std::array<uint64_t, 3> pow = kPow, rate = kRate;
    pow[stage] += 1;
    rate[stage] += 1;
    seen.push_back(v1::public_data_commitment(params(), pow, kRate));
    seen.push_back(v1::public_data_commitment(params(), kPow, rate));
  }
  // Seven commitments, the base plus two for each of three stages, give 21 pairs. Comparing them
  // all also shows that position counts: adding 1 to the first pow value and adding 1 to the
  // second must not give the same result.
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

}  // namespace
