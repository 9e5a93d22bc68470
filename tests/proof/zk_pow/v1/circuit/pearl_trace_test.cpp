// Legacy trace generation: the private shapes as error values with the trace generator's
// texts (and, past them, its preconditions as stops), the noise's refusal of a rank that
// is no power of two returned as a value, the 40 public inputs (the jackpot hash by a
// second road: compute_jackpot and the keyed hash), the blinding cells (one seed, one
// trace; another changes only them and the byte table's counts; a word at or above p is
// redrawn), the table columns of the first rows, and the counting rule of the lookup
// frequencies over legacy rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/v1/circuit/chip/jackpot/jackpot.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "tests/proof/support/pearl_stark_checks.h"
#include "tests/proof/support/v1_share_fixture.h"
#include "tests/proof/support/v1_stark_fixture.h"
#include "tests/support/fatal.h"

namespace {

namespace pt = zk_pow::v1::circuit::pearl_trace;
namespace ps = zk_pow::v1::circuit::pearl_stark;
using F = snark_field::GoldilocksField;
using L = lx_test::V1Layout;
using zk_pow::api::proof::PrivateProofParams;
using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::Lookup;

std::vector<uint32_t> words_of(const zk_pow::api::proof::Digest32& d) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < 8; ++i)
    out.push_back(d[4 * i] | d[4 * i + 1] << 8 | d[4 * i + 2] << 16 | uint32_t{d[4 * i + 3]} << 24);
  return out;
}

std::vector<uint32_t> pi_words(std::span<const F> pis, size_t offset) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < 8; ++i) out.push_back(static_cast<uint32_t>(pis[offset + i].to_canonical_u64()));
  return out;
}

const lx_test::V1PearlShare& share() { return lx_test::mined_v1_trace().share; }

}  // namespace

TEST(V1PearlTrace, PrivateShapesAreErrorValuesAndThenStops) {
  struct Case {
    const char* name;
    std::function<void(PrivateProofParams&)> edit;
    std::string error, stop;
  };
  const std::vector<Case> cases = {
      {"h - 1 strips of A", [](PrivateProofParams& p) { p.s_a.pop_back(); },
       "ensure_eq failed: s_a must have h strips || left = 7, right = 8",
       "assertion `left == right` failed: s_a must have h strips\n  left: 7\n right: 8"},
      {"w + 1 strips of B", [](PrivateProofParams& p) { p.s_b.push_back(p.s_b[0]); },
       "ensure_eq failed: s_b must have w strips || left = 9, right = 8",
       "assertion `left == right` failed: s_b must have w strips\n  left: 9\n right: 8"},
      {"an A strip one byte short", [](PrivateProofParams& p) { p.s_a[2].pop_back(); },
       "strips has length=1023 but should be 1024",
       "assertion `left == right` failed: strips has length=1023 but should be 1024\n  left: 1023\n right: 1024"},
      {"a B strip one byte short (A checked first)",
       [](PrivateProofParams& p) {
         p.s_b[3].pop_back();
         p.s_a[5].push_back(0);
       },
       "strips has length=1025 but should be 1024",
       "assertion `left == right` failed: strips has length=1025 but should be 1024\n  left: 1025\n right: 1024"},
      {"one external chaining value missing", [](PrivateProofParams& p) { p.external_cvs.pop_back(); },
       "ensure_eq failed: external_cvs length mismatch expected=2, found=1 || left = 2, right = 1", ""},
      {"an external message too many", [](PrivateProofParams& p) { p.external_msgs.emplace_back(); },
       "ensure_eq failed: external_msgs length mismatch expected=0, found=1 || left = 0, right = 1", ""},
  };
  const ps::PearlStark stark = lx_test::v1_stark(share());
  for (const Case& c : cases) {
    PrivateProofParams priv = share().parsed.private_params;
    ASSERT_TRUE(pt::check_private_shapes(share().compiled, priv).ok());
    c.edit(priv);
    const auto status = pt::check_private_shapes(share().compiled, priv);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error().message(), c.error) << c.name;
    snark::util::TimingTree timing;
    if (c.stop.empty()) {
      // Past the stops, the trace generator refuses the lists with the same error.
      const auto trace = stark.generate_trace(share().parsed.public_params, priv, timing);
      ASSERT_FALSE(trace.ok()) << c.name;
      EXPECT_EQ(trace.error().message(), c.error) << c.name;
    } else {
      SCOPED_TRACE(c.name);
      EXPECT_FATAL((void)stark.generate_trace(share().parsed.public_params, priv, timing), c.stop);
    }
  }
  // A rank of 0 stops before the counts; a stark without its configuration stops.
  ps::PearlStark zero_rank = stark;
  auto config = *stark.config;
  config.compiled.rank = 0;
  zero_rank.config = std::make_shared<const ps::PearlStarkConfig>(std::move(config));
  snark::util::TimingTree timing;
  PrivateProofParams short_a = share().parsed.private_params;
  short_a.s_a.pop_back();
  EXPECT_FATAL((void)zero_rank.generate_trace(share().parsed.public_params, short_a, timing),
               "attempt to calculate the remainder with a divisor of zero");
  EXPECT_FATAL((void)ps::PearlStark{}.generate_trace(share().parsed.public_params, short_a, timing),
               "generate_trace needs a PearlStark with its configuration");
}

// A rank that is no power of two passes the row program and fails at the noise: without
// the parameter limits (the prove road of a caller that skips them) this is an error value.
TEST(V1PearlTrace, TheNoiseRefusalIsAnErrorValue) {
  const auto s = lx_test::make_v1_share(16, 16, 1024, 96, lx_test::index_run(0, 8), lx_test::index_run(0, 8));
  const auto parsed = lx_test::v1_pearl_share(s.proof, s.header);
  const ps::PearlStark stark = lx_test::v1_stark(parsed);
  ASSERT_EQ(stark.config->compiled.rank, 96u);
  snark::util::TimingTree timing;
  const auto trace = stark.generate_trace(parsed.parsed.public_params, parsed.parsed.private_params, timing);
  ASSERT_FALSE(trace.ok());
  EXPECT_EQ(trace.error().message(), "rank must be a power of two >= 2 for the noise || r=96");
}

TEST(V1PearlTrace, PublicInputs) {
  const auto& t = lx_test::mined_v1_trace();
  const auto& pub = t.share.parsed.public_params;
  const auto pis = t.public_inputs();
  ASSERT_EQ(pis.size(), 40u);
  EXPECT_EQ(pi_words(pis, 0), words_of(t.share.compiled.job_key));
  EXPECT_EQ(pi_words(pis, 8), words_of(t.share.compiled.a_noise_seed()));
  EXPECT_EQ(pi_words(pis, 16), words_of(pub.hash_a));
  EXPECT_EQ(pi_words(pis, 24), words_of(pub.hash_b));
  // The jackpot hash: the trace's compression on row E − 1, and the plain verifier's words
  // hashed here; on the last padded row the outputs are something else.
  const auto& priv = t.share.parsed.private_params;
  const auto noise = lx_test::fixture_value(zk_pow::v1::circuit::pearl_noise::compute_noise(t.share.compiled));
  const auto words = zk_pow::v1::circuit::chip::jackpot::compute_jackpot(t.share.compiled, priv.s_a, priv.s_b, noise);
  const auto hash = words_of(zk_pow::api::proof_utils::compute_jackpot_hash(words, t.share.compiled.a_noise_seed()));
  EXPECT_EQ(pi_words(pis, 32), hash);
  std::vector<uint32_t> last_row;
  for (size_t k = 0; k < 8; ++k)
    last_row.push_back(static_cast<uint32_t>(t.row(t.rows() - 1)[L::kXorOutputs + k].to_canonical_u64()));
  EXPECT_NE(last_row, hash);
}

// One seed gives one trace; another changes only the 24 blinding cells (bytes, in columns
// 53..60 of rows E − 8 .. E − 6) and, since the byte table counts them, column 1.
TEST(V1PearlTrace, BlindingCellsAloneDependOnTheSeed) {
  const auto& a = lx_test::mined_v1_trace();
  lx_test::expect_seed_changes_only_blinding<L>(a, lx_test::generate_v1_trace(share(), 1),
                                                lx_test::generate_v1_trace(share(), 6), 2184);
}

// A blinding word at or above p is replaced by a fresh draw (r·p's high half, a draw whose
// low half is above p − 1 rejected), not reduced; only the value's low byte is written.
TEST(V1PearlTrace, BlindingRedrawsAWordAboveP) {
  std::vector<uint8_t> bytes(192, 0);
  const uint64_t words[3] = {~uint64_t{0}, 0x0123456789abcdefu, F::ORDER};
  for (size_t w = 0; w < 3; ++w)
    for (size_t i = 0; i < 8; ++i) bytes[8 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
  // Draws: 1 (r·p = 2^64 − 2^32 + 1 low: rejected), then 0xdeadbeef12345678 (kept), then
  // 2 (low 2^64 − 2^33 + 2: kept, value 1).
  const std::vector<uint64_t> draws = {1, 0xdeadbeef12345678u, 2};
  auto next = std::make_shared<size_t>(0);
  const pt::RandomSource random{[bytes](std::span<uint8_t> out) { std::copy(bytes.begin(), bytes.end(), out.begin()); },
                                [draws, next] { return draws.at((*next)++); }};
  const ps::PearlStark stark = lx_test::v1_stark(share());
  snark::util::TimingTree timing;
  const auto t = lx_test::fixture_value(
      stark.generate_trace(share().parsed.public_params, share().parsed.private_params, timing, random));
  EXPECT_EQ(*next, 3u);
  auto high = [](uint64_t r) {
    return static_cast<uint64_t>((static_cast<unsigned __int128>(r) * F::ORDER) >> 64);
  };
  const size_t row = 2184 - 8;
  EXPECT_EQ(t.trace[row][L::kInputBytes].to_canonical_u64(), high(0xdeadbeef12345678u) & 0xff);
  EXPECT_EQ(t.trace[row][L::kInputBytes + 1].to_canonical_u64(), 0xefu);
  EXPECT_EQ(t.trace[row][L::kInputBytes + 2].to_canonical_u64(), high(2) & 0xff);
  EXPECT_EQ(t.trace[row][L::kInputBytes + 3].to_canonical_u64(), 0u);
}

TEST(V1PearlTrace, TableColumnsOfTheFirstRows) {
  const auto& t = lx_test::mined_v1_trace();
  auto signed_cell = [&](size_t r, size_t c) { return zk_pow::circuit::utils::trace_utils::field_to_i64(t.row(r)[c]); };
  struct Case {
    size_t row;
    std::vector<int64_t> tables;  // columns 0, 2, 4, 6, 8, 9 and the row counter 44
  };
  for (const Case& c : {Case{0, {0, 0, -64, -128, 256 * -128 + 128, 0, 0}},
                        Case{300, {255, 300, 64, 127, 256 * 127 + 127, 1, 300}},
                        Case{8191, {255, 8191, 64, 127, 256 * 127 + 127, 1, 8191}}}) {
    std::vector<int64_t> got;
    for (size_t col : {0, 2, 4, 6, 8, 9, 44}) got.push_back(signed_cell(c.row, col));
    EXPECT_EQ(got, c.tables) << c.row;
  }
}

// Over legacy rows: a filter of exactly 1 counts, 2 and 0 do not; a value outside the
// table counts nowhere; a repeated table value takes its count on the later row.
TEST(V1PearlTrace, FrequenciesCountFilteredRowsOnTheLastTableRow) {
  std::vector<pt::Row> rows(6);
  const uint64_t table[] = {5, 6, 7, 7, 8, 8}, looked[] = {5, 7, 9, 6, 7, 8}, filter[] = {1, 1, 1, 2, 1, 0};
  for (size_t r = 0; r < rows.size(); ++r) {
    rows[r][1300] = F{looked[r]};
    rows[r][1301] = F{filter[r]};
    rows[r][1302] = F{table[r]};
  }
  const std::vector<Lookup> lookups = {Lookup{{Column::single(1300)}, Column::single(1302), Column::single(1303),
                                              {Filter::from_column(Column::single(1301))}}};
  pt::fill_lookup_table_frequencies(rows, lookups);
  std::vector<uint64_t> counts;
  for (const auto& row : rows) counts.push_back(row[1303].to_canonical_u64());
  EXPECT_EQ(counts, (std::vector<uint64_t>{1, 0, 0, 2, 0, 0}));
  auto bad = lookups;
  bad[0].table = Column::single(1330);
  EXPECT_FATAL(pt::fill_lookup_table_frequencies(rows, bad), "index out of bounds: the len is 1330 but the index is 1330");
}
