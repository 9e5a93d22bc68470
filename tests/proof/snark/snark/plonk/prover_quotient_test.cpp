/*
 * Checks how quotient polynomials are cut into chunks for commitment, with and without blinding.
 * Random quotients of known degree are split, and recombine adds the chunks back at multiples of
 * the chunk degree so that the result can be compared with the input. With blinding h, a chunk
 * still has n coefficients but advances by only n − h, so neighbours overlap and the blinding has
 * to cancel in the sum. Further tests cover inputs that must be refused and the chunk counts
 * expected for a whole circuit shape.
 */
#include "proof/snark/snark/plonk/prover_quotient.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/util/timing.h"
#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"

namespace {

using snark::plonk::split_quotient_poly;
using snark::plonk::split_quotient_polys;
using F = snark_field::GoldilocksField;
using Coeffs = snark_field::PolynomialCoeffs<F>;

// A quotient of `degree` random coefficients, zero-extended to `len` as the interpolation
// on the larger coset leaves it.
Coeffs random_quotient(size_t degree, size_t len, lx_test::SeededField& rng) {
  // Callers keep len at least as large as degree, since a smaller len would cut coefficients off
  // instead of padding.
  Coeffs q = rng.polynomial(degree);
  q.coeffs.resize(len, F::ZERO);
  return q;
}

// Σ_j X^(j·chunk_deg)·chunk_j.
std::vector<F> recombine(const std::vector<Coeffs>& chunks, size_t chunk_deg) {
  std::vector<F> sum;
  for (size_t j = 0; j < chunks.size(); ++j) {
    const size_t offset = j * chunk_deg;
    // Grows to the furthest end reached so far, because chunks longer than chunk_deg overlap. For
    // n = 16, h = 4 and degree 32, three chunks start at 0, 12 and 24 and the sum has 40 entries.
    if (sum.size() < offset + chunks[j].len()) sum.resize(offset + chunks[j].len(), F::ZERO);
    for (size_t k = 0; k < chunks[j].len(); ++k) sum[offset + k] += chunks[j].coeffs[k];
  }
  return sum;
}

// Drops leading zero coefficients so that polynomials compare equal whatever their padding, such
// as the 40-entry sum above against 32 quotient coefficients.
std::vector<F> trimmed(std::vector<F> coeffs) {
  while (!coeffs.empty() && coeffs.back().is_zero()) coeffs.pop_back();
  return coeffs;
}

TEST(QuotientSplit, BlindedChunksRecombineOnBothSidesOfHalfTheDegree) {
  struct Case {
    uint64_t n, factor, h;
  };
  // 2h < n, 2h = n, n/2 < h < n (the chunks overlap their own blinding), h = n − 1.
  const Case cases[] = {{16, 2, 4}, {16, 2, 8}, {16, 2, 12}, {16, 8, 15}, {32, 3, 20}, {64, 8, 5}};
  lx_test::SeededField rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << ", factor " << c.factor << ", h " << c.h);
    const uint64_t degree = c.factor * c.n;
    const Coeffs quotient = random_quotient(degree, 2 * degree, rng);
    const std::vector<Coeffs> chunks = split_quotient_poly(quotient, c.n, degree, c.h);
    const uint64_t chunk_deg = c.n - c.h;
    // The count is degree / chunk_deg rounded up: n = 64, factor 8, h = 5 gives 512 / 59, hence 9
    // chunks, while h = n − 1 = 15 with factor 8 gives 128 chunks that advance by one coefficient.
    ASSERT_EQ(chunks.size(), (degree + chunk_deg - 1) / chunk_deg);
    for (const Coeffs& chunk : chunks) ASSERT_EQ(chunk.len(), c.n);
    std::vector<F> expected(quotient.coeffs.begin(), quotient.coeffs.begin() + degree);
    // Equality here means that the blinding added to one chunk is taken out again by later ones
    // and that nothing survives past the quotient's degree.
    EXPECT_EQ(trimmed(recombine(chunks, chunk_deg)), trimmed(expected));
    // The blinding is really there: chunk 0's upper part is random, not the quotient's.
    EXPECT_NE(std::vector<F>(chunks[0].coeffs.begin() + chunk_deg, chunks[0].coeffs.end()),
              std::vector<F>(quotient.coeffs.begin() + chunk_deg, quotient.coeffs.begin() + c.n));
    // The chunks commit as one batch: every polynomial has n coefficients.
    snark::util::TimingTree timing;
    const auto batch = snark::fri::oracle::PolynomialBatch<snark::plonk::Blake3GoldilocksConfig>::from_coeffs(
        chunks, 1, true, 0, timing, nullptr);
    EXPECT_EQ(batch.polynomials.size(), chunks.size());
  }
}

TEST(QuotientSplit, WithoutBlindingChunksAreConsecutiveRuns) {
  lx_test::SeededField rng(12);
  const Coeffs quotient = random_quotient(32, 64, rng);
  const std::vector<Coeffs> chunks = split_quotient_poly(quotient, 8, 32, std::nullopt);
  ASSERT_EQ(chunks.size(), 4u);
  for (size_t j = 0; j < 4; ++j) {
    EXPECT_EQ(chunks[j].coeffs, std::vector<F>(quotient.coeffs.begin() + 8 * j, quotient.coeffs.begin() + 8 * j + 8));
  }
  // A quotient whose degree equals the chunk length stays whole.
  EXPECT_EQ(split_quotient_poly(random_quotient(8, 16, rng), 8, 8, std::nullopt).size(), 1u);
}

TEST(QuotientSplit, StopsWhenNotDivisibleOrTheBlindingFillsTheChunk) {
  lx_test::SeededField rng(13);
  Coeffs high = random_quotient(16, 32, rng);
  // Index 20 lies past the degree of 16 but inside the 32 stored coefficients, the mark of a
  // division that left a remainder.
  high.coeffs[20] = F::ONE;
  EXPECT_FATAL(split_quotient_poly(high, 8, 16, std::nullopt),
               "Quotient has failed, the vanishing polynomial is not divisible by Z_H: Condition failed: "
               "`self.coeffs[len..].iter().all(F::is_zero)`");
  EXPECT_FATAL(split_quotient_poly(rng.polynomial(12), 8, 16, std::nullopt),
               "Quotient has failed, the vanishing polynomial is not divisible by Z_H: Condition failed: "
               "`self.len() >= len` (12 vs 16)");
  // The quotient itself is well formed, so what stops the split is h = n = 8, which leaves a chunk
  // degree of 0.
  EXPECT_FATAL(split_quotient_poly(random_quotient(16, 32, rng), 8, 16, 8), "assertion failed: chunk_deg > 0");
}

// Builds circuit data with just the fields that the split and its count are tested on. Three
// reductions of 4 bits use up all 12 degree bits, which gives the 4096 >> 12 in the h of the test
// below.
snark::plonk::CommonCircuitData split_shape(bool zero_knowledge) {
  const snark::fri::FriConfig fri_config{.rate_bits = 3,
                                         .cap_height = 0,
                                         .proof_of_work_bits = 0,
                                         .reduction_strategy = snark::fri::FriReductionStrategy::fixed({4, 4, 4}),
                                         .num_query_rounds = 2};
  return snark::plonk::CommonCircuitData{
      .config = {.num_challenges = 2, .zero_knowledge = zero_knowledge, .fri_config = fri_config},
      .fri_params = fri_config.fri_params(12, zero_knowledge),
      .gates = {},
      .selectors_info = {},
      .quotient_degree_factor = 8,
      .k_is = {},
      .luts = {},
  };
}

TEST(QuotientSplit, ChunkCountsFollowTheCircuitShape) {
  // n = 4096, h = 4·((4096 >> 12) + 2·45) + 4 = 368, 9h <= n: one chunk more under zero knowledge.
  lx_test::SeededField rng(14);
  for (bool zk : {false, true}) {
    const snark::plonk::CommonCircuitData common = split_shape(zk);
    std::vector<Coeffs> quotients;
    for (int i = 0; i < 2; ++i) quotients.push_back(random_quotient(8 * 4096, 8 * 4096, rng));
    const std::vector<Coeffs> chunks = split_quotient_polys(quotients, common);
    EXPECT_EQ(chunks.size(), common.num_quotient_polys());
    // Under zero knowledge a chunk advances by 4096 − 368 = 3728, and 32768 / 3728 rounds up to 9
    // chunks for each of the two quotients; without it, 32768 / 4096 gives 8.
    EXPECT_EQ(chunks.size(), zk ? 18u : 16u);
    // The second quotient's chunks follow the first's.
    const size_t per = chunks.size() / 2;
    const size_t chunk_deg = zk ? 4096 - 368 : 4096;
    EXPECT_EQ(trimmed(recombine(std::vector<Coeffs>(chunks.begin() + per, chunks.end()), chunk_deg)),
              trimmed(quotients[1].coeffs));
  }
}

}  // namespace
