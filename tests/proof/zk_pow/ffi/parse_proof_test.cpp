// parse_proof on real proofs of seeded matrices: patterns and origins, the
// replayed roots, and a table of single changes (from the proof's own faults to
// hostile field values), each with its exact message and never a crash.
#include "proof/zk_pow/ffi/parse_proof.h"

#include <gtest/gtest.h>

#include <functional>

#include "proof/zk_pow/ffi/certificate_version.h"
#include "tests/proof/support/moe_proof_fixture.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace pp = zk_pow::ffi::plain_proof;
using zk_pow::api::proof::PatternLevel;

namespace {

using Levels = std::array<PatternLevel, 3>;

// Returns only the outermost message; a deeper reason stays in the error's cause. "ok" stands for
// success, so one string comparison covers both outcomes.
std::string parse_error(const lx_test::ProofFixture& f) {
  auto r = pp::parse_proof(f.proof, f.parsed_header(), false);
  return r.ok() ? "ok" : r.error().message();
}

// One row of the table below. A row fills either the exact message or, when the message goes on
// with key bytes, its prefix. Rows that stop after the message leave the prefix empty.
struct ChangeCase {
  const char* name;
  std::function<void(lx_test::ProofFixture&)> change;
  std::string message;       // exact outermost message; empty: only "fails"
  std::string prefix = "";   // or: the message begins with this
};

class ParseChanges : public ::testing::TestWithParam<ChangeCase> {};

// Built once, on first use, and shared by the tests. It is returned as const, so a test that wants
// to change the proof takes its own copy with auto f = cutlass_fixture().
const lx_test::ProofFixture& cutlass_fixture() {
  static const lx_test::ProofFixture f = lx_test::make_proof(2, 128, 256, 0, 0);
  return f;
}

}  // namespace

TEST(ParseProof, CutlassTileGivesItsPatternsAndRoots) {
  const auto& f = cutlass_fixture();
  auto parsed = pp::parse_proof(f.proof, f.parsed_header(), false);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  const auto& pub = parsed->public_params;
  // A level is a step and a count. The row levels give 0 to 3, repeated at 16, so 0-3 and 16-19,
  // with a period of 32. The column levels give 0-3 and 32-35.
  EXPECT_EQ(pub.mining_config.rows_pattern.levels, (Levels{{{1, 4}, {16, 2}, {32, 1}}}));
  EXPECT_EQ(pub.mining_config.cols_pattern.levels, (Levels{{{1, 4}, {32, 2}, {64, 1}}}));
  EXPECT_EQ(pub.t_rows, 0u);
  EXPECT_EQ(pub.t_cols, 0u);
  EXPECT_EQ(pub.hash_a, f.proof.a.proof.root);
  // The parser derives the patterns from the index lists, so the rebuilt configuration has to
  // match the fixture's bytes exactly.
  const auto cfg = pub.mining_config.to_bytes();
  EXPECT_TRUE(std::equal(cfg.begin(), cfg.end(), f.config.begin()));
  // Parsing does not compute the jackpot hash. The 0xFF bytes form the largest possible number,
  // and the caller must replace them before testing against a target.
  for (uint8_t b : pub.hash_jackpot) EXPECT_EQ(b, 0xFF);
  ASSERT_EQ(parsed->private_params.s_a.size(), 8u);
  // Strip 4 belongs to the fifth tile row, which is matrix row 16 and not row 4, so its data
  // starts at 16 rows of 4096 bytes.
  EXPECT_TRUE(std::equal(parsed->private_params.s_a[4].begin(), parsed->private_params.s_a[4].end(),
                         f.a.begin() + 16 * 4096));
  // Salting changes the seeds only, none of the checks.
  EXPECT_TRUE(pp::parse_proof(f.proof, f.parsed_header(), true).ok());
}

TEST(ParseProof, ScatteredTileAndShiftedOrigins) {
  const auto f = lx_test::make_proof(0, 256, 512, 16, 2);
  auto parsed = pp::parse_proof(f.proof, f.parsed_header(), false);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  // Pairs of neighbouring columns, repeated eight times at steps of 32: 0, 1, 32, 33 and so on up
  // to 225. The origin of 2 is removed from the pattern and reported as t_cols.
  EXPECT_EQ(parsed->public_params.mining_config.cols_pattern.levels, (Levels{{{1, 2}, {32, 8}, {256, 1}}}));
  EXPECT_EQ(parsed->public_params.t_rows, 16u);
  EXPECT_EQ(parsed->public_params.t_cols, 2u);
  // Origin 4 is the next valid one for blocks of four: rows 4-7 and 20-23 fill part of the gap
  // that the tile at origin 0 leaves.
  const auto shifted = lx_test::make_proof(2, 128, 256, 4, 0);
  auto ok = pp::parse_proof(shifted.proof, shifted.parsed_header(), false);
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(ok->public_params.t_rows, 4u);
  // The builder never makes an origin of 2 for this layout; the parser refuses it.
  auto bad = lx_test::make_proof(2, 128, 256, 0, 0);
  // Rows 2-5 and 18-21 keep the right shape but overlap the tiles at origins 0 and 4. The Merkle
  // data still opens the old rows, so the expected message also shows that the origin is checked
  // before the strips are read.
  for (auto& r : bad.proof.a.row_indices) r += 2;
  EXPECT_EQ(parse_error(bad), "pattern parsing error: offset 2 is not valid for pattern");
}

TEST(ParseProof, CertificateVersions) {
  for (uint32_t v : {0u, 4u})
    EXPECT_EQ(pp::certificate_version_try_from(v).error().message(), "unknown certificate version: " + std::to_string(v));
  // Of the versions tested here, 3 is salted and 2 is not; parse_proof takes this distinction as
  // its last argument.
  EXPECT_TRUE(pp::is_salted(pp::certificate_version_try_from(3).value()));
  EXPECT_FALSE(pp::is_salted(pp::certificate_version_try_from(2).value()));
  auto f = cutlass_fixture();
  // Default-constructed parameters are enough: the eligibility check asks whether the proof has a
  // MoE part, not whether that part is valid.
  f.proof.moe = pp::MoEProofParams{};
  EXPECT_EQ(pp::check_cert_version_eligible(1, f.proof).error().message(),
            "proof requires certificate version >= 2, but the block requires version 1 (MoE proofs are only valid "
            "at or after the V2 crossover)");
  EXPECT_TRUE(pp::check_cert_version_eligible(2, f.proof).ok());
  EXPECT_EQ(pp::proof_for(cutlass_fixture().proof, pp::ProofSource::kRouting).error().message(),
            "ProofSource::Routing requested on a non-MoE PlainProof");
}

TEST_P(ParseChanges, RefusedWithItsMessage) {
  // auto copies the shared fixture, so the change stays within this case.
  auto f = cutlass_fixture();
  GetParam().change(f);
  const std::string got = parse_error(f);
  // Checked first because a row may leave both texts empty, and then being refused is all it asks
  // for.
  ASSERT_NE(got, "ok");
  if (!GetParam().message.empty()) {
    EXPECT_EQ(got, GetParam().message);
  }
  if (!GetParam().prefix.empty()) {
    EXPECT_EQ(got.substr(0, GetParam().prefix.size()), GetParam().prefix) << got;
  }
}

// The values above 32 or 16 bits are chosen so that cutting them down would give back the valid
// number: 2^32 + 128 becomes m = 128 and 65536 + 128 becomes rank 128. Only a range check made
// before narrowing can refuse them. The limits lie close by: row 128 is the first past m = 128,
// and leaf 512 the first past 128 * 4096 / 1024 leaves. The final lambda turns each row's name
// into the test name, which must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseChanges,
    ::testing::Values(
        ChangeCase{"FlippedAChunkByte", [](auto& f) { f.proof.a.proof.leaf_data[1][7] ^= 1; }, "",
                   "ensure_eq failed: Hash A mismatch, job_key=["},
        ChangeCase{"FlippedBtChunkByte", [](auto& f) { f.proof.bt.proof.leaf_data[0][3] ^= 0x40; }, "",
                   "ensure_eq failed: Hash B mismatch, job_key=["},
        ChangeCase{"FlippedASibling", [](auto& f) { f.proof.a.proof.siblings.back()[0] ^= 1; }, "",
                   "ensure_eq failed: Hash A mismatch, job_key=["},
        ChangeCase{"ARowAtM", [](auto& f) { f.proof.a.row_indices.back() = 128; },
                   "routing entry 128 out of range for t=128"},
        ChangeCase{"RepeatedRow", [](auto& f) { f.proof.a.row_indices[1] = f.proof.a.row_indices[0]; },
                   "pattern parsing error: Indices not strictly increasing"},
        ChangeCase{"NoRows", [](auto& f) { f.proof.bt.row_indices.clear(); }, "pattern parsing error: Empty indices"},
        ChangeCase{"NotPeriodic", [](auto& f) { f.proof.a.row_indices[7] = 21; }, "pattern parsing error"},
        // Fields chosen by the proof's bytes reach no division, shift or read before the limits.
        ChangeCase{"RankZero", [](auto& f) { f.proof.rank = 0; }, "Rank must be 2^5..2^10 || r=0"},
        ChangeCase{"KZero", [](auto& f) { f.proof.k = 0; }, "k must be >= 16r || k=0 r=128"},
        ChangeCase{"KNotMultipleOf64", [](auto& f) { f.proof.k = 4100; }, "k must be divisible by 64 || k=4100"},
        ChangeCase{"MAbove32Bits", [](auto& f) { f.proof.m = (uint64_t{1} << 32) + 128; },
                   "plain proof field m=4294967424 does not fit in 32 bits"},
        ChangeCase{"KAbove32Bits", [](auto& f) { f.proof.k = (uint64_t{1} << 32) + 4096; },
                   "plain proof field k=4294971392 does not fit in 32 bits"},
        ChangeCase{"RankAbove16Bits", [](auto& f) { f.proof.rank = 65536 + 128; },
                   "plain proof field rank=65664 does not fit in 16 bits"},
        ChangeCase{"BtRowAbove32Bits", [](auto& f) { f.proof.bt.row_indices[0] = uint64_t{1} << 32; },
                   "B^T row index 4294967296 does not fit in 32 bits"},
        ChangeCase{"NSmallerThanTile", [](auto& f) { f.proof.n = 30; }, "t_cols=0 + pattern max=35 must be < n=30"},
        ChangeCase{"LeafPastTree", [](auto& f) { f.proof.a.proof.leaf_indices.back() = f.proof.a.proof.total_leaves; },
                   "A Merkle proof: leaf index 512 out of range for 512 leaves"},
        ChangeCase{"LeavesUnsorted",
                   [](auto& f) { std::swap(f.proof.bt.proof.leaf_indices[0], f.proof.bt.proof.leaf_indices[1]); },
                   "B^T Merkle proof: leaf_indices must be sorted and unique"},
        ChangeCase{"LeafDataMissing", [](auto& f) { f.proof.a.proof.leaf_data.pop_back(); },
                   "A Merkle proof: leaf_indices and leaf_data must have the same length"},
        ChangeCase{"ChunkNotOpened",
                   [](auto& f) {
                     // Data and index are removed together so that the two lists keep equal
                     // lengths; otherwise the length check would answer first. The tree stays well
                     // formed, but a chunk that the tile's first row needs is not opened.
                     f.proof.a.proof.leaf_data.erase(f.proof.a.proof.leaf_data.begin());
                     f.proof.a.proof.leaf_indices.erase(f.proof.a.proof.leaf_indices.begin());
                   },
                   "Failed to extract strip"},
        ChangeCase{"SiblingsDropped", [](auto& f) { f.proof.a.proof.siblings.clear(); }, "Failed to compute CV"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseProof, ListToPattern) {
  // The first index becomes the offset and is subtracted from the rest, leaving the pattern 0-3
  // and 16-19.
  auto ok = pp::list_to_pattern({4, 5, 6, 7, 20, 21, 22, 23});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->second, 4u);
  // The gaps are 5 and then 2, which no repeated step can produce. The outer message is the
  // general one and the reason sits in its cause, which is why the NotPeriodic row above expects
  // only the general text.
  auto nested = pp::list_to_pattern({0, 5, 7});
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error().message(), "pattern parsing error");
  ASSERT_NE(nested.error().cause(), nullptr);
  EXPECT_EQ(nested.error().cause()->message(), "Pattern is not periodic");
}

// Offsets and tree sizes come from proof bytes: a product beyond 64 bits is an error, never
// a wrapped offset that lands on an opened chunk.
TEST(ParseProof, OffsetsAndTreeSizesBeyond64BitsAreErrors) {
  const auto& f = cutlass_fixture();
  const auto strips = pp::extract_strips(f.proof.a.proof, {uint64_t{1} << 62}, 4, 16);  // 2^64 wraps to chunk 0
  ASSERT_FALSE(strips.ok());
  EXPECT_EQ(strips.error().message(), "Failed to extract strip");
  ASSERT_NE(strips.error().cause(), nullptr);
  EXPECT_EQ(strips.error().cause()->message(), "row 4611686018427387904 of 4 bytes lies beyond 64 bits");

  pp::PlainProof p = f.proof;
  // 2^24 rows of 2^40 bytes make 2^64, which would wrap to a length of 0 in 64-bit arithmetic.
  p.k = uint64_t{1} << 40;
  p.m = uint64_t{1} << 24;
  const auto a = pp::padded_length(p, pp::ProofSource::kA);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().message(), "plain proof tree of 16777216 rows of 1099511627776 bytes does not fit in 64 bits");
  p.k = 4096;
  p.m = (uint64_t{1} << 52) - 1;  // its last bytes would round up past 2^64
  EXPECT_TRUE(pp::padded_length(p, pp::ProofSource::kA).ok());
  // One row more than the accepted count: 2^52 * 4096 is exactly 2^64, while the count before gave
  // 2^64 - 4096 and still fits.
  p.m = uint64_t{1} << 52;
  EXPECT_FALSE(pp::padded_length(p, pp::ProofSource::kA).ok());
  // The tree of B^T has a row for each column of B, so its length uses n = 256 where that of A
  // uses m.
  EXPECT_EQ(pp::padded_length(f.proof, pp::ProofSource::kBt).value(), 256u * 4096);
  // Without a MoE part the routing length is 0 and not an error, unlike proof_for, which refuses
  // the same source.
  EXPECT_EQ(pp::padded_length(f.proof, pp::ProofSource::kRouting).value(), 0u);
}

namespace {

using lx_test::MoeFixture;
using lx_test::make_moe_proof;

// Parses with salting on, unlike parse_error above. The header is stored as bytes in this fixture
// and has to decode before the parser can run.
std::string moe_parse_error(const MoeFixture& f) {
  auto r = pp::parse_proof(f.proof, zk_pow::api::proof::IncompleteBlockHeader::from_bytes(f.header).value(), true);
  return r.ok() ? "ok" : r.error().message();
}

}  // namespace

TEST(ParseProof, MixtureOfExpertsRoutingIsChecked) {
  const MoeFixture good = make_moe_proof();
  auto parsed = pp::parse_proof(good.proof, zk_pow::api::proof::IncompleteBlockHeader::from_bytes(good.header).value(),
                                true);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  ASSERT_TRUE(parsed->public_params.moe.has_value());
  // The tile's rows are given as tokens of the whole batch, here the eight odd ones routed to
  // expert 1, and not as positions within the expert's list.
  EXPECT_EQ(parsed->public_params.moe->outer_indices, (std::vector<uint32_t>{1, 3, 5, 7, 9, 11, 13, 15}));
  // Each of the four experts owns 64 of the 256 columns, so those of expert 1 start at 64.
  EXPECT_EQ(parsed->public_params.b_cols_indices().front(), 64u);
  EXPECT_EQ(parsed->private_params.s_routing.size(), 1u);

  // The routing entry of the tile's first token names another token.
  auto swapped = make_moe_proof([](std::vector<uint32_t>& r) { r[32] = 0; });
  // Expert 1's list starts at entry 32, as 128 entries are split among four experts. The fixture
  // applies this change to the routing before committing to it, so the tree is consistent and only
  // the comparison with the tile's tokens can notice.
  EXPECT_EQ(moe_parse_error(swapped),
            "ensure_eq failed: routing mismatch: routing[1][0] = 0 but outer_indices[0] = 1 || left = 0, right = 1");

  struct Case { const char* name; std::function<void(pp::PlainProof&)> change; std::string message; };
  // RoutingLeafFlipped touches byte 130, which lies in entry 32, the same entry as above, but
  // after the commitment was made. Its message is the hash mismatch, so the root is compared
  // before the routing entries are. In BtLeafCountOfTwoExperts, 128 chunks would cover two
  // experts' columns, where 256 rows of 1024 bytes need 256.
  const Case cases[] = {
      {"ExpertIdx", [](auto& p) { p.moe->expert_idx = 4; }, "Condition failed: `(moe.expert_idx as usize) < moe.e` (4 vs 4)"},
      {"OffsetCount", [](auto& p) { p.moe->routing_end_offsets.pop_back(); },
       "Condition failed: `moe.e == moe.routing_end_offsets.len()` (4 vs 3)"},
      {"ColumnOutsideExpert", [](auto& p) { p.bt.row_indices[0] = 10; },
       "B column index 10 out of range for expert 1 (expected [64, 128))"},
      {"ExpertsAbove16Bits", [](auto& p) { p.moe->e = 70000; }, "plain proof field e=70000 does not fit in 16 bits"},
      {"RoutingLeafFlipped", [](auto& p) { p.moe->routing_proof.leaf_data[0][130] ^= 1; },
       "ensure_eq failed: hash_routing mismatch between Blake evaluation and public commitment || left = ["},
      {"RoutingLeafMissing",
       [](auto& p) {
         // Both lists are emptied so that their lengths still agree and the check for an empty
         // opening is the one that answers.
         p.moe->routing_proof.leaf_indices.clear();
         p.moe->routing_proof.leaf_data.clear();
       },
       "routing Merkle proof: leaf_indices must be non-empty"},
      // Each tree has the chunks of its matrix: B^T those of all experts, routing those of its entries.
      {"BtLeafCountOfTwoExperts", [](auto& p) { p.bt.proof.total_leaves = 128; },
       "B^T Merkle proof: total_leaves 128 does not match 256 chunks of 256 rows of 1024 bytes"},
      {"RoutingLeafCount", [](auto& p) { p.moe->routing_proof.total_leaves = 2; },
       "routing Merkle proof: total_leaves 2 does not match 1 chunks of 128 rows of 4 bytes"},
  };
  for (const Case& c : cases) {
    // A new proof for each case keeps the changes apart.
    auto f = make_moe_proof();
    c.change(f.proof);
    const std::string got = moe_parse_error(f);
    ASSERT_NE(got, "ok") << c.name;
    // Compared as a prefix because the hash mismatch message goes on with the bytes of both
    // hashes.
    EXPECT_EQ(got.substr(0, c.message.size()), c.message) << c.name << ": " << got;
  }
}
