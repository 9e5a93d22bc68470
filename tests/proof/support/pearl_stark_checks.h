// Checks both pearl STARK versions share, written once over the STARK and its trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "proof/snark/stark/vanishing_poly.h"

namespace lx_test {

// eval_vanishing_poly folds the AIR's values first and the lookup constraints after them:
// the fold of both equals the AIR's fold times alpha^lookup_constraints plus the lookups'.
// One accumulator cell of row 41 is changed so that the AIR's values on row pair 40 do not
// all vanish; per challenge a lookup has its helper batches and Z's first row and step.
template <class Stark, class Trace>
void expect_vanishing_folds_air_then_lookups(Trace t, size_t accumulator_column, size_t helpers,
                                             size_t lookup_constraints) {
  using F = snark_field::GoldilocksField;
  t.row(41)[accumulator_column] = F{7};
  const Stark stark;
  const auto lookups = stark.lookups();
  std::mt19937_64 rng(5);
  auto random = [&] { return F{rng() % F::ORDER}; };
  std::vector<F> helper_values(2 * helpers), challenges = {random(), random(), random()};
  for (F& h : helper_values) h = random();
  const stark::lookup::LookupCheckVars<F> vars{std::span<const F>(helper_values).first(helpers),
                                              std::span<const F>(helper_values).subspan(helpers), challenges};
  const F alpha = random(), z_last = random(), first = random(), last = random();
  auto consumer = [&] { return stark::constraint_consumer::ConstraintConsumer<F>({alpha}, z_last, first, last); };
  const auto frame = stark::FrameOf<Stark, F>::from_values(t.row(40), t.next_row(40), t.trace.public_inputs);

  auto air = consumer(), only_lookups = consumer(), all = consumer();
  stark.eval_packed_generic(frame, air);
  stark::lookup::eval_packed_lookups_generic(stark, lookups, frame, vars, only_lookups);
  stark::vanishing_poly::eval_vanishing_poly<Stark, F>(stark, frame, lookups, vars, {}, all);
  ASSERT_FALSE(air.accumulators()[0].is_zero());
  ASSERT_FALSE(only_lookups.accumulators()[0].is_zero());
  F power = F::ONE;
  for (size_t i = 0; i < lookup_constraints; ++i) power = power * alpha;
  EXPECT_EQ(all.accumulators()[0], air.accumulators()[0] * power + only_lookups.accumulators()[0]);
  size_t per_challenge = 0;
  for (const stark::lookup::Lookup& l : lookups) per_challenge += l.num_helper_columns(3) + 1;
  EXPECT_EQ(3 * per_challenge, lookup_constraints);
}

// Traces a and b come from one seed, c from another: a equals b, and c differs from a only
// in the blinding bytes (rows used − 8 … used − 6, the eight input-byte columns; each below
// 256) and in the byte table's multiplicity column, which counts them.
template <class Layout, class Trace>
void expect_seed_changes_only_blinding(const Trace& a, const Trace& b, const Trace& c, uint64_t used) {
  EXPECT_EQ(a.trace.trace, b.trace.trace);
  size_t differing = 0, multiplicities = 0;
  for (size_t r = 0; r < a.rows(); ++r) {
    for (size_t col = 0; col < Layout::kNumColumns; ++col) {
      const bool blinding =
          r + 8 >= used && r + 5 < used && col >= Layout::kInputBytes && col < Layout::kInputBytes + 8;
      if (blinding) {
        EXPECT_LT(a.row(r)[col].to_canonical_u64(), 256u);
        differing += a.row(r)[col] != c.row(r)[col] ? 1 : 0;
      } else if (col == Layout::kRangeU8 + 1) {
        multiplicities += a.row(r)[col] != c.row(r)[col] ? 1 : 0;
      } else {
        ASSERT_EQ(a.row(r)[col], c.row(r)[col]) << r << " " << col;
      }
    }
  }
  EXPECT_GT(differing, 20u);  // 24 random bytes each; a few may agree by chance
  EXPECT_GT(multiplicities, 0u);
  EXPECT_EQ(a.trace.public_inputs, c.trace.public_inputs);
}

}  // namespace lx_test
