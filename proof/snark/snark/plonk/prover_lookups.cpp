/*
 * Completes the lookup wires of a witness and then builds the accumulator columns that tie
 * looked-up pairs to table entries. fill_lookup_wires has to run first: it tallies the lookups of
 * a table, pads the last lookup row and stores the tallies as multiplicities in the partition
 * witness. compute_lookup_polys later reads those wires from the full matrix witness, adds the
 * weighted inverses over the table rows and subtracts the plain inverses over the lookup rows. The
 * two share no state beyond the witness and the row ranges in the prover data.
 */
#include "proof/snark/snark/plonk/prover_lookups.h"

#include <algorithm>
#include <unordered_map>

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/plonk/plonk_common.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;
using iop::Target;

inline constexpr uint64_t kMaxLookupValue = 0xFFFF;
// Random rows of each lookup polynomial under zero knowledge, per query round plus one.
inline constexpr uint64_t kRandomRowsPerRound = 8;

void set_wire(iop::PartitionWitness& witness, uint64_t row, uint64_t column, F value) {
  (void)witness.set_target_returning_rep(Target::wire(row, column), value);
}

// The count of each table entry among a table's looked-up inputs.
std::vector<uint64_t> count_lookups(const gates::LookupTable& table, const LookupPairs& lookups,
                                    const iop::PartitionWitness& witness) {
  std::unordered_map<uint16_t, size_t> position_of_input;
  for (size_t e = 0; e < table->size(); ++e) position_of_input[(*table)[e].first] = e;
  std::vector<uint64_t> counts(table->size(), 0);
  for (const auto& [input, output] : lookups) {
    (void)output;
    const std::optional<F> value = witness.try_get_target(input);
    if (!value.has_value()) platform::fatal("a looked-up input has no value");
    const uint64_t canonical = value->to_canonical_u64();
    // The test must come before the cast below: 65541 cut to 16 bits would be 5 and would be
    // counted for the entry with input 5.
    if (canonical > kMaxLookupValue) platform::fatal("a looked-up input does not fit in 16 bits");
    const auto found = position_of_input.find(static_cast<uint16_t>(canonical));
    if (found == position_of_input.end()) platform::fatal("a looked-up input is not in its table");
    ++counts[found->second];
  }
  return counts;
}

// The vectors the accumulators start from: zeros, with the random region under zero
// knowledge.
std::vector<F> start_values(uint64_t n, uint64_t random_start, const CommonCircuitData& common) {
  std::vector<F> values(n, F::ZERO);
  if (!common.config.zero_knowledge) return values;
  const uint64_t random_rows = kRandomRowsPerRound * (common.config.fri_config.num_query_rounds + 1);
  if (random_start + random_rows > n) platform::fatal(kLookupRandomRegionTooSmall);
  const std::vector<F> random = F::rand_vec(random_rows);
  std::copy(random.begin(), random.end(), values.begin() + random_start);
  return values;
}

// Σ of terms over [begin, min(end, len)).
F range_sum(const std::vector<F>& terms, size_t begin, size_t end) {
  // A range past the end gives zero; the end is cut to the number of terms because the last
  // polynomial may get fewer of them than the others.
  F sum = F::ZERO;
  for (size_t s = begin; s < std::min(end, terms.size()); ++s) sum += terms[s];
  return sum;
}

}  // namespace

template <GenericConfig C>
void fill_lookup_wires(const ProverOnlyCircuitData<C>& prover_data, const CommonCircuitData& common,
                       iop::PartitionWitness& partition_witness) {
  const uint64_t routed = common.config.num_routed_wires;
  for (size_t t = 0; t < prover_data.lookup_rows.size(); ++t) {
    const LookupTableRows& rows = prover_data.lookup_rows[t];
    const gates::LookupTable& table = platform::at_checked(common.luts, t);
    const LookupPairs& lookups = platform::at_checked(prover_data.lookup_pairs_by_table, t);
    std::vector<uint64_t> counts = count_lookups(table, lookups, partition_witness);

    const uint64_t per_row = routed / kLookupSlotWires;
    // The outer remainder turns a full last row into no padding. With 80 routed wires and 2 wires
    // a slot, a row has 40 slots: 83 lookups leave 83 mod 40 = 3 in the last row, so the 37 slots
    // from slot 3 on are padded, while 80 lookups give (40 − 0) mod 40 = 0.
    const uint64_t remaining = (per_row - platform::checked_rem<uint64_t>(lookups.size(), per_row)) % per_row;
    const gates::LookupEntry first = platform::at_checked(*table, 0);
    for (uint64_t slot = per_row - remaining; slot < per_row; ++slot) {
      set_wire(partition_witness, rows.first_table_row - 1, kLookupSlotWires * slot, F::from_canonical_u16(first.first));
      set_wire(partition_witness, rows.first_table_row - 1, kLookupSlotWires * slot + 1,
               F::from_canonical_u16(first.second));
      // To the accumulator a pad is a lookup like the others, so it has to be counted before the
      // multiplicities are written, or the table side would fall short of the lookup side.
      ++counts[0];
    }

    const uint64_t slots = routed / kTableSlotWires;
    // Entries fill the table rows from the highest row down. With 26 slots, entry 30 lies in row
    // last_table_row − 1, slot 4, and its count goes to wire 3 · 4 + 2 = 14.
    for (size_t e = 0; e < table->size(); ++e) {
      set_wire(partition_witness, rows.last_table_row - platform::checked_div<uint64_t>(e, slots),
               kTableSlotWires * (e % slots) + 2, F::from_canonical_u64(counts[e]));
    }
  }
}

template <GenericConfig C>
std::vector<snark_field::PolynomialValues<F>> compute_lookup_polys(const iop::MatrixWitness& witness,
                                                                   std::span<const F> deltas,
                                                                   const ProverOnlyCircuitData<C>& prover_data,
                                                                   const CommonCircuitData& common) {
  const uint64_t n = common.degree();
  const uint64_t routed = common.config.num_routed_wires;
  const uint64_t per_poly_lookups = common.config.max_quotient_degree_factor - 1;  // mld
  const uint64_t lookup_slots = routed / kLookupSlotWires;                          // nlu
  const uint64_t table_slots = routed / kTableSlotWires;                            // nlt
  // With 80 routed wires and a max_quotient_degree_factor of 8, the 40 lookup slots at 7 per
  // polynomial need npl = 6. The 26 table slots are then spread over the same 6 polynomials at ⌈26
  // / 6⌉ = 5 each, which leaves only slot 25 for the last.
  const uint64_t npl = platform::checked_div(lookup_slots + per_poly_lookups - 1, per_poly_lookups);
  const uint64_t per_poly_table = platform::checked_div(table_slots + npl - 1, npl);  // mtd
  platform::check_range(0, kLookupChallengesPerIndex, deltas.size());
  const F a = deltas[kLookupA], b = deltas[kLookupB], alpha = deltas[kLookupAlpha], delta = deltas[kLookupDelta];

  uint64_t random_start = 0;
  // Row last_table_row + 1 is read as the start of a table's recurrence, so it has to stay outside
  // the random region; the random rows begin one row later.
  for (const LookupTableRows& rows : prover_data.lookup_rows) random_start = std::max(random_start, rows.last_table_row + 2);
  std::vector<std::vector<F>> polys;
  for (uint64_t p = 0; p <= npl; ++p) polys.push_back(start_values(n, random_start, common));
  auto at = [](std::vector<F>& poly, uint64_t row) -> F& { return platform::at_checked(poly, row); };
  auto wire = [&](uint64_t column, uint64_t row) { return witness.get_wire(row, column); };

  std::vector<F> poles;
  for (const LookupTableRows& rows : prover_data.lookup_rows) {
    // Visits last_table_row down to first_table_row, because row r is built from row r + 1.
    // Comparing before the decrement keeps the unsigned counter right even for a range that
    // reaches row 0.
    for (uint64_t r = rows.last_table_row + 1; r-- > rows.first_table_row;) {
      poles.clear();
      for (uint64_t s = 0; s < table_slots; ++s) poles.push_back(alpha - (wire(kTableSlotWires * s, r) + a * wire(kTableSlotWires * s + 1, r)));
      std::vector<F> inverses = snark_field::types::batch_multiplicative_inverse(poles);
      for (uint64_t s = 0; s < table_slots; ++s) inverses[s] = inverses[s] * wire(kTableSlotWires * s + 2, r);
      F running = at(polys[0], r + 1);
      // Horner step: from 0, two slots with combined values c0 and c1 give c0 · delta + c1, so the
      // result depends on the order of the entries.
      for (uint64_t s = 0; s < table_slots; ++s) running = running * delta + (wire(kTableSlotWires * s, r) + b * wire(kTableSlotWires * s + 1, r));
      at(polys[0], r) = running;
      for (uint64_t slot = 0; slot < npl; ++slot) {
        // The sums form one chain: polynomial 1 continues from polynomial npl in row r + 1, the
        // others from the polynomial before them in this row. The slots must therefore be done in
        // rising order.
        const F prev = slot == 0 ? at(polys[npl], r + 1) : at(polys[slot], r);
        at(polys[slot + 1], r) = prev + range_sum(inverses, slot * per_poly_table, (slot + 1) * per_poly_table);
      }
    }
    // Continues where the table rows ended, so the chain carries their total down and the lookups
    // take it off again. It comes back to its start value when the multiplicities match the
    // lookups. P_0 is not written in these rows.
    for (uint64_t r = rows.first_table_row; r-- > rows.first_lookup_row;) {
      poles.clear();
      for (uint64_t s = 0; s < lookup_slots; ++s) poles.push_back(alpha - (wire(kLookupSlotWires * s, r) + a * wire(kLookupSlotWires * s + 1, r)));
      const std::vector<F> inverses = snark_field::types::batch_multiplicative_inverse(poles);
      for (uint64_t slot = 0; slot < npl; ++slot) {
        const F prev = slot == 0 ? at(polys[npl], r + 1) : at(polys[slot], r);
        at(polys[slot + 1], r) = prev - range_sum(inverses, slot * per_poly_lookups, (slot + 1) * per_poly_lookups);
      }
    }
  }
  std::vector<snark_field::PolynomialValues<F>> out;
  out.reserve(polys.size());
  for (std::vector<F>& poly : polys) out.emplace_back(std::move(poly));
  return out;
}

#define LX_LOOKUP_INSTANCES(C)                                                                                   \
  template void fill_lookup_wires<C>(const ProverOnlyCircuitData<C>&, const CommonCircuitData&,                 \
                                     iop::PartitionWitness&);                                                   \
  template std::vector<snark_field::PolynomialValues<F>> compute_lookup_polys<C>(                              \
      const iop::MatrixWitness&, std::span<const F>, const ProverOnlyCircuitData<C>&, const CommonCircuitData&);
LX_FOR_EACH_HASH_CONFIG(LX_LOOKUP_INSTANCES)
#undef LX_LOOKUP_INSTANCES

}  // namespace snark::plonk
