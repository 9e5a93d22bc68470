// The pearl STARK's definition: its lookups and their multiplicities on generated traces
// (every lookup balances at a random point; one changed cell unbalances the lookup that
// reads it), the columns the lookups read, the stage-0 configuration and its transcript
// numbers, and the vanishing polynomial's order: the AIR's 1449 values, then 297 lookup
// constraints.
#include <gtest/gtest.h>

#include <random>

#include "proof/snark/stark/vanishing_poly.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "tests/proof/support/pearl_stark_checks.h"
#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/support/fatal.h"

namespace ps = zk_pow::circuit::pearl_stark;
namespace pt = zk_pow::circuit::pearl_trace;
using snark_field::GoldilocksField;
using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::Lookup;
using F = GoldilocksField;
using L = lx_test::PearlLayout;

namespace {

constexpr uint64_t kScale = uint64_t{1} << 34;

const lx_test::GeneratedTrace& share_trace() {
  static const lx_test::GeneratedTrace t = lx_test::generate_full_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  return t;
}

// Σ_r Σ_i w_i/(a_i + x) − Σ_r m/(t + x) of one lookup over a trace (rows cyclic).
F lookup_imbalance(const Lookup& lookup, const lx_test::GeneratedTrace& t, F x) {
  F sum = F::ZERO;
  for (size_t r = 0; r < t.rows(); ++r) {
    const auto local = t.row(r), next = t.next_row(r);
    for (size_t i = 0; i < lookup.looking.size(); ++i) {
      const F w = lookup.filters[i].eval_filter<F>(local, next);
      if (!w.is_zero()) sum = sum + w * (lookup.looking[i].eval_with_next<F>(local, next) + x).inverse();
    }
    const F m = lookup.frequency.eval_local<F>(local);
    if (!m.is_zero()) sum = sum - m * (lookup.table.eval_local<F>(local) + x).inverse();
  }
  return sum;
}

std::vector<size_t> unbalanced(const lx_test::GeneratedTrace& t, F x) {
  std::vector<size_t> out;
  const auto lookups = ps::PearlStark{}.lookups();
  for (size_t i = 0; i < lookups.size(); ++i)
    if (!lookup_imbalance(lookups[i], t, x).is_zero()) out.push_back(i + 1);
  return out;
}

F random_point(uint64_t seed) {
  std::mt19937_64 rng(seed);
  return F{rng() % F::ORDER};
}

}  // namespace

TEST(PearlStark, DefinitionConstants) {
  EXPECT_EQ(ps::PearlStark::preprocessed_indices(), (std::vector<uint64_t>{11, 45, 67, 95, 1193}));
  const auto lookups = ps::PearlStark{}.lookups();
  ASSERT_EQ(lookups.size(), 15u);
  std::vector<size_t> looking;
  for (const Lookup& l : lookups) {
    looking.push_back(l.looking.size());
    EXPECT_EQ(l.filters.size(), l.looking.size());
  }
  EXPECT_EQ(looking, (std::vector<size_t>{8, 10, 16, 64, 8, 8, 8, 1, 1, 1, 1, 1, 1, 1, 1}));
  const auto config = ps::stark_config(2, 18);
  EXPECT_EQ(stark::air::num_lookup_helper_columns(ps::PearlStark{}, config), 252u);
  EXPECT_EQ(stark::air::num_quotient_polys<ps::PearlStark>(config), 6u);

  const Column c = ps::indexed_column(1200, 1198, kScale, 3);
  EXPECT_EQ(c, Column::linear_combination_with_constant({{1200, F::ONE}, {1198, F{kScale}}}, F{3 * kScale}));
  // The tile-word reads of the low halves: value columns 1200, 1240, 1204, 1244, 1202,
  // 1242, 1206, 1246 at address offsets 0, 0, 1, 1, 2, 2, 3, 3 from 1198 (A) and 1199 (B).
  const std::vector<size_t> values = {1200, 1240, 1204, 1244, 1202, 1242, 1206, 1246};
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(lookups[5].looking[k], ps::indexed_column(values[k], 1198 + k % 2, kScale, k / 2)) << k;
    EXPECT_EQ(lookups[6].looking[k], ps::indexed_column(values[k] + 1, 1198 + k % 2, kScale, k / 2)) << k;
  }
  EXPECT_EQ(lookups[5].table, ps::indexed_column(76, 44, kScale, 0));
  EXPECT_EQ(lookups[14].looking[0], ps::indexed_column(103, 95, kScale, 0));
  EXPECT_EQ(lookups[14].table, ps::indexed_column(1191, 50, kScale, 0));
  EXPECT_EQ(lookups[4].filters[0], Filter::from_column(Column::single(23)));
  EXPECT_EQ(lookups[5].filters[0], Filter::from_column(Column::single(13)));
  EXPECT_EQ(lookups[7].filters[0], Filter::from_column(Column::single(20)));
  EXPECT_EQ(lookups[0].filters[0], Filter());
}

// The configuration's transcript numbers: 120, 3, rate, 5, pow, 1, 4, 7, rounds, 5 and
// the five columns.
TEST(PearlStark, StageZeroConfiguration) {
  struct Case {
    uint64_t rate, pow, rounds;
  };
  for (const Case c : {Case{2, 18, 51}, Case{1, 18, 102}, Case{1, 120, 0}, Case{2, 200, 0}, Case{7, 22, 14}}) {
    const stark::StarkConfig config = ps::stark_config(c.rate, c.pow);
    EXPECT_EQ(config.fri_config.num_query_rounds, c.rounds);
    snark::iop::Challenger<snark::hash::PoseidonHash> a, b;
    config.observe(a);
    for (uint64_t v : {uint64_t{120}, uint64_t{3}, c.rate, uint64_t{5}, c.pow, uint64_t{1}, uint64_t{4}, uint64_t{7},
                       c.rounds, uint64_t{5}, uint64_t{11}, uint64_t{45}, uint64_t{67}, uint64_t{95}, uint64_t{1193}})
      b.observe_element(F{v});
    EXPECT_EQ(a.get_challenge(), b.get_challenge()) << c.rate << " " << c.pow;
  }
}

TEST(PearlStark, EveryLookupBalances) {
  EXPECT_EQ(unbalanced(share_trace(), random_point(1)), std::vector<size_t>{});
  const auto moe = lx_test::generate_full_trace(lx_test::make_moe_pearl_share());
  EXPECT_EQ(unbalanced(moe, random_point(2)), std::vector<size_t>{});
  // The lookups really count: the byte table's largest value lands on the last row, and
  // rows 255 .. 8190 of its multiplicity stay zero.
  const auto& t = share_trace();
  EXPECT_GT(t.row(t.rows() - 1)[1].to_canonical_u64(), 0u);
  for (size_t r = 255; r + 1 < t.rows(); ++r) ASSERT_TRUE(t.row(r)[1].is_zero()) << r;
  uint64_t linked = 0, tile_reads = 0;
  for (size_t r = 0; r < t.rows(); ++r) {
    linked += t.row(r)[L::kLinkedCvFreq].to_canonical_u64();
    tile_reads += t.row(r)[L::kNoisyWordsFreq].to_canonical_u64();
  }
  EXPECT_GT(linked, 0u);
  EXPECT_EQ(tile_reads, 8 * t.share.compiled.h * t.share.compiled.w / 4 * 1024 / 16);
}

// Lookups that share a multiplicity column count identical rows: each alone writes the
// same column, so writing them in turn is the right column and summing would not be.
TEST(PearlStark, SharedMultiplicityColumnsCountIdenticalRows) {
  const auto lookups = ps::PearlStark{}.lookups();
  for (const auto& [column, group] : std::vector<std::pair<size_t, std::vector<size_t>>>{
           {L::kNoisyWordsFreq, {5, 6}}, {L::kLinkedCvFreq, {7, 8, 9, 10, 11, 12, 13, 14}}}) {
    std::vector<std::vector<F>> alone;
    for (size_t i : group) {
      auto rows = share_trace().trace.trace;
      pt::fill_lookup_table_frequencies(rows, std::span<const Lookup>(&lookups[i], 1));
      std::vector<F> counts;
      for (const auto& row : rows) counts.push_back(row[column]);
      alone.push_back(std::move(counts));
    }
    for (size_t k = 1; k < alone.size(); ++k) EXPECT_EQ(alone[k], alone[0]) << column << " " << group[k];
    for (size_t r = 0; r < share_trace().rows(); ++r) ASSERT_EQ(share_trace().row(r)[column], alone[0][r]);
  }
}

// The counting rule on a small trace: a filter of exactly 1 counts, 2 and 0 do not; a
// value outside the table counts nowhere; a repeated table value takes the count on its
// last row.
TEST(PearlStark, MultiplicitiesCountFilteredRowsOnTheLastTableRow) {
  std::vector<pt::Row> rows(6);
  const uint64_t table[] = {5, 6, 7, 7, 8, 8}, looked[] = {5, 7, 9, 6, 7, 8}, filter[] = {1, 1, 1, 2, 1, 0};
  for (size_t r = 0; r < rows.size(); ++r) {
    rows[r][100] = F{looked[r]};
    rows[r][101] = F{filter[r]};
    rows[r][102] = F{table[r]};
  }
  const std::vector<Lookup> lookups = {Lookup{{Column::single(100)}, Column::single(102), Column::single(103),
                                              {Filter::from_column(Column::single(101))}}};
  pt::fill_lookup_table_frequencies(rows, lookups);
  std::vector<uint64_t> counts;
  for (const auto& row : rows) counts.push_back(row[103].to_canonical_u64());
  EXPECT_EQ(counts, (std::vector<uint64_t>{1, 0, 0, 2, 0, 0}));

  auto bad = lookups;
  bad[0].frequency = ps::indexed_column(103, 104, 2, 0);
  EXPECT_FATAL(pt::fill_lookup_table_frequencies(rows, bad), "Frequency column should be a single column");
  bad = lookups;
  bad[0].table = Column::single(1336);
  EXPECT_FATAL(pt::fill_lookup_table_frequencies(rows, bad), "index out of bounds: the len is 1336 but the index is 1336");
}

// One changed cell unbalances exactly the lookup that reads it (numbered from 1).
TEST(PearlStark, ChangedCellsUnbalanceTheirLookup) {
  struct Case {
    const char* name;
    size_t row, column;
    std::vector<size_t> lookups;
  };
  const std::vector<Case> cases = {
      {"a byte-table multiplicity", 17, 1, {1}},
      {"a tile-word multiplicity", 40, L::kNoisyWordsFreq, {6, 7}},
      {"a linked-CV multiplicity", 15, L::kLinkedCvFreq, {8, 9, 10, 11, 12, 13, 14, 15}},
      {"a tile entry out of its word", 21, L::kMatmul + 15 + 3, {4}},
  };
  for (const Case& c : cases) {
    lx_test::GeneratedTrace t = share_trace();
    auto& cell = t.row(c.row)[c.column];
    cell = cell + F{1000};
    EXPECT_EQ(unbalanced(t, random_point(3)), c.lookups) << c.name;
  }
}

// Through the framework's vanishing polynomial a row pair folds the AIR's 1449 values and
// then 297 lookup constraints (per lookup and challenge, its batches, Z's first row and
// Z's step): the fold of both equals the AIR's fold times alpha^297 plus the lookups'.
TEST(PearlStark, VanishingPolynomialFoldsTheAirThenThe297LookupConstraints) {
  lx_test::expect_vanishing_folds_air_then_lookups<ps::PearlStark>(share_trace(), L::kMatmulAccumulators, 252, 297);
}
