/*
 * Evaluates the committed polynomials at the points a STARK proof opens and regroups the values
 * for FRI. The prover calls create once all commitments exist and zeta is drawn, then feeds the
 * set through to_fri_openings to the transcript. Optional parts follow the commitments passed in:
 * a null pointer leaves its field empty, and the regrouping skips it.
 */
#include "proof/snark/stark/proof.h"

#include <utility>

#include "proof/snark/snark/fri/oracle.h"

namespace stark::proof {
namespace {

std::vector<FE> open_all(const Commitment& batch, FE point) {
  return snark::fri::oracle::open_range(batch, 0, batch.polynomials.size(), point);
}

void append(std::vector<FE>& out, const std::optional<std::vector<FE>>& more) {
  if (more.has_value()) out.insert(out.end(), more->begin(), more->end());
}

}  // namespace

StarkOpeningSet StarkOpeningSet::create(FE zeta, F g, const Commitment& trace_commitment,
                                        const Commitment* auxiliary_commitment, const Commitment* quotient_commitment,
                                        size_t num_lookup_columns, bool requires_ctl,
                                        std::span<const size_t> num_ctl_helper_columns) {
  // Multiplying by g moves a point one row on, so next_values are the same polynomials as
  // local_values, read at the following row.
  const FE g_zeta = zeta * g;
  StarkOpeningSet set;
  set.local_values = open_all(trace_commitment, zeta);
  set.next_values = open_all(trace_commitment, g_zeta);
  if (auxiliary_commitment != nullptr) {
    set.auxiliary_values = open_all(*auxiliary_commitment, zeta);
    set.auxiliary_next_values = open_all(*auxiliary_commitment, g_zeta);
  }
  if (requires_ctl && auxiliary_commitment != nullptr) {
    // The range opened at 1 starts behind the lookup and helper columns: with 6 lookup columns and
    // helper counts {2, 1} it begins at polynomial 9.
    size_t first = num_lookup_columns;
    for (const size_t count : num_ctl_helper_columns) first += count;
    const std::vector<FE> at_one = snark::fri::oracle::open_range(*auxiliary_commitment, first,
                                                            auxiliary_commitment->polynomials.size(), FE::ONE);
    std::vector<F> firsts;
    firsts.reserve(at_one.size());
    // A polynomial over the base field has a base-field value at 1, so the first coordinate holds
    // it all; to_fri_openings lifts it back.
    for (const FE& v : at_one) firsts.push_back(v.coeffs[0]);
    set.ctl_zs_first = std::move(firsts);
  }
  if (quotient_commitment != nullptr) set.quotient_values = open_all(*quotient_commitment, zeta);
  return set;
}

snark::fri::FriOpenings StarkOpeningSet::to_fri_openings() const {
  // Trace, auxiliary, quotient is also the order of the oracle list given to prove_openings; the
  // two must change together.
  snark::fri::FriOpeningBatch at_zeta{local_values};
  append(at_zeta.values, auxiliary_values);
  append(at_zeta.values, quotient_values);
  snark::fri::FriOpeningBatch at_next{next_values};
  append(at_next.values, auxiliary_next_values);
  snark::fri::FriOpenings openings{{std::move(at_zeta), std::move(at_next)}};
  if (ctl_zs_first.has_value()) {
    snark::fri::FriOpeningBatch at_one;
    for (const F& v : *ctl_zs_first) at_one.values.push_back(FE::from_base(v));
    openings.batches.push_back(std::move(at_one));
  }
  return openings;
}

}  // namespace stark::proof
