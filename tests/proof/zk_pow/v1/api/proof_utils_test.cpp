// The v1 records against the current ones they share bytes with, the compact target
// against Boost.Multiprecision, and the job key and commitment digests against b3sum.
#include "proof/zk_pow/v1/api/proof_utils.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <functional>
#include <string>
#include <vector>

#include "tests/proof/support/plain_proof_fixture.h"
#include "tests/support/b3sum.h"
#include "tests/support/u256_oracle.h"

namespace v1 = zk_pow::v1::api::proof;
namespace cur = zk_pow::api::proof;
using boost::multiprecision::cpp_int;

namespace {

// k 4096, rank 128, rows (1, 8) (8, 1) (8, 1), cols (1, 16) (16, 1) (16, 1).
std::vector<uint8_t> config_bytes() {
  // Integers are stored low byte first, so 0x10 in byte 1 is k = 4096 and 0x80 in byte 4 is rank
  // 128. Run lengths are stored less one: 7 in byte 9 means 8 rows and 15 in byte 15 means 16
  // columns. Bytes 20 to 51 are the reserved block.
  std::vector<uint8_t> b(52, 0);
  b[1] = 0x10;
  b[4] = 0x80;
  b[9] = 7;
  b[15] = 15;
  return b;
}

// The configuration, then distinct digests, m 64, n 128, t_rows 8, t_cols 16.
std::vector<uint8_t> public_bytes() {
  // The result is 52 + 96 + 16 = 164 bytes. The digest bytes count from 1 to 96, so hash_a starts
  // with 1, hash_b with 33 and hash_jackpot with 65, and a swapped or shifted field shows up. The
  // four integers start at bytes 148, 152, 156 and 160; the edits below rely on these offsets.
  std::vector<uint8_t> b = config_bytes();
  for (int i = 0; i < 96; ++i) b.push_back(static_cast<uint8_t>(i + 1));
  for (uint32_t v : {64u, 128u, 8u, 16u})
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
  return b;
}

cur::IncompleteBlockHeader header() {
  return cur::IncompleteBlockHeader::from_bytes(lx_test::mock_header_bytes()).value();
}

// Success becomes the text "ok", so one table column can hold both accepted and refused cases.
std::string config_error(const std::vector<uint8_t>& b) {
  auto r = v1::MiningConfiguration::from_bytes(b);
  return r.ok() ? "ok" : r.error().message();
}

// The header is passed beside the bytes, as the 164-byte form does not contain it.
std::string public_error(const std::vector<uint8_t>& b) {
  auto r = v1::PublicProofParams::from_bytes(header(), b);
  return r.ok() ? "ok" : r.error().message();
}

}  // namespace

// Both readers get the same edited bytes. Where an edit breaks several rules at once, the expected
// message also fixes which check runs first, so reordering the checks in from_bytes fails here.
TEST(V1MiningConfiguration, RefusesWhatTheCurrentReaderMayAccept) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* v1_error;
    const char* current_error;
  };
  const Case cases[] = {
      {"51 bytes", [](auto& b) { b.pop_back(); }, "Expected 52 bytes, got 51", "Expected 52 bytes, got 51"},
      {"byte 51 set", [](auto& b) { b[51] = 1; }, "Reserved field must be all zeros",
       "Reserved trailer bytes must be zero"},
      // MMA type 1 is reported before the broken pattern and the reserved byte.
      {"mma type 1",
       [](auto& b) {
         b[6] = 1;
         b[8] = 1;
         b[9] = 0;
         b[40] = 3;
       },
       "Invalid MMAType: 1", "Invalid MMAType: 1"},
      {"bad cols pattern before the reserved bytes",
       [](auto& b) {
         // Byte 17 gives the second column level a count of 2, while byte 16 leaves its stride at
         // 16, right after the first level's 16 columns. The two levels would then form one
         // unbroken run of 32, which has to be written as a single level.
         b[16] = 0;
         b[17] = 1;
         b[20] = 1;
       },
       "A single stride must not be broken", "A single stride must not be broken"},
      // A current mixture-of-experts record (e 4, top_k 2) is v1's reserved block.
      {"current MoE pair", [](auto& b) { b[20] = 4; b[22] = 2; }, "Reserved field must be all zeros", "ok"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the edits from adding up.
    auto bytes = config_bytes();
    c.edit(bytes);
    EXPECT_EQ(config_error(bytes), c.v1_error) << c.what;
    auto current = cur::MiningConfiguration::from_bytes(bytes);
    EXPECT_EQ(current.ok() ? "ok" : current.error().message(), c.current_error) << c.what;
  }
}

TEST(V1MiningConfiguration, ReadsTheSharedFieldsAsTheCurrentReaderDoes) {
  const auto v1c = v1::MiningConfiguration::from_bytes(config_bytes()).value();
  const auto curc = cur::MiningConfiguration::from_bytes(config_bytes()).value();
  EXPECT_EQ(v1c.k, curc.k);
  EXPECT_EQ(v1c.rank, curc.rank);
  EXPECT_EQ(v1c.rows_pattern, curc.rows_pattern);
  EXPECT_EQ(v1c.cols_pattern, curc.cols_pattern);
  EXPECT_EQ(v1c.to_bytes(), curc.to_bytes());
  EXPECT_EQ(v1c.dot_product_length(), 4096u);

  // The reserved block is written as stored, so a record built in memory keeps it.
  v1::MiningConfiguration odd = v1c;
  // from_bytes refuses a nonzero reserved byte, so this state can only be set on the record
  // itself. The block starts at byte 20, which puts reserved[31] at byte 51.
  odd.reserved[31] = 9;
  odd.k = 4100;
  EXPECT_EQ(odd.to_bytes()[51], 9);
  // The length is k less k mod rank: 4100 mod 128 is 4, which leaves 4096.
  EXPECT_EQ(odd.dot_product_length(), 4096u);
}

TEST(V1PublicProofParams, ReadsAndWritesTheFixedForm) {
  const auto p = v1::PublicProofParams::from_bytes(header(), public_bytes()).value();
  EXPECT_EQ(p.header, header());
  EXPECT_EQ(p.m, 64u);
  EXPECT_EQ(p.n, 128u);
  EXPECT_EQ(p.t_rows, 8u);
  EXPECT_EQ(p.t_cols, 16u);
  EXPECT_EQ(p.hash_a[0], 1);
  EXPECT_EQ(p.hash_b[0], 33);
  EXPECT_EQ(p.hash_jackpot[31], 96);
  const auto back = p.to_bytes();
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), public_bytes());
  // Each index is the origin plus a pattern offset: 8 + 0 to 8 + 7 for rows, and 16 + 0 to 16 + 15
  // for columns.
  EXPECT_EQ(p.a_rows_indices(), (std::vector<uint32_t>{8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(p.b_cols_indices().front(), 16u);
  EXPECT_EQ(p.b_cols_indices().back(), 31u);
  EXPECT_EQ(p.h(), 8u);
  EXPECT_EQ(p.w(), 16u);

  // The same bytes are the current reader's non-MoE core.
  const auto current =
      cur::PublicProofParams::from_wire_bytes(header(), false, public_bytes().data(), public_bytes().size()).value();
  EXPECT_EQ(current.to_wire_bytes().value(), public_bytes());
}

TEST(V1PublicProofParams, ChecksLengthConfigurationAndOriginsOnly) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* error;
  };
  // Overwrites four bytes in place, low byte first, so the length stays 164 and only the field
  // under test changes.
  auto set_u32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int s = 0; s < 4; ++s) b[at + s] = static_cast<uint8_t>(v >> (8 * s));
  };
  // An origin has to be a place where the pattern may start. With runs of 8 rows and 16 columns,
  // row 12 and column 8 fall inside a run and are refused, while row 64 is accepted even though it
  // equals m.
  const Case cases[] = {
      {"163 bytes", [](auto& b) { b.pop_back(); }, "v1 public_data must be 164 bytes, got 163"},
      {"165 bytes", [](auto& b) { b.push_back(0); }, "v1 public_data must be 164 bytes, got 165"},
      {"reserved byte", [](auto& b) { b[30] = 1; }, "Reserved field must be all zeros"},
      {"t_rows 12", [&](auto& b) { set_u32(b, 156, 12); }, "t_rows must be a valid offset for rows_pattern"},
      {"t_cols 8", [&](auto& b) { set_u32(b, 160, 8); }, "t_cols must be a valid offset for cols_pattern"},
      // Neither the sizes nor the tile's place in them are v1's reader's business.
      {"t_rows at m", [&](auto& b) { set_u32(b, 156, 64); }, "ok"},
      {"m and n 0", [&](auto& b) { set_u32(b, 148, 0); set_u32(b, 152, 0); }, "ok"},
  };
  for (const Case& c : cases) {
    auto bytes = public_bytes();
    c.edit(bytes);
    EXPECT_EQ(public_error(bytes), c.error) << c.what;
  }
  // The current reader refuses the tile that starts at m.
  auto at_m = public_bytes();
  // Rows 64 to 71 would lie wholly outside a matrix of rows 0 to 63. The origin itself suits the
  // pattern, so the bound on m is what refuses it.
  set_u32(at_m, 156, 64);
  auto current = cur::PublicProofParams::from_wire_bytes(header(), false, at_m.data(), at_m.size());
  ASSERT_FALSE(current.ok());
  EXPECT_EQ(current.error().message(), "t_rows=64 must be < m=64");
}

TEST(V1PublicProofParams, JobKeyAndCommitmentDigestsMatchB3sum) {
  auto p = v1::PublicProofParams::from_bytes(header(), public_bytes()).value();
  p.mining_config.reserved[5] = 0x5A;  // the job key hashes the reserved block as stored
  std::vector<uint8_t> key_input = lx_test::mock_header_bytes();
  const auto cfg = p.mining_config.to_bytes();
  key_input.insert(key_input.end(), cfg.begin(), cfg.end());
  // The header takes 76 bytes and the reserved block starts 20 bytes into the configuration, so
  // reserved[5] lands at 76 + 25. This confirms that the changed byte really is part of the hashed
  // input.
  EXPECT_EQ(key_input[76 + 25], 0x5A);
  const auto key = p.job_key();
  EXPECT_EQ(lx_test::to_hex(key.data(), 32), lx_test::b3sum_hex(key_input));

  // The two digests are chained: the first 32 bytes hash the job key and hash_b, the next 32 hash
  // that first digest and hash_a. The second therefore depends on both roots, and swapping the
  // roots would change both digests.
  const auto seeds = p.commitment_hash(key);
  std::vector<uint8_t> d1_input(key.begin(), key.end());
  d1_input.insert(d1_input.end(), p.hash_b.begin(), p.hash_b.end());
  EXPECT_EQ(lx_test::to_hex(seeds.data(), 32), lx_test::b3sum_hex(d1_input));
  std::vector<uint8_t> d2_input(seeds.begin(), seeds.begin() + 32);
  d2_input.insert(d2_input.end(), p.hash_a.begin(), p.hash_a.end());
  EXPECT_EQ(lx_test::to_hex(seeds.data() + 32, 32), lx_test::b3sum_hex(d2_input));

  // The current record of the same unsalted, non-MoE share derives the same pair.
  const auto current =
      cur::PublicProofParams::from_wire_bytes(header(), false, public_bytes().data(), public_bytes().size()).value();
  EXPECT_EQ(current.commitment_hash(key), seeds);
}

TEST(V1ProofUtils, CompactTargetsMatchBoostMultiprecision) {
  // The oracle: mantissa shifted by 8 (exponent - 3) bits, cut to 256 bits; zero for a
  // zero mantissa or exponent and for the sign bit.
  auto oracle = [](uint32_t bits) -> cpp_int {
    const uint32_t mantissa = bits & 0xFFFFFF, exponent = bits >> 24;
    if (mantissa == 0 || exponent == 0 || (mantissa & 0x800000) != 0) return 0;
    // Small exponents shift right and drop low bytes: 0x02123456 gives 0x1234 and 0x01123456 gives
    // 0x12.
    if (exponent <= 3) return cpp_int(mantissa) >> (8 * (3 - exponent));
    return (cpp_int(mantissa) << (8 * (exponent - 3))) & ((cpp_int(1) << 256) - 1);
  };
  // Several values sit at the edge of 256 bits. 0x22000001 shifts 1 by 248 bits and still fits,
  // while 0x22000100 and 0x23010000 move their only set bit to 2^256 or beyond and come out as
  // zero. 0x21FFFF00 and 0x04923456 have the sign bit set.
  const uint32_t cases[] = {0x207FFFFF, 0x1D00FFFF, 0x03123456, 0x02123456, 0x01123456, 0x04923456,
                            0x04800000, 0x23010000, 0x22000001, 0x22000100, 0x21FFFF00, 0x00123456,
                            0x1F000000, 0xFF7FFFFF};
  auto target = [](uint32_t bits) { return lx_test::to_cpp_int(zk_pow::v1::api::proof_utils::nbits_to_difficulty(bits)); };
  for (uint32_t bits : cases) EXPECT_EQ(target(bits), oracle(bits)) << std::hex << bits;
  // Fixed results back up the oracle, so a mistake shared by it and the function would still show.
  // Here the exponent 0x20 shifts by 8 * (32 - 3) = 232 bits.
  EXPECT_EQ(target(0x207FFFFF), cpp_int(0x7FFFFF) << 232);
  EXPECT_EQ(target(0x03123456), 0x123456);
  EXPECT_EQ(target(0x01123456), 0x12);
  EXPECT_EQ(target(0x04923456), 0);
  EXPECT_EQ(target(0x23010000), 0);
}

TEST(V1CompiledParams, FillTheCurrentRecordWithRawK) {
  auto p = v1::PublicProofParams::from_bytes(header(), public_bytes()).value();
  p.t_rows = 16;
  p.mining_config.k = 4100;  // raw k stays; the strips hold d = 4096 bytes
  const auto c = p.compile().value();
  EXPECT_EQ(c.a_rows_indices, (std::vector<uint64_t>{16, 17, 18, 19, 20, 21, 22, 23}));
  EXPECT_EQ(c.b_cols_indices.front(), 16u);
  EXPECT_EQ(c.k, 4100u);
  EXPECT_EQ(c.program.dot_product_length, 4096u);
  EXPECT_EQ(c.h, 8u);
  EXPECT_EQ(c.w, 16u);
  EXPECT_EQ(c.rank, 128u);
  EXPECT_EQ(c.job_key, p.job_key());
  EXPECT_EQ(c.commitment_hash, p.commitment_hash(p.job_key()));
  // The v1 record carries no expert fields, so the shared compiled record has to show them as
  // absent and zero.
  EXPECT_FALSE(c.a_inner_indices.has_value());
  EXPECT_EQ(c.expert_start_offset, 0u);

  // The strip length needs k mod rank, which has no value for rank 0, so compile has to return an
  // error.
  p.mining_config.rank = 0;
  auto r = p.compile();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "cannot compile public parameters with rank 0");
}

TEST(V1PrivateParams, CountsBeforeHashingAndTheExpectedRootOnTheLeft) {
  auto p = v1::PublicProofParams::from_bytes(header(), public_bytes()).value();
  p.m = p.n = 64;
  v1::PrivateProofParams priv;
  // The strip counts match the patterns' 8 rows and 16 columns, and each strip holds the full 4096
  // bytes that k and rank give.
  priv.s_a.assign(8, std::vector<uint8_t>(4096, 3));
  priv.s_b.assign(16, std::vector<uint8_t>(4096, 4));
  // The placeholder record overwrites both roots, and then checks out.
  const auto filled = p.fill_dummy_merkle_proof(priv).value();
  const auto program = p.compile().value().program;
  EXPECT_EQ(filled.external_msgs.size(), program.num_external_msgs);
  EXPECT_EQ(filled.external_cvs.size(), program.num_external_cvs);
  EXPECT_NE(p.hash_a[0], 1);
  ASSERT_TRUE(p.sanity_check_private_params(filled).ok());

  auto short_msgs = filled;
  short_msgs.external_msgs.pop_back();
  short_msgs.s_a.clear();  // would fail the program's strip count, were it run
  const std::string n = std::to_string(program.num_external_msgs);
  const std::string m = std::to_string(program.num_external_msgs - 1);
  // The expected count is on the left and the found count on the right. Getting this message
  // despite the empty s_a shows that the counts are compared before the program runs.
  EXPECT_EQ(p.sanity_check_private_params(short_msgs).error().message(),
            "ensure_eq failed: external_msgs length mismatch expected=" + n + ", found=" + m + " || left = " + n +
                ", right = " + m);

  auto other = filled;
  // One changed byte in A's first strip gives A a different root, while B's strips stay as they
  // were.
  other.s_a[0][0] = 9;
  // computed keeps the roots of the unchanged strips. moved takes the roots of the changed ones,
  // which supplies the value the check should recompute and print on the right.
  const auto computed = p;
  auto moved = p;
  ASSERT_TRUE(moved.fill_dummy_merkle_proof(other).ok());
  const auto r = computed.sanity_check_private_params(other);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "ensure_eq failed: hash_a mismatch || left = " + platform::byte_list_text(p.hash_a) +
                                     ", right = " + platform::byte_list_text(moved.hash_a));
}

TEST(V1CompiledParams, AnOriginThatWrapsPast32BitsIsRefused) {
  auto p = v1::PublicProofParams::from_bytes(header(), public_bytes()).value();
  // Set on the record directly, the origin does not pass through from_bytes and its check. It
  // equals 4294967292, so four rows fit below 2^32 and the other four wrap round to 0.
  p.t_rows = 0xFFFFFFF8u + 4;  // rows ..., 2^32 - 1, then 0, 1, 2, 3
  const auto rows = p.a_rows_indices();
  EXPECT_EQ(rows.front(), 0xFFFFFFFCu);
  EXPECT_EQ(rows.back(), 3u);
  auto r = p.compile();
  ASSERT_FALSE(r.ok());
  // compile compares neighbouring rows, and the first pair out of order is the one at the wrap.
  // Without this refusal, rows from both ends of the 32-bit range would count as one tile.
  EXPECT_EQ(r.error().message(), "opened rows must be strictly ascending: row 0 after row 4294967295");
}
