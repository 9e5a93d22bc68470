// ctest-labels: threaded
#include "proof/snark/stark/quotient.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "proof/snark/snark/util/timing.h"
#include "proof/snark/stark/prover.h"
#include "tests/proof/snark/stark/toy_air.h"
#include "tests/support/fatal.h"

namespace {

using lx_test::ToyAir;
using stark::proof::Commitment;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Coeffs = snark_field::PolynomialCoeffs<F>;

// Computes quotient polynomials for the toy AIR straight from commitments, with fixed challenges
// in place of a transcript. A trace is committed together with its lookup helpers, turned into one
// quotient per alpha, split into chunks of 32 coefficients, and the chunks are put back into the
// vanishing identity at points outside the base computation. An honest trace leaves a gap of zero;
// a violating one splits just as well but leaves a nonzero gap.
constexpr size_t kDegreeBits = 5;
// The same betas must reach the helper columns, the quotient and the evaluation of the identity.
// Different ones would make an honest trace look wrong.
const std::vector<F> kBetas = {F{1234567}, F{0x89abcdef01ull}, F{F::ORDER - 5000}};
// One quotient polynomial results per alpha, hence the three quotients and six chunks expected
// below.
const std::vector<F> kAlphas = {F{31}, F{0xabcdef12345ull}, F{7}};

// Holds all that depends on the trace, so quotients and identity_gaps work from the same committed
// coefficients and public inputs.
struct Committed {
  Commitment trace;
  Commitment auxiliary;
  std::vector<F> public_inputs;
};

Committed commit(const lx_test::StarkTrace& trace, uint64_t rate_bits) {
  snark::util::TimingTree timing;
  const ToyAir air;
  // The helpers are computed from the trace columns before these are committed, and so carry over
  // whatever a test has changed in the trace.
  std::vector<snark_field::PolynomialValues<F>> helpers =
      stark::prover::detail::lookup_helper_polys(air.lookups(), trace.columns, kBetas, 3);
  return {Commitment::from_values(trace.columns, rate_bits, false, 2, timing, nullptr),
          Commitment::from_values(std::move(helpers), rate_bits, false, 2, timing, nullptr), trace.public_inputs};
}

// Callers pass the rate that the commitments were made with, because the config is rebuilt from it
// here.
std::vector<Coeffs> quotients(const Committed& c, uint64_t rate_bits) {
  const ToyAir air;
  const stark::StarkConfig config = lx_test::small_stark_config(rate_bits, 2, 0, 2, {});
  return stark::prover::compute_quotient_polys(air, c.trace, &c.auxiliary, std::span<const F>(kBetas), air.lookups(),
                                               nullptr, c.public_inputs, kAlphas, kDegreeBits,
                                               c.auxiliary.polynomials.size(), config);
}

// vanishing_i(x) - Z_H(x)·(q_2i(x) + x^n·q_2i+1(x)) per alpha, at an extension point, with
// the openings evaluated from the committed coefficients.
std::vector<FE> identity_gaps(const Committed& c, const std::vector<Coeffs>& chunks, FE x) {
  const ToyAir air;
  // A root of unity of order 2^5 = 32. Multiplying a point by it moves one row ahead, which is why
  // the `next` openings are taken at x·g.
  const F g = snark_field::types::primitive_root_of_unity<F>(kDegreeBits);
  stark::StarkOpeningSet openings;
  std::vector<FE> aux, aux_next;
  for (const Coeffs& p : c.trace.polynomials) {
    openings.local_values.push_back(p.eval(x));
    openings.next_values.push_back(p.eval(x * g));
  }
  for (const Coeffs& p : c.auxiliary.polynomials) {
    aux.push_back(p.eval(x));
    aux_next.push_back(p.eval(x * g));
  }
  openings.auxiliary_values = aux;
  openings.auxiliary_next_values = aux_next;
  const std::vector<FE> vanishing = stark::vanishing_poly::compute_eval_vanishing_poly(
      air, openings, {}, std::span<const F>(kBetas), air.lookups(), c.public_inputs, kAlphas, x, kDegreeBits, aux.size());
  // Five squarings give x^32, used both in Z_H(x) = x^32 - 1 and to shift the upper chunk.
  const FE x_n = snark_field::types::exp_power_of_2(x, kDegreeBits);
  std::vector<FE> gaps;
  // Alpha i owns chunks 2i and 2i+1; for i = 1 these are chunks 2 and 3. The list must therefore
  // hold two chunks for every alpha.
  for (size_t i = 0; i < vanishing.size(); ++i) {
    gaps.push_back(vanishing[i] - (x_n - F::ONE) * (chunks[2 * i].eval(x) + x_n * chunks[2 * i + 1].eval(x)));
  }
  return gaps;
}

// The quotient is determined by trace and challenges, so neither the rate nor the thread count may
// change a coefficient.
TEST(StarkQuotient, RatesAgreeAndTheChunksSatisfyTheIdentity) {
  const lx_test::StarkTrace trace = lx_test::toy_trace(kDegreeBits, 4);
  const Committed rate1 = commit(trace, 1);
  const Committed rate2 = commit(trace, 2);
  const std::vector<Coeffs> q1 = quotients(rate1, 1);
  ASSERT_EQ(q1.size(), 3u);
  // 2 << 5 = 64 coefficients, two chunks' worth, and the same length at both rates.
  for (const Coeffs& q : q1) EXPECT_EQ(q.len(), 2u << kDegreeBits);
  EXPECT_EQ(q1, quotients(rate2, 2));
  {
    platform::par::ThreadLimit one(1);
    EXPECT_EQ(q1, quotients(rate1, 1));
  }

  const std::vector<Coeffs> chunks = stark::prover::split_quotient_polys(q1, kDegreeBits, 2);
  ASSERT_EQ(chunks.size(), 6u);
  // Chunk 1 is the upper half of the first quotient, coefficients 32 to 63. The order within a
  // pair matters, because the identity multiplies the second chunk by x^32.
  EXPECT_EQ(chunks[1].coeffs, std::vector<F>(q1[0].coeffs.begin() + 32, q1[0].coeffs.end()));
  // One point with a nonzero extension part and one that lies in the base field.
  for (const FE x : {FE{F{987654321}, F{123}}, FE{F{5}, F::ZERO}}) {
    EXPECT_EQ(identity_gaps(rate1, chunks, x), std::vector<FE>(3, FE::ZERO));
  }
}

TEST(StarkQuotient, AViolatingTraceStillSplitsButBreaksTheIdentity) {
  for (const size_t column : {lx_test::toy::kFibB, lx_test::toy::kMultiplicity}) {
    lx_test::StarkTrace trace = lx_test::toy_trace(kDegreeBits, 4);
    // Row 31 is the last of the 32 rows.
    trace.columns[column].values[31] = trace.columns[column].values[31] + F::ONE;
    const Committed c = commit(trace, 1);
    // The split looks only at lengths and high coefficients. A quotient from a bad trace still has
    // 64 coefficients at rate 1, so it passes here and only the identity below exposes it.
    const std::vector<Coeffs> chunks = stark::prover::split_quotient_polys(quotients(c, 1), kDegreeBits, 2);
    ASSERT_EQ(chunks.size(), 6u);
    for (const Coeffs& chunk : chunks) EXPECT_EQ(chunk.len(), 32u);
    for (const FE& gap : identity_gaps(c, chunks, FE{F{987654321}, F{123}})) EXPECT_NE(gap, FE::ZERO);
  }
}

TEST(StarkQuotient, SplitStopsOnAQuotientOfTheWrongDegree) {
  // Two chunks of 32 need 64 coefficients; 40 are too few.
  const std::vector<Coeffs> too_short = {Coeffs(std::vector<F>(40, F::ONE))};
  EXPECT_FATAL(stark::prover::split_quotient_polys(too_short, 5, 2),
               "Quotient has failed, the vanishing polynomial is not divisible by Z_H: Condition failed: `self.len() "
               ">= len` (40 vs 64)");
  std::vector<F> high(65, F::ZERO);
  // With 65 coefficients the length is sufficient, but the one at index 64 lies beyond both
  // chunks. Being nonzero it would be lost in the split, so the function stops; a zero there would
  // satisfy the quoted condition.
  high[64] = F::ONE;
  EXPECT_FATAL(stark::prover::split_quotient_polys({Coeffs(high)}, 5, 2),
               "Quotient has failed, the vanishing polynomial is not divisible by Z_H: Condition failed: "
               "`self.coeffs[len..].iter().all(F::is_zero)`");
  const ToyAir air;
  const lx_test::StarkTrace trace = lx_test::toy_trace(kDegreeBits, 4);
  const Committed c = commit(trace, 1);
  // Betas are given while the auxiliary commitment is null, a combination the function refuses to
  // evaluate.
  EXPECT_FATAL(stark::prover::compute_quotient_polys(air, c.trace, nullptr, std::span<const F>(kBetas), air.lookups(),
                                                     nullptr, c.public_inputs, kAlphas, kDegreeBits, 9,
                                                     lx_test::small_stark_config(1, 2, 0, 2, {})),
               "lookup challenges need an auxiliary commitment");
  // A rate of 0 gives no blowup, while the toy quotient needs twice the trace length.
  EXPECT_FATAL(stark::prover::compute_quotient_polys(air, c.trace, &c.auxiliary, std::span<const F>(kBetas),
                                                     air.lookups(), nullptr, c.public_inputs, kAlphas, kDegreeBits, 9,
                                                     lx_test::small_stark_config(0, 2, 0, 2, {})),
               "Having constraints of degree higher than the rate is not supported yet.");
}

}  // namespace
