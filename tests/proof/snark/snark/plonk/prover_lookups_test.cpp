/*
 * Builds witnesses with lookup and table rows by hand, lets the prover fill in multiplicities and
 * padding, and checks the lookup polynomials computed from them. The fixture turns table layouts
 * into common data, prover data and a partly set witness. Filling must come before the full
 * witness is taken, since the polynomials are computed from the finished matrix. The polynomials
 * are then put through the vanishing evaluation row by row, which must give zero if the argument
 * holds.
 */
#include "proof/snark/snark/plonk/prover_lookups.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/snark/plonk/vanishing_poly.h"
#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"

namespace {

using snark::iop::PartitionWitness;
using snark::iop::Target;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::CommonCircuitData;
using snark::plonk::LookupTableRows;
using snark::plonk::ProverOnlyCircuitData;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Entries = std::vector<snark::gates::LookupEntry>;

// A lookup slot uses 2 wires, input and output, so 80 / 2 = 40 fit. A table slot uses a third for
// its multiplicity, so 80 / 3 gives 26 with two wires left over.
constexpr uint64_t kWires = 80;       // 40 lookup slots, 26 table slots per row
constexpr uint64_t kLookupSlots = 40;
constexpr uint64_t kTableSlots = 26;
constexpr uint64_t kDegreeFactor = 8;  // 7 lookup slots per sum polynomial: 6 sum polynomials
// The 6 sum polynomials and one more for the running table evaluation, which is at index 0. The
// last sum polynomial, at index 6, holds the completed sum.
constexpr uint64_t kLookupPolys = 7;

// One table: its entries, the entry each lookup takes, and its rows.
struct TableLayout {
  Entries entries;
  std::vector<size_t> looked_up;  // entry positions, in lookup order
  // Lookup rows run from first_lookup_row up to the row before first_table_row; the table rows
  // follow, with last_table_row included.
  LookupTableRows rows;
};

// A hand-made partition witness with lookup and table rows (no gates, each wire its own
// partition): lookup k of a table sits in row first_lookup_row + k / 40, slot k mod 40;
// entry e in row last_table_row − e / 26, slot e mod 26, and the unused slots of the lowest
// table row repeat entry 0.
struct LookupFixture {
  CommonCircuitData common;
  ProverOnlyCircuitData<Blake3GoldilocksConfig> prover;
  std::vector<size_t> representatives;

  // The common data is built first because the body needs its degree to size the partition.
  LookupFixture(uint64_t degree_bits, bool zero_knowledge, const std::vector<TableLayout>& tables)
      : common(common_data(degree_bits, zero_knowledge, tables)) {
    representatives.resize(common.degree() * kWires);
    // Each wire represents itself, so setting one never sets another. Padding and multiplicities
    // therefore get a value only if the code under test writes them.
    std::iota(representatives.begin(), representatives.end(), size_t{0});
    for (const TableLayout& t : tables) {
      snark::plonk::LookupPairs pairs;
      for (size_t k = 0; k < t.looked_up.size(); ++k) {
        // Lookup 45 lands in the second lookup row at slot 5, that is wires 10 and 11.
        const uint64_t row = t.rows.first_lookup_row + k / kLookupSlots, slot = k % kLookupSlots;
        pairs.emplace_back(Target::wire(row, 2 * slot), Target::wire(row, 2 * slot + 1));
      }
      prover.lookup_rows.push_back(t.rows);
      prover.lookup_pairs_by_table.push_back(std::move(pairs));
    }
    tables_ = tables;
  }

  // The witness with the lookups' and table entries' values set.
  PartitionWitness witness() const {
    PartitionWitness w(kWires, common.degree(), representatives);
    for (size_t t = 0; t < tables_.size(); ++t) {
      const TableLayout& layout = tables_[t];
      for (size_t k = 0; k < layout.looked_up.size(); ++k) {
        const auto [input, output] = layout.entries[layout.looked_up[k]];
        const auto& [in_target, out_target] = prover.lookup_pairs_by_table[t][k];
        (void)w.set_target_returning_rep(in_target, F{input});
        (void)w.set_target_returning_rep(out_target, F{output});
      }
      const size_t table_rows = layout.rows.last_table_row - layout.rows.first_table_row + 1;
      // Covers every slot of the table rows, not only the entries. Thirty entries need two rows of
      // 26: entries 0 to 25 go in the last row, 26 to 29 in the row before it, and slots 4 to 25
      // of that row repeat entry 0. The third wire of each slot stays unset, for the multiplicity.
      for (size_t e = 0; e < table_rows * kTableSlots; ++e) {
        const auto [input, output] = layout.entries[e < layout.entries.size() ? e : 0];
        const uint64_t row = layout.rows.last_table_row - e / kTableSlots, slot = e % kTableSlots;
        (void)w.set_target_returning_rep(Target::wire(row, 3 * slot), F{input});
        (void)w.set_target_returning_rep(Target::wire(row, 3 * slot + 1), F{output});
      }
    }
    return w;
  }

 private:
  static CommonCircuitData common_data(uint64_t degree_bits, bool zero_knowledge, const std::vector<TableLayout>& tables) {
    const snark::fri::FriConfig fri_config{.rate_bits = 3,
                                           .cap_height = 0,
                                           .proof_of_work_bits = 0,
                                           .reduction_strategy = snark::fri::FriReductionStrategy::fixed({}),
                                           .num_query_rounds = 1};
    CommonCircuitData common{
        .config = {.num_wires = kWires,
                   .num_routed_wires = kWires,
                   .num_challenges = 1,
                   .zero_knowledge = zero_knowledge,
                   .max_quotient_degree_factor = kDegreeFactor,
                   .fri_config = fri_config},
        .fri_params = fri_config.fri_params(degree_bits, zero_knowledge),
        .gates = {},
        .selectors_info = {},
        .quotient_degree_factor = kDegreeFactor,
        .k_is = {},
        .num_partial_products = 9,
        .num_lookup_polys = kLookupPolys,
        .num_lookup_selectors = 4 + tables.size(),
        .luts = {},
    };
    // With no gates, the constants consist of the lookup selectors alone: four shared ones and one
    // per table.
    common.num_constants = common.num_lookup_selectors;
    // The shifts 1 to 80 are distinct and nonzero, which is all these tests need from them.
    for (uint64_t j = 0; j < kWires; ++j) common.k_is.push_back(F{j + 1});
    for (const TableLayout& t : tables) common.luts.push_back(std::make_shared<const Entries>(t.entries));
    return common;
  }

  std::vector<TableLayout> tables_;
};

Entries thirty_entries() {
  Entries out;
  // Entry i maps i to 3i + 1, so entry 0 is the pair (0, 1) that padding must show, and outputs
  // differ from inputs.
  for (uint16_t i = 0; i < 30; ++i) out.emplace_back(i, static_cast<uint16_t>(3 * i + 1));
  return out;
}

// Reads the third wire of the entry's slot. For entry 27 that is slot 1 of the row before the
// last, wire 3 * 1 + 2 = 5.
F multiplicity(const PartitionWitness& w, const LookupTableRows& rows, size_t entry) {
  const std::optional<F> value = w.try_get_target(
      Target::wire(rows.last_table_row - entry / kTableSlots, 3 * (entry % kTableSlots) + 2));
  // An unset wire gives a value far from the small counts expected here, so a missing multiplicity
  // fails the comparison.
  return value.value_or(F{~uint64_t{0}});
}

TEST(FillLookupWires, CountsLookupsAndPadsTheLastLookupRowWithEntryZero) {
  struct Case {
    size_t lookups;
    uint64_t padding;
  };
  // One lookup: slots 1 .. 39 take entry 0; 80 lookups fill two rows: no padding; 45 leave 35.
  for (const Case& c : {Case{1, 39}, Case{80, 0}, Case{45, 35}}) {
    SCOPED_TRACE(c.lookups);
    const uint64_t lookup_rows = (c.lookups + kLookupSlots - 1) / kLookupSlots;
    // Places the lookup rows directly before row 3, so the last of them is row 2 in each case. The
    // padding check below relies on that.
    TableLayout layout{thirty_entries(), {}, {.first_lookup_row = 3 - lookup_rows, .first_table_row = 3, .last_table_row = 4}};
    // 7 and 30 share no factor, so the positions run through all 30 entries before one repeats.
    for (size_t k = 0; k < c.lookups; ++k) layout.looked_up.push_back((7 * k + 3) % 30);
    const LookupFixture fixture(4, false, {layout});
    PartitionWitness w = fixture.witness();
    snark::plonk::fill_lookup_wires(fixture.prover, fixture.common, w);
    std::vector<uint64_t> expected(30, 0);
    for (size_t e : layout.looked_up) ++expected[e];
    // Padding slots count as lookups of entry 0. With 45 lookups, entry 0 is taken once, at k =
    // 21, and 35 slots are padded, so its multiplicity is 36.
    expected[0] += c.padding;
    for (size_t e = 0; e < 30; ++e) EXPECT_EQ(multiplicity(w, layout.rows, e), F{expected[e]}) << e;
    // Padding fills the end of the last lookup row: with 45 lookups, slots 5 to 39.
    for (uint64_t slot = kLookupSlots - c.padding; slot < kLookupSlots; ++slot) {
      EXPECT_EQ(w.get_target(Target::wire(2, 2 * slot)), F{0});
      EXPECT_EQ(w.get_target(Target::wire(2, 2 * slot + 1)), F{1});
    }
  }
}

TEST(FillLookupWires, ADuplicateInputCountsAtItsLaterPositionAndSetWiresKeepTheirValues) {
  // Input 5 appears at positions 0 and 2. The lookups take position 2 twice and position 1 once,
  // which leaves 40 - 3 = 37 slots to pad.
  TableLayout layout{{{5, 1}, {6, 2}, {5, 3}}, {2, 2, 1}, {.first_lookup_row = 0, .first_table_row = 1, .last_table_row = 1}};
  const LookupFixture fixture(4, false, {layout});
  PartitionWitness w = fixture.witness();
  // A multiplicity wire that already holds a value keeps it.
  (void)w.set_target_returning_rep(Target::wire(1, 3 * 1 + 2), F{77});
  snark::plonk::fill_lookup_wires(fixture.prover, fixture.common, w);
  EXPECT_EQ(multiplicity(w, layout.rows, 0), F{37});  // the 37 padding slots only
  // Entry 1 is looked up once, but the value set beforehand wins over the count.
  EXPECT_EQ(multiplicity(w, layout.rows, 1), F{77});
  // Both lookups of input 5 are counted at the later position, so position 0 gets nothing but
  // padding.
  EXPECT_EQ(multiplicity(w, layout.rows, 2), F{2});
}

TEST(FillLookupWires, StopsOnInputsThatCannotBeLookedUp) {
  TableLayout layout{{{5, 1}, {6, 2}}, {0}, {.first_lookup_row = 0, .first_table_row = 1, .last_table_row = 1}};
  const LookupFixture fixture(4, false, {layout});
  const Target input = fixture.prover.lookup_pairs_by_table[0][0].first;
  // Sets at most the one looked-up input and leaves the other wires empty, so the outcome depends
  // on that value alone.
  auto fill_with = [&](std::optional<F> value) {
    PartitionWitness w(kWires, fixture.common.degree(), fixture.representatives);
    if (value.has_value()) (void)w.set_target_returning_rep(input, *value);
    snark::plonk::fill_lookup_wires(fixture.prover, fixture.common, w);
  };
  EXPECT_FATAL(fill_with(std::nullopt), "a looked-up input has no value");
  // 65536 is the first value that needs more than 16 bits.
  EXPECT_FATAL(fill_with(F{1 << 16}), "a looked-up input does not fit in 16 bits");
  // 7 fits in 16 bits, but the table's inputs are 5 and 6.
  EXPECT_FATAL(fill_with(F{7}), "a looked-up input is not in its table");
}

// Two tables with a free row above each (the row where the accumulators start at zero).
std::vector<TableLayout> two_tables() {
  // The first table uses rows 1 to 4 and starts its accumulators at row 5; the second uses rows 6
  // and 7 and starts at row 8. Nothing is placed from row 9 on, which the checks for zero and
  // random rows depend on.
  TableLayout first{thirty_entries(), {}, {.first_lookup_row = 1, .first_table_row = 3, .last_table_row = 4}};
  // 11 and 30 share no factor, so 45 lookups take each entry at least once and 15 of them twice.
  for (size_t k = 0; k < 45; ++k) first.looked_up.push_back((11 * k + 5) % 30);
  TableLayout second{{{5, 1}, {6, 2}, {9, 9}}, {1, 2, 2, 0, 1}, {.first_lookup_row = 6, .first_table_row = 7, .last_table_row = 7}};
  return {first, second};
}

// The lookup constraints at row i of H: the prover's polynomials at rows i and i + 1, the
// selectors of the layout (S0 on table rows, S1 on lookup rows, S2 on the row above each
// table, S3 on each lowest lookup row, S4+r on table r's lowest table row), no gates and a
// permutation that holds trivially (identity sigmas, Z = 1).
std::vector<FE> lookup_vanishing_at_row(const LookupFixture& f, const std::vector<TableLayout>& tables,
                                        const std::vector<snark_field::PolynomialValues<F>>& polys,
                                        const snark::iop::MatrixWitness& matrix, std::span<const F> deltas, size_t row) {
  const uint64_t n = f.common.degree();
  // The point of the subgroup that belongs to this row, where the polynomials take the row's
  // values.
  const F x = snark_field::types::exp_u64(snark_field::types::primitive_root_of_unity<F>(f.common.degree_bits()), row);
  std::vector<FE> selectors(f.common.num_lookup_selectors, FE::ZERO);
  for (size_t t = 0; t < tables.size(); ++t) {
    const LookupTableRows& r = tables[t].rows;
    // For the first table this sets S0 on rows 3 and 4, S1 on rows 1 and 2, S2 on row 5, S3 on row
    // 1 and S4 on row 3. The second table shares S0 to S3 and has its own last selector, set on
    // row 7.
    if (row >= r.first_table_row && row <= r.last_table_row) selectors[0] = FE::ONE;
    if (row >= r.first_lookup_row && row < r.first_table_row) selectors[1] = FE::ONE;
    if (row == r.last_table_row + 1) selectors[2] = FE::ONE;
    if (row == r.first_lookup_row) selectors[3] = FE::ONE;
    if (row == r.first_table_row) selectors[4 + t] = FE::ONE;
  }
  std::vector<FE> wires, sigmas, local, next;
  for (uint64_t c = 0; c < kWires; ++c) wires.push_back(FE::from_base(matrix.get_wire(row, c)));
  // A sigma equal to the cell's own label makes numerator and denominator of the permutation check
  // the same, whatever beta and gamma are. A nonzero result can then only come from the lookup
  // part.
  for (uint64_t j = 0; j < kWires; ++j) sigmas.push_back(FE::from_base(f.common.k_is[j] * x));
  for (const auto& p : polys) {
    local.push_back(FE::from_base(p.values[row]));
    // The last row is followed by row 0, as in the cyclic subgroup.
    next.push_back(FE::from_base(p.values[(row + 1) % n]));
  }
  const std::vector<FE> ones(1, FE::ONE), partials(f.common.num_partial_products, FE::ONE);
  const snark::hash::HashOut pi_hash;
  const snark::plonk::EvaluationVars vars{selectors, wires, &pi_hash};
  const std::vector<F> betas = {F{3}}, gammas = {F{4}}, alphas = {F{5}};
  return snark::plonk::eval_vanishing_poly(f.common, FE::from_base(x), vars, ones, ones, local, next, partials, sigmas,
                                           betas, gammas, alphas, deltas);
}

TEST(ComputeLookupPolys, TheArgumentClosesAndEveryLookupConstraintVanishesOnTheRows) {
  const std::vector<TableLayout> tables = two_tables();
  for (bool zk : {false, true}) {
    SCOPED_TRACE(zk);
    // Zero knowledge needs 16 random rows from row 9 on, which 16 rows can't hold, so that case
    // uses 2^6 = 64.
    const LookupFixture fixture(zk ? 6 : 4, zk, tables);
    PartitionWitness w = fixture.witness();
    snark::plonk::fill_lookup_wires(fixture.prover, fixture.common, w);
    // Must follow the filling: the witness is moved from here and can't be extended afterwards.
    const snark::iop::MatrixWitness matrix = std::move(w).full_witness();
    lx_test::SeededField rng(51);
    const std::vector<F> deltas = {rng.element(), rng.element(), rng.element(), rng.element()};
    const auto polys = snark::plonk::compute_lookup_polys(matrix, deltas, fixture.prover, fixture.common);
    ASSERT_EQ(polys.size(), kLookupPolys);
    const uint64_t n = fixture.common.degree();
    // Iterates by reference because the table's index is found below from its address within the
    // vector.
    for (const TableLayout& t : tables) {
      // The sum starts at zero above the table, takes in the table rows and then the lookup rows,
      // and must be back at zero on the lowest one.
      EXPECT_EQ(polys[kLookupPolys - 1].values[t.rows.first_lookup_row], F::ZERO);
      // Counts the padded slots too, since they hold entry 0 and enter the evaluation: 30 entries
      // round up to 52, and 3 entries to 26.
      const size_t degree = kTableSlots * ((t.entries.size() + kTableSlots - 1) / kTableSlots);
      const F end = snark::plonk::get_lut_poly(fixture.common, &t - tables.data(), deltas, degree).eval(deltas[3]);
      // The running evaluation over the table rows ends at the lowest one and must equal the
      // table's polynomial at the fourth delta.
      EXPECT_EQ(polys[0].values[t.rows.first_table_row], end);
    }
    // Includes rows without lookups, and the random rows under zero knowledge, where no selector
    // is set and the values must not matter.
    for (size_t row = 0; row < n; ++row) {
      for (const FE& value : lookup_vanishing_at_row(fixture, tables, polys, matrix, deltas, row)) {
        EXPECT_EQ(value, FE::ZERO) << "row " << row;
      }
    }
    // Rows no table uses hold zeros, apart from the random region under zero knowledge:
    // 8·(1 + 1) values from row 7 + 2.
    for (const auto& p : polys) {
      for (size_t row = 9; row < n; ++row) {
        const bool random = zk && row < 9 + 16;
        if (!random) {
          EXPECT_EQ(p.values[row], F::ZERO) << row;
        }
      }
      if (zk) {
        // Compares the region of rows 9 to 24 as a whole, since a single random value could happen
        // to be zero.
        EXPECT_NE(std::vector<F>(p.values.begin() + 9, p.values.begin() + 25), std::vector<F>(16, F::ZERO));
      }
    }
  }
}

TEST(ComputeLookupPolys, AWrongMultiplicityLeavesTheSumOpenAndTheRandomRegionMustFit) {
  const std::vector<TableLayout> tables = two_tables();
  const LookupFixture fixture(4, false, tables);
  PartitionWitness w = fixture.witness();
  (void)w.set_target_returning_rep(Target::wire(4, 2), F{1234});  // entry 0's multiplicity
  // Filling keeps the value set beforehand. The right count for entry 0 would be 37: two lookups,
  // at k = 5 and k = 35, and 35 padding slots.
  snark::plonk::fill_lookup_wires(fixture.prover, fixture.common, w);
  const snark::iop::MatrixWitness matrix = std::move(w).full_witness();
  const std::vector<F> deltas = {F{11}, F{12}, F{13}, F{14}};
  const auto polys = snark::plonk::compute_lookup_polys(matrix, deltas, fixture.prover, fixture.common);
  EXPECT_NE(polys[kLookupPolys - 1].values[tables[0].rows.first_lookup_row], F::ZERO);
  // Each table has its own starting row, so the first table's mismatch doesn't carry over into the
  // second.
  EXPECT_EQ(polys[kLookupPolys - 1].values[tables[1].rows.first_lookup_row], F::ZERO);

  // 16 rows cannot hold 16 random rows above row 9.
  const LookupFixture small(4, true, tables);
  EXPECT_FATAL(snark::plonk::compute_lookup_polys(matrix, deltas, small.prover, small.common),
               "The circuit degree with zero knowledge was not computed properly.");
}

}  // namespace
