// Wire form of the public parameters (sizes, tail, origins, round trip), the job
// key against b3sum, and which inputs move which noise seed.
#include "proof/zk_pow/api/public_params.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/proof/support/plain_proof_fixture.h"
#include "tests/support/b3sum.h"

using zk_pow::api::proof::IncompleteBlockHeader;
using zk_pow::api::proof::MiningConfiguration;
using zk_pow::api::proof::MoEParams;
using zk_pow::api::proof::MoeConfig;
using zk_pow::api::proof::PeriodicPattern;
using zk_pow::api::proof::PublicProofParams;

namespace {

// The list must be one that from_list accepts, as the result is unwrapped without a check.
PeriodicPattern pattern(std::vector<uint32_t> offsets) { return PeriodicPattern::from_list(offsets).value(); }

// Builds the record without a MoE part that the other cases start from. The header, tile origin
// and salt flag keep their defaults, so a test that needs one sets it itself. The three digests
// use byte ranges that do not meet (0 to 31, 100 to 131, 200 to 231), so two digests swapped on
// the wire would break the round trip.
PublicProofParams cutlass_params() {
  PublicProofParams p;
  p.mining_config.k = 4096;
  p.mining_config.rank = 128;
  p.mining_config.rows_pattern = pattern({0, 1, 2, 3, 16, 17, 18, 19});
  p.mining_config.cols_pattern = pattern({0, 1, 2, 3, 32, 33, 34, 35});
  p.m = 1024;
  p.n = 512;
  for (int i = 0; i < 32; ++i) {
    p.hash_a[i] = static_cast<uint8_t>(i);
    p.hash_b[i] = static_cast<uint8_t>(100 + i);
    p.hash_jackpot[i] = static_cast<uint8_t>(200 + i);
  }
  return p;
}

// e = 2 experts, c = 3 outer indices: 199 + 8 + 12 = 219 bytes.
PublicProofParams moe_params() {
  PublicProofParams p = cutlass_params();
  // Two experts with top_k 1, which fixes the number of routing offsets at two. The last offset,
  // 1024, is m * top_k, and the first, 600, is where expert 1's region begins.
  p.mining_config.moe = MoeConfig{2, 1};
  MoEParams moe;
  moe.expert_idx = 1;
  moe.routing_offsets = {600, 1024};
  moe.hash_routing[0] = 0xAB;
  moe.outer_indices = {5, 9, 700};
  p.moe = moe;
  return p;
}

IncompleteBlockHeader mock_header() {
  return IncompleteBlockHeader::from_bytes(lx_test::mock_header_bytes()).value();
}

// Folds acceptance and refusal into one string, so that a table can hold "ok" beside the error
// texts.
std::string read_error(const std::vector<uint8_t>& bytes) {
  auto r = PublicProofParams::from_wire_bytes(IncompleteBlockHeader{}, false, bytes.data(), bytes.size());
  return r.ok() ? "ok" : r.error().message();
}

std::string b3sum_hex(const std::vector<uint8_t>& data) { return lx_test::b3sum_hex(data); }

std::string hex(const zk_pow::api::proof::Digest32& d) { return lx_test::to_hex(d.data(), d.size()); }

}  // namespace

TEST(PublicParamsWire, CoreRecordRoundTripsAndRefusesAnExtraByte) {
  const PublicProofParams p = cutlass_params();
  auto bytes = p.to_wire_bytes();
  ASSERT_TRUE(bytes.ok());
  ASSERT_EQ(bytes->size(), 164u);
  // Equality with p needs the same header and salt flag that cutlass_params leaves at their
  // defaults, because the reader takes both from its caller.
  auto back = PublicProofParams::from_wire_bytes(IncompleteBlockHeader{}, false, bytes->data(), bytes->size());
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, p);
  auto split = PublicProofParams::mining_config_and_jackpot_from_wire_bytes(bytes->data(), bytes->size());
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(split->first, p.mining_config);
  EXPECT_EQ(split->second, p.hash_jackpot);

  // Without a MoE config, one byte past the 164-byte core already counts as a tail, so the refusal
  // names the config and not the length.
  auto longer = *bytes;
  longer.push_back(0);
  EXPECT_EQ(read_error(longer), "public_data has a MoE tail but mining_config is not GROUPED_GEMM");
  auto shorter = *bytes;
  shorter.pop_back();
  EXPECT_EQ(read_error(shorter), "public_data too short: need at least 164 bytes");
  EXPECT_EQ(PublicProofParams::mining_config_and_jackpot_from_wire_bytes(shorter.data(), shorter.size()).error().message(),
            "public_data too short: need at least 164 bytes");
}

TEST(PublicParamsWire, MoeTailSizesAndLimits) {
  const PublicProofParams p = moe_params();
  auto bytes = p.to_wire_bytes();
  ASSERT_TRUE(bytes.ok()) << bytes.error().message();
  ASSERT_EQ(bytes->size(), 219u);
  auto back = PublicProofParams::from_wire_bytes(IncompleteBlockHeader{}, true, bytes->data(), bytes->size());
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back->moe, p.moe);
  // moe_params leaves the flag unset, so the true seen here comes from the argument and not from
  // the bytes.
  EXPECT_TRUE(back->salted);

  // The expected length follows from the count byte: 207 bytes up to and including it, plus 3
  // indices of 4 bytes. One byte less or more is refused, so nothing can trail the record.
  auto b218 = *bytes, b220 = *bytes;
  b218.pop_back();
  b220.push_back(0);
  EXPECT_EQ(read_error(b218), "MoE public_data length mismatch: expected 219 bytes, got 218");
  EXPECT_EQ(read_error(b220), "MoE public_data length mismatch: expected 219 bytes, got 220");
  auto c129 = *bytes;
  // This is index 206. With 129 there the record would need 207 + 4 * 129 = 723 bytes, yet the
  // error names the limit of 128, so that limit is checked before the length.
  c129[164 + 2 + 8 + 32] = 129;  // the count byte
  EXPECT_EQ(read_error(c129), "outer_indices length 129 exceeds max 128");
  // 200 bytes end before the count byte at index 206, so the full length cannot be worked out yet.
  std::vector<uint8_t> truncated(bytes->begin(), bytes->begin() + 200);
  EXPECT_EQ(read_error(truncated), "MoE public_data truncated (need 207 bytes after core)");
  auto core = *bytes;
  core.resize(164);
  EXPECT_EQ(read_error(core), "mining_config selects GROUPED_GEMM but public_data has no MoE tail");

  // The writer refuses inconsistent sets too. Each case starts again from p, since a change left
  // over from the case before could be reported first.
  PublicProofParams bad = p;
  bad.moe->routing_offsets.push_back(5);
  EXPECT_EQ(bad.to_wire_bytes().error().message(), "routing_offsets length 3 must equal the number of experts 2");
  bad = p;
  bad.moe->outer_indices.assign(129, 0);
  EXPECT_EQ(bad.to_wire_bytes().error().message(), "outer_indices length 129 exceeds max 128");
  bad = p;
  bad.moe.reset();
  EXPECT_EQ(bad.to_wire_bytes().error().message(), "MoEParams presence must match mining_config.moe presence");
}

TEST(PublicParamsWire, TileOriginsAndSizes) {
  struct Case { uint32_t t_rows, t_cols; const char* message; };
  // Origin 4 lies in the gap between the runs 0 to 3 and 16 to 19, while 2 and 5 fall inside a
  // group of four. 1024 and 512 start a fresh repeat of their pattern, so only the bounds refuse
  // them, and as they equal m and n they show that the bounds are exclusive.
  const Case cases[] = {
      {4, 0, "ok"},
      {2, 0, "t_rows must be a valid offset for rows_pattern"},
      {0, 5, "t_cols must be a valid offset for cols_pattern"},
      {1024, 0, "t_rows=1024 must be < m=1024"},
      {0, 512, "t_cols=512 must be < n=512"},
  };
  for (const Case& c : cases) {
    PublicProofParams p = cutlass_params();
    p.t_rows = c.t_rows;
    p.t_cols = c.t_cols;
    // The writer accepts each of these origins, so value() succeeds and the message comes from the
    // reader.
    EXPECT_EQ(read_error(p.to_wire_bytes().value()), c.message) << c.t_rows << "," << c.t_cols;
  }
  // 164 is the core alone, 199 a MoE record before its offsets and indices are added, and 4807 the
  // largest: 199 + 4 * (1024 experts + 128 outer indices). Sizes 165 and 198 fall in the gap
  // between the two forms.
  for (size_t len : {164, 199, 4807}) EXPECT_TRUE(PublicProofParams::is_valid_wire_size(len)) << len;
  for (size_t len : {163, 165, 198, 4808}) EXPECT_FALSE(PublicProofParams::is_valid_wire_size(len)) << len;
}

TEST(PublicParams, IndexListsAndRoutingSizes) {
  PublicProofParams p = moe_params();
  p.t_rows = 4;
  p.t_cols = 4;
  // With a MoE part, pattern offsets plus t_rows give positions inside the expert's region, while
  // the rows of A are the outer indices.
  EXPECT_EQ(p.a_inner_indices(), (std::vector<uint32_t>{4, 5, 6, 7, 20, 21, 22, 23}));
  EXPECT_EQ(p.a_rows_indices(), p.moe->outer_indices);
  // Expert 1's columns follow the 512 of expert 0, so t_cols 4 becomes 4 + 1 * 512.
  EXPECT_EQ(p.b_cols_indices().front(), 4u + 512u);
  // There are m * top_k entries before padding: 1024 * 1 needs none, while 7 * 3 = 21 below is
  // padded to 32.
  EXPECT_EQ(p.padded_routing_entries(), std::optional<uint64_t>(1024));
  EXPECT_EQ(p.moe->expert_start_offset(), 600u);
  p.mining_config.moe->top_k = 3;
  p.m = 7;
  EXPECT_EQ(p.padded_routing_entries(), std::optional<uint64_t>(32));
}

TEST(PublicParams, JobKeyIsPlainBlake3OfHeaderAndConfig) {
  PublicProofParams p = cutlass_params();
  p.header = mock_header();
  std::vector<uint8_t> input;
  // Header first, then config, with nothing between them. Neither m, n nor the digests are in the
  // input, so they cannot move the key.
  const auto h = p.header.to_bytes();
  const auto c = p.mining_config.to_bytes();
  input.insert(input.end(), h.begin(), h.end());
  input.insert(input.end(), c.begin(), c.end());
  EXPECT_EQ(hex(p.job_key()), b3sum_hex(input));
}

TEST(PublicParams, SeedsDependOnTheDocumentedInputsOnly) {
  const PublicProofParams base = cutlass_params();
  // One key serves all the variants, so a seed that moves does so through commitment_hash and not
  // through the key.
  const auto key = base.job_key();
  auto seeds = [&](const PublicProofParams& p) { return p.commitment_hash(key); };
  // The first 32 bytes are B's seed and the rest A's.
  auto b_seed = [](const auto& s) { return std::vector<uint8_t>(s.begin(), s.begin() + 32); };
  auto a_seed = [](const auto& s) { return std::vector<uint8_t>(s.begin() + 32, s.end()); };

  PublicProofParams legacy_m = base;
  legacy_m.m += 64;
  EXPECT_EQ(seeds(legacy_m), seeds(base));  // unsalted: dimensions do not enter

  PublicProofParams salted = base;
  salted.salted = true;
  // With the salt on, m moves A's seed only, while n moves both. This fits a chain in which n
  // enters B's seed and B's seed feeds A's.
  PublicProofParams salted_m = salted, salted_n = salted;
  salted_m.m += 64;
  salted_n.n += 64;
  EXPECT_NE(seeds(salted), seeds(base));
  EXPECT_EQ(b_seed(seeds(salted_m)), b_seed(seeds(salted)));
  EXPECT_NE(a_seed(seeds(salted_m)), a_seed(seeds(salted)));
  EXPECT_NE(b_seed(seeds(salted_n)), b_seed(seeds(salted)));
  EXPECT_NE(a_seed(seeds(salted_n)), a_seed(seeds(salted)));

  PublicProofParams other_a = base;
  other_a.hash_a[5] ^= 1;
  EXPECT_EQ(b_seed(seeds(other_a)), b_seed(seeds(base)));
  EXPECT_NE(a_seed(seeds(other_a)), a_seed(seeds(base)));
}

// The seeds the verifier derives are the miner's: same salts, same chain.
#include "host/lx_noise.h"
#include "proof/zk_pow/api/seed_salts.h"
#include "proof/zk_pow/ffi/parse_proof.h"

TEST(PublicParams, SeedsEqualTheMinersSeedChain) {
  EXPECT_TRUE(std::equal(std::begin(PEARL_SEED_SALT_A), std::end(PEARL_SEED_SALT_A),
                         zk_pow::api::proof_utils::pearl_seed_salt_a().begin()));
  EXPECT_TRUE(std::equal(std::begin(PEARL_SEED_SALT_B), std::end(PEARL_SEED_SALT_B),
                         zk_pow::api::proof_utils::pearl_seed_salt_b().begin()));
  // Both modes must agree byte for byte, or the verifier would derive other seeds than the miner
  // used.
  for (bool salted : {false, true}) {
    PublicProofParams p = cutlass_params();
    p.header = mock_header();
    p.salted = salted;
    const auto key = p.job_key();
    uint8_t b_seed[32], a_seed[32];
    pearl_derive_noise_seeds(key.data(), p.hash_a.data(), p.hash_b.data(), static_cast<int>(p.m),
                             static_cast<int>(p.n), salted ? 1 : 0, b_seed, a_seed);
    const auto seeds = p.commitment_hash(key);
    EXPECT_TRUE(std::equal(b_seed, b_seed + 32, seeds.begin())) << salted;
    EXPECT_TRUE(std::equal(a_seed, a_seed + 32, seeds.begin() + 32)) << salted;
  }
}

TEST(PublicParams, PrivateParamsCheckAndDummyFill) {
  const auto f = lx_test::make_proof(2, 128, 256, 0, 0);
  auto parsed = zk_pow::ffi::plain_proof::parse_proof(f.proof, f.parsed_header(), false).value();
  EXPECT_TRUE(parsed.public_params.sanity_check_private_params(parsed.private_params).ok());

  auto fewer = parsed.private_params;
  // pop_back on an empty vector is undefined and n - 1 would wrap, so the proof must bring at
  // least one external value.
  ASSERT_FALSE(fewer.external_cvs.empty());
  const size_t n = fewer.external_cvs.size();
  fewer.external_cvs.pop_back();
  EXPECT_EQ(parsed.public_params.sanity_check_private_params(fewer).error().message(),
            "ensure_eq failed: external_cvs length mismatch expected=" + std::to_string(n) + ", found=" +
                std::to_string(n - 1) + " || left = " + std::to_string(n) + ", right = " + std::to_string(n - 1));
  auto changed = parsed.private_params;
  // One flipped bit in A's data no longer matches hash_a. The digests printed after the prefix
  // depend on the fixture, so only the prefix is compared.
  changed.s_a[0][0] ^= 1;
  const std::string prefix = "ensure_eq failed: hash_a mismatch || left = [";
  EXPECT_EQ(parsed.public_params.sanity_check_private_params(changed).error().message().substr(0, prefix.size()), prefix);

  PublicProofParams dummy = parsed.public_params;
  // The fill rewrites hash_a in dummy as well as returning new private parameters. The two belong
  // together: the filled set is checked against dummy, not against the parsed parameters.
  auto filled = dummy.fill_dummy_merkle_proof(parsed.private_params);
  ASSERT_TRUE(filled.ok()) << filled.error().message();
  EXPECT_NE(dummy.hash_a, parsed.public_params.hash_a);  // zero externals give another root
  EXPECT_TRUE(dummy.sanity_check_private_params(filled.value()).ok());
}

TEST(PublicParams, TilesAtValidOrigins) {
  const PeriodicPattern p = pattern({0, 1, 2, 3, 16, 17, 18, 19});
  // Origins 16 to 28 are missing because the tiles at 0 to 12 already cover those rows. The end,
  // 40, is exclusive and limits the origin, not the reach: the tile at 36 runs to 55.
  const auto tiles = zk_pow::api::proof::enumerate_tiles(p, {0, 1, 2, 3, 16, 17, 18, 19}, 0, 40);
  ASSERT_EQ(tiles.size(), 6u);  // origins 0, 4, 8, 12, 32, 36
  EXPECT_EQ(tiles[1].front(), 4u);
  EXPECT_EQ(tiles[5].back(), 36u + 19u);
}
