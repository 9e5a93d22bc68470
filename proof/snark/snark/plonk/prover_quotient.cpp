/*
 * Computes the quotient polynomials and cuts them into chunks of n coefficients.
 * compute_quotient_polys reads the committed batches on a coset, evaluates the combined
 * constraints batch by batch, multiplies by the inverse of the vanishing polynomial Z_H and
 * interpolates, giving one polynomial per challenge. split_quotient_polys takes these over, and
 * split_quotient_poly first requires that no coefficient lies past the allowed degree. Under zero
 * knowledge, neighbouring chunks are blinded with random terms that cancel when the chunks are
 * recombined. Pool tasks write to disjoint positions, so they need no locks.
 */
#include "proof/snark/snark/plonk/prover_quotient.h"

#include <algorithm>
#include <string>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/field/types.h"
#include "proof/snark/field/zero_poly_coset.h"
#include "proof/snark/snark/plonk/plonk_common.h"
#include "proof/snark/snark/plonk/vanishing_poly.h"
#include "proof/snark/snark/plonk/vars.h"
#include "proof/snark/util/logarithms.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;
using Coeffs = snark_field::PolynomialCoeffs<F>;

inline constexpr const char* kDegreeAboveRate =
    "Having constraints of degree higher than the rate is not supported yet. If we need this in the future, we can "
    "precompute the larger LDE before computing the `PolynomialBatch`s.";

// The rows of one batch of points, borrowed from the committed batches, and the value-major
// arrays the gates read.
struct QuotientBatch {
  std::vector<size_t> indices;
  std::vector<F> xs;
  std::vector<F> constants;  // value-major, B·num_constants
  std::vector<F> wires;      // value-major, B·num_wires
  // The spans need the committed batches to outlive this struct. The two lookup lists stay empty
  // for a circuit without lookup polynomials.
  std::vector<std::span<const F>> local_zs, next_zs, local_lookup_zs, next_lookup_zs, partial_products, sigmas;
};

// Where the pieces of an oracle-2 row lie.
struct ZsRowLayout {
  // With 2 challenges and, for each, 9 partial products and 7 lookup polynomials, the Z's take
  // positions 0 to 1, the partial products 2 to 19 and the lookup values 20 to 33.
  size_t num_challenges;
  size_t partial_products;  // N·P values after the N Z's
  size_t lookups;           // N·Λ values after them
};

template <GenericConfig C>
QuotientBatch gather_batch(size_t begin, size_t end, size_t lde_points, size_t step, size_t next_step,
                           std::span<const F> points, const CommonCircuitData& common,
                           const fri::oracle::PolynomialBatch<C>& fixed, const fri::oracle::PolynomialBatch<C>& wires,
                           const fri::oracle::PolynomialBatch<C>& zs, const ZsRowLayout& layout) {
  const size_t size = end - begin;
  const size_t num_constants = common.num_constants;
  const size_t num_wires = common.config.num_wires;
  const F shift = snark_field::fft::coset_shift<F>();
  const bool has_lookups = layout.lookups != 0;
  QuotientBatch b;
  b.constants.resize(size * num_constants);
  b.wires.resize(size * num_wires);
  for (size_t j = 0; j < size; ++j) {
    const size_t i = begin + j;
    // Moving next_step positions in the evaluation domain is one step of the trace subgroup, that
    // is a multiplication by its generator g. The index wraps: with 4096 points and next_step 4,
    // point 4095 is followed by point 3.
    const size_t i_next = (i + next_step) % lde_points;
    b.indices.push_back(i);
    // points holds the plain subgroup; the shift moves it to the coset, where Z_H has no zero and
    // can be divided out.
    b.xs.push_back(shift * points[i]);
    const std::span<const F> fixed_row = fixed.get_lde_values(i, step);
    const std::span<const F> wires_row = wires.get_lde_values(i, step);
    const std::span<const F> zs_row = zs.get_lde_values(i, step);
    const std::span<const F> zs_next_row = zs.get_lde_values(i_next, step);
    // Values of one column lie side by side for the points of the batch: with size 32, constant 2
    // of point 5 is at 2 · 32 + 5 = 69.
    for (size_t k = 0; k < num_constants; ++k) b.constants[k * size + j] = fixed_row[k];
    for (size_t w = 0; w < num_wires; ++w) b.wires[w * size + j] = wires_row[w];
    const size_t n = layout.num_challenges;
    b.local_zs.push_back(zs_row.first(n));
    b.next_zs.push_back(zs_next_row.first(n));
    b.partial_products.push_back(zs_row.subspan(n, layout.partial_products));
    if (has_lookups) {
      b.local_lookup_zs.push_back(zs_row.subspan(n + layout.partial_products, layout.lookups));
      b.next_lookup_zs.push_back(zs_next_row.subspan(n + layout.partial_products, layout.lookups));
    }
    // A row of the fixed batch holds the constants first and the sigmas right after them.
    b.sigmas.push_back(fixed_row.subspan(num_constants, common.config.num_routed_wires));
  }
  return b;
}

// Chunk j of a blinded split: t_j − r_(j−1) at offset 0 and r_j at offset chunk_deg, n
// coefficients in all.
Coeffs blinded_chunk(std::span<const F> t, const std::vector<F>* previous, const std::vector<F>* next, uint64_t n,
                     uint64_t chunk_deg) {
  std::vector<F> c(t.begin(), t.end());
  if (previous != nullptr) {
    if (c.size() < previous->size()) c.resize(previous->size(), F::ZERO);
    for (size_t k = 0; k < previous->size(); ++k) c[k] = c[k] - (*previous)[k];
  }
  if (next != nullptr) {
    if (c.size() < chunk_deg + next->size()) c.resize(chunk_deg + next->size(), F::ZERO);
    for (size_t k = 0; k < next->size(); ++k) c[chunk_deg + k] = c[chunk_deg + k] + (*next)[k];
  }
  // A full t_j with r_j behind it comes to chunk_deg + h = n coefficients, so such a chunk meets
  // the limit exactly.
  if (c.size() > n) platform::fatal("Degree of last chunk unexpectedly high");
  c.resize(n, F::ZERO);
  return Coeffs(std::move(c));
}

}  // namespace

template <GenericConfig C>
std::vector<Coeffs> compute_quotient_polys(const CommonCircuitData& common, const ProverOnlyCircuitData<C>& prover_data,
                                           const hash::HashOut& public_inputs_hash,
                                           const fri::oracle::PolynomialBatch<C>& wires_commitment,
                                           const fri::oracle::PolynomialBatch<C>& zs_partial_products_commitment,
                                           std::span<const F> betas, std::span<const F> gammas,
                                           std::span<const F> deltas, std::span<const F> alphas) {
  const size_t num_challenges = common.config.num_challenges;
  const uint64_t rate_bits = common.config.fri_config.rate_bits;
  const uint64_t qdb = snark_util::log2_ceil(common.quotient_degree_factor);
  // The quotient is evaluated from values that are already committed, so its domain cannot be
  // larger than theirs.
  if (qdb > rate_bits) platform::fatal(kDegreeAboveRate);
  // With rate_bits 3 and quotient_degree_factor 4, qdb is 2: every second committed point is read
  // (step 2), and the next trace row lies next_step = 4 points on. A factor of 5 rounds up to qdb
  // 3.
  const size_t step = size_t{1} << (rate_bits - qdb);
  const size_t next_step = size_t{1} << qdb;
  const std::vector<F> points = snark_field::types::two_adic_subgroup<F>(common.degree_bits() + qdb);
  const size_t lde_points = points.size();
  const snark_field::ZeroPolyOnCoset z_h_on_coset(common.degree_bits(), qdb);
  // These depend on the common data and the challenges, not on the point, so they are computed
  // once for all batches.
  const std::vector<std::vector<F>> lut_evals = lut_end_values(common, deltas);
  const ZsRowLayout layout{num_challenges, num_challenges * common.num_partial_products,
                           has_lookup_polys(common) ? num_challenges * common.num_lookup_polys : 0};

  // Column c holds quotient c's values on the coset; each batch writes its own positions.
  std::vector<std::vector<F>> values(num_challenges, std::vector<F>(lde_points));
  platform::par::for_ranges(0, lde_points, kQuotientBatchSize, [&](size_t begin, size_t end) {
    const QuotientBatch b = gather_batch(begin, end, lde_points, step, next_step, points, common,
                                         prover_data.fixed_columns_batch, wires_commitment,
                                         zs_partial_products_commitment, layout);
    const EvaluationVarsBaseBatch vars(end - begin, b.constants, b.wires, &public_inputs_hash);
    const std::vector<std::vector<F>> vanishing = eval_vanishing_poly_base_batch(
        common, b.indices, b.xs, vars, b.local_zs, b.next_zs, b.local_lookup_zs, b.next_lookup_zs, b.partial_products,
        b.sigmas, betas, gammas, deltas, alphas, z_h_on_coset, lut_evals);
    for (size_t j = 0; j < vanishing.size(); ++j) {
      const F inverse = z_h_on_coset.eval_inverse(begin + j);
      for (size_t c = 0; c < num_challenges; ++c) values[c][begin + j] = vanishing[j][c] * inverse;
    }
  });

  std::vector<Coeffs> quotients(num_challenges);
  const F shift = snark_field::fft::coset_shift<F>();
  platform::par::for_each_index(num_challenges, [&](size_t c) {
    quotients[c] = snark_field::PolynomialValues<F>(std::move(values[c])).coset_ifft(shift);
  });
  return quotients;
}

std::vector<Coeffs> split_quotient_poly(Coeffs quotient, uint64_t n, uint64_t quotient_degree,
                                        std::optional<uint64_t> blinding_degree) {
  // A factor of 5 is evaluated on 8n points, so interpolation gives 8n coefficients and those from
  // 5n on must be zero. For a factor of 8 the domain ends at 8n and leaves none to test.
  const platform::Status trimmed = quotient.trim_to_len(quotient_degree);
  if (!trimmed.ok()) platform::fatal(std::string(kQuotientNotDivisible) + ": " + trimmed.error().message());
  if (!blinding_degree.has_value()) return quotient.chunks(n);

  const uint64_t h = *blinding_degree;
  platform::assert_that(h < n, "chunk_deg > 0");
  const uint64_t chunk_deg = n - h;
  const std::span<const F> coeffs(quotient.coeffs);
  // Blinding shortens the chunks, so there may be more of them than quotient_degree_factor: 8192
  // coefficients with n = 1024 and h = 100 give ⌈8192 / 924⌉ = 9 chunks.
  const size_t k = (coeffs.size() + chunk_deg - 1) / chunk_deg;
  // One random vector per border between two chunks; the test keeps k − 1 from wrapping for an
  // empty quotient.
  std::vector<std::vector<F>> randomness(k > 0 ? k - 1 : 0);
  platform::par::for_each_index(randomness.size(), [&](size_t j) { randomness[j] = F::rand_vec(h); });
  std::vector<Coeffs> chunks;
  chunks.reserve(k);
  for (size_t j = 0; j < k; ++j) {
    const size_t begin = j * chunk_deg;
    const std::span<const F> t = coeffs.subspan(begin, std::min<size_t>(chunk_deg, coeffs.size() - begin));
    const std::vector<F>* previous = j > 0 ? &randomness[j - 1] : nullptr;
    // Chunk j adds r_j at X^chunk_deg and chunk j + 1 subtracts it at X^0, so the sum of chunk j
    // times X^(j·chunk_deg) is still the quotient. The last chunk has no successor to cancel a
    // term, hence it gets none.
    const std::vector<F>* next = j + 1 < k ? &randomness[j] : nullptr;
    chunks.push_back(blinded_chunk(t, previous, next, n, chunk_deg));
  }
  return chunks;
}

std::vector<Coeffs> split_quotient_polys(std::vector<Coeffs> quotients, const CommonCircuitData& common) {
  const uint64_t n = common.degree();
  const uint64_t quotient_degree = common.quotient_degree_factor * n;
  std::optional<uint64_t> blinding;
  if (common.config.zero_knowledge) blinding = n - quotient_chunk_degree(common);
  std::vector<std::vector<Coeffs>> per_quotient(quotients.size());
  platform::par::for_each_index(quotients.size(), [&](size_t i) {
    per_quotient[i] = split_quotient_poly(std::move(quotients[i]), n, quotient_degree, blinding);
  });
  // The chunks are joined in quotient order after the pool is done, so their order does not depend
  // on which task finished first.
  std::vector<Coeffs> chunks;
  for (std::vector<Coeffs>& list : per_quotient) {
    for (Coeffs& chunk : list) chunks.push_back(std::move(chunk));
  }
  return chunks;
}

#define LX_QUOTIENT_INSTANCES(C)                                                                                 \
  template std::vector<Coeffs> compute_quotient_polys<C>(                                                      \
      const CommonCircuitData&, const ProverOnlyCircuitData<C>&, const hash::HashOut&,                        \
      const fri::oracle::PolynomialBatch<C>&, const fri::oracle::PolynomialBatch<C>&, std::span<const F>,      \
      std::span<const F>, std::span<const F>, std::span<const F>);
LX_FOR_EACH_HASH_CONFIG(LX_QUOTIENT_INSTANCES)
#undef LX_QUOTIENT_INSTANCES

}  // namespace snark::plonk
