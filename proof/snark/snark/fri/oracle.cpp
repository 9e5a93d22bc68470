// Committing batches row by row: each polynomial's LDE is computed in a task's own
// scratch, put in bit-reversed order and written as one column of the tree's flat leaf
// buffer, so the columns are never held all at once beside the rows.
#include "proof/snark/snark/fri/oracle.h"

#include <algorithm>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/platform/par.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/prover.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/util/logarithms.h"
#include "proof/snark/util/reverse_bits.h"
#include "proof/snark/util/reverse_index_bits.h"

namespace snark::fri::oracle {
namespace {

using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::PolynomialValues;
using snark_field::QuadraticExtension;
using F = GoldilocksField;
using FE = QuadraticExtension;

// A task computes the LDEs of up to this many polynomials before writing their columns
// (a row's cells of neighbouring columns share cache lines) ...
constexpr size_t kMaxColumnsPerTask = 8;
// ... as long as their scratch stays within this many bytes.
constexpr size_t kScratchBytesPerTask = size_t{8} << 20;
// Rows salted per task.
constexpr size_t kSaltRowsPerTask = 4096;

constexpr platform::LogLevel kTimingLevel = platform::LogLevel::kDebug;

// Polynomials per LDE task: enough columns for whole cache lines, few enough that every
// thread gets work and the scratch stays bounded.
size_t columns_per_task(size_t num_polys, size_t lde_size) {
  // Assuming 8-byte elements, an LDE of 2^18 points takes 2 MiB, so four columns fit the budget.
  // At 2^21 points one column needs 16 MiB and the quotient is 0.
  const size_t by_memory = kScratchBytesPerTask / (lde_size * sizeof(F));
  const size_t threads = platform::par::thread_count();
  // Rounded up so that no polynomial is left over: 10 polynomials on 4 threads give 3 per task.
  const size_t by_threads = (num_polys + threads - 1) / threads;
  // The lower bound of 1 covers a by_memory of 0: a column larger than the scratch budget still
  // gets a task of its own.
  return std::clamp<size_t>(std::min(by_memory, by_threads), 1, kMaxColumnsPerTask);
}

// The values of p at shift·w^j for every j, in bit-reversed order of j, in `out`.
void lde_bit_reversed(const PolynomialCoeffs<F>& p, uint64_t rate_bits, const snark_field::fft::FftRootTable<F>* table,
                      std::span<F> out) {
  // Since p(shift·x) has the coefficients c_i·shift^i, scaling them first lets a plain subgroup
  // FFT produce the values on the coset.
  const F shift = snark_field::fft::coset_shift<F>();
  F power = F::ONE;
  for (size_t i = 0; i < p.len(); ++i, power = power * shift) out[i] = p.coeffs[i] * power;
  // The padding is written here, so `out` may hold anything on entry; it must have p.len() <<
  // rate_bits elements.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(p.len()), out.end(), F::ZERO);
  snark_field::fft::fft_dispatch<F>(out, rate_bits, table);
  // With 8 points, the value for j = 1 (001) moves to slot 4 (100). get_lde_values applies the
  // same permutation to find a point's row, so the two must change together.
  snark_util::reverse_index_bits_in_place(out);
}

// Columns 0 .. polys.size() - 1 of the rows: row i holds every polynomial's value at the
// bit-reversed point i.
void write_lde_columns(const std::vector<PolynomialCoeffs<F>>& polys, uint64_t rate_bits,
                       const snark_field::fft::FftRootTable<F>* table, std::vector<F>& rows, size_t leaf_len) {
  // Reading polys[0] relies on from_coeffs having stopped on an empty list. This one length sizes
  // every column, so all polynomials must share it.
  const size_t lde_size = polys[0].len() << rate_bits;
  // Tasks own disjoint column ranges, so they fill the shared rows concurrently without a lock.
  platform::par::for_ranges(0, polys.size(), columns_per_task(polys.size(), lde_size), [&](size_t lo, size_t hi) {
    std::vector<F> scratch((hi - lo) * lde_size);
    for (size_t c = lo; c < hi; ++c) {
      lde_bit_reversed(polys[c], rate_bits, table, std::span<F>(scratch).subspan((c - lo) * lde_size, lde_size));
    }
    // The transposition happens here: scratch is column after column, rows is row after row. With
    // leaf_len 6, column 2 of row 3 lands in rows[3·6 + 2] = rows[20]. Cells from polys.size() on
    // are left for write_salt.
    for (size_t r = 0; r < lde_size; ++r) {
      F* row = rows.data() + r * leaf_len;
      for (size_t c = lo; c < hi; ++c) row[c] = scratch[(c - lo) * lde_size + r];
    }
  });
}

// The last SALT_SIZE cells of every row: fresh operating-system randomness.
void write_salt(std::vector<F>& rows, size_t leaf_len) {
  const size_t num_rows = rows.size() / leaf_len;
  platform::par::for_ranges(0, num_rows, kSaltRowsPerTask, [&](size_t lo, size_t hi) {
    // One draw serves the whole task, and each row copies its own slice of it, so no two rows
    // share salt elements.
    const std::vector<F> salt = F::rand_vec((hi - lo) * SALT_SIZE);
    for (size_t r = lo; r < hi; ++r) {
      // With 3 polynomials and 4 salt elements leaf_len is 7, and row 2 gets its salt in cells 17
      // to 20. A leaf_len below SALT_SIZE would reach into the previous row.
      std::copy_n(salt.begin() + static_cast<std::ptrdiff_t>((r - lo) * SALT_SIZE), SALT_SIZE,
                  rows.begin() + static_cast<std::ptrdiff_t>(r * leaf_len + leaf_len - SALT_SIZE));
    }
  });
}

// Resolves the references [begin, end) of a batch to borrowed pointers, valid while the oracles
// live. The order is kept because it decides which power of alpha each polynomial gets. An empty
// range gives an empty list.
template <plonk::GenericConfig C>
std::vector<const PolynomialCoeffs<F>*> batch_polynomials(std::span<const PolynomialBatch<C>* const> oracles,
                                                          const FriBatchInfo& batch, size_t begin, size_t end) {
  std::vector<const PolynomialCoeffs<F>*> out;
  out.reserve(end - begin);
  for (size_t j = begin; j < end; ++j) {
    const FriPolynomialInfo& info = batch.polynomials[j];
    const PolynomialBatch<C>* oracle = platform::at_checked(oracles, info.oracle_index);
    out.push_back(&platform::at_checked(oracle->polynomials, info.polynomial_index));
  }
  return out;
}

}  // namespace

std::string reduce_batch_label(size_t num_polys) {
  return "reduce batch of " + std::to_string(num_polys) + " polynomials";
}

std::string final_fft_label(size_t lde_len) { return "perform final FFT " + std::to_string(lde_len); }

template <plonk::GenericConfig C>
PolynomialBatch<C> PolynomialBatch<C>::from_coeffs(std::vector<PolynomialCoeffs<F>> polynomials, uint64_t rate_bits,
                                                   bool blinding, uint64_t cap_height, util::TimingTree& timing,
                                                   const RootTable* fft_root_table) {
  // `degree` is the number of coefficients, not the highest exponent; the checked access is what
  // stops an empty list.
  const size_t degree = platform::at_checked(polynomials, 0).len();
  const uint64_t degree_log = snark_util::log2_strict(degree);
  // Must come before the LDE: write_lde_columns cuts each scratch slice to the first polynomial's
  // length, and a longer one would write past its slice.
  for (const PolynomialCoeffs<F>& p : polynomials) {
    platform::assert_equal(p.len(), degree, "Polynomial degrees inconsistent");
  }
  const size_t leaf_len = polynomials.size() + (blinding ? SALT_SIZE : 0);

  timing.push(kLdeLabel, kTimingLevel);
  // For example, 5 blinded polynomials of 8 coefficients with rate_bits 3 take 64 rows of 9
  // elements, 576 in all.
  std::vector<F> rows((degree << rate_bits) * leaf_len);
  write_lde_columns(polynomials, rate_bits, fft_root_table, rows, leaf_len);
  // The salt has to be in place before the tree is built, because the leaves are hashed with it.
  if (blinding) write_salt(rows, leaf_len);
  timing.pop();
  timing.push(kTransposeLabel, kTimingLevel);
  timing.pop();
  timing.push(kMerkleTreeLabel, kTimingLevel);
  hash::MerkleTree<typename C::Hasher> tree(std::move(rows), leaf_len, cap_height);
  timing.pop();

  PolynomialBatch batch;
  batch.polynomials = std::move(polynomials);
  batch.merkle_tree = std::move(tree);
  batch.degree_log = degree_log;
  batch.rate_bits = rate_bits;
  batch.blinding = blinding;
  return batch;
}

template <plonk::GenericConfig C>
PolynomialBatch<C> PolynomialBatch<C>::from_values(std::vector<PolynomialValues<F>> values, uint64_t rate_bits,
                                                   bool blinding, uint64_t cap_height, util::TimingTree& timing,
                                                   const RootTable* fft_root_table) {
  timing.push(kIfftLabel, kTimingLevel);
  // Sized up front so that each parallel task writes only its own slot and the polynomials keep
  // their order.
  std::vector<PolynomialCoeffs<F>> coeffs(values.size());
  platform::par::for_each_index(values.size(), [&](size_t i) { coeffs[i] = std::move(values[i]).ifft(); });
  timing.pop();
  return from_coeffs(std::move(coeffs), rate_bits, blinding, cap_height, timing, fft_root_table);
}

template <plonk::GenericConfig C>
std::span<const GoldilocksField> PolynomialBatch<C>::get_lde_values(uint64_t index, uint64_t step) const {
  // Example with degree_log 3 and rate_bits 1: index 1 with step 2 is point 2 (0010), stored in
  // row 4 (0100). A step of 2^k walks the smaller coset generated by w^(2^k).
  const uint64_t row = util::reverse_bits(index * step, static_cast<uint32_t>(degree_log + rate_bits));
  const std::span<const F> leaf = merkle_tree.leaf(row);
  return leaf.first(leaf.size() - (blinding ? SALT_SIZE : 0));
}

template <plonk::GenericConfig C>
std::vector<GoldilocksField> PolynomialBatch<C>::get_lde_values_packed(uint64_t index_start, uint64_t step) const {
  const std::span<const F> row = get_lde_values(index_start, step);
  return std::vector<F>(row.begin(), row.end());
}

template <plonk::GenericConfig C>
FriProof<C> PolynomialBatch<C>::prove_openings(const FriInstanceInfo& instance,
                                               std::span<const PolynomialBatch* const> oracles,
                                               iop::Challenger<typename C::Hasher>& challenger, const FriParams& params,
                                               std::optional<size_t> final_poly_len,
                                               std::optional<size_t> max_num_query_steps, util::TimingTree& timing) {
  platform::assert_equal(oracles.size(), instance.oracles.size(), "Number of oracles mismatch");
  // One reducing factor carries the alpha powers through all batches, so the order of the reduce
  // and shift calls below affects the proof.
  util::ReducingFactor alpha_powers(challenger.get_extension_challenge());
  PolynomialCoeffs<FE> final_poly;
  for (size_t b = 0; b < instance.batches.size(); ++b) {
    const FriBatchInfo& batch = instance.batches[b];
    const size_t t = batch.polynomials.size();
    // Under hiding, a first batch of 5 polynomials gives u = 4: the first four go through the
    // division and the fifth is added as it is. Testing t > 0 keeps t - 1 from wrapping.
    const size_t u = b == 0 && params.hiding && t > 0 ? t - 1 : t;
    timing.push(reduce_batch_label(t), kTimingLevel);
    const PolynomialCoeffs<FE> composition = alpha_powers.reduce_polys_base(batch_polynomials<C>(oracles, batch, 0, u));
    timing.pop();
    PolynomialCoeffs<FE> quotient = composition.divide_by_linear(batch.point);
    // Dividing by X - point leaves one coefficient fewer; the zero restores the power-of-two
    // length, for example 8 to 7 and back to 8.
    quotient.coeffs.push_back(FE::ZERO);
    // The sum so far is shifted before the new quotient joins it, so that the batches stay
    // separated by powers of alpha.
    alpha_powers.shift_poly(final_poly);
    final_poly.add_assign(std::move(quotient));
    if (u < t) {
      PolynomialCoeffs<FE> set_apart = alpha_powers.reduce_polys_base(batch_polynomials<C>(oracles, batch, u, t));
      alpha_powers.shift_poly(final_poly);
      final_poly.add_assign(std::move(set_apart));
    }
  }
  // Zero padding leaves the polynomial unchanged but extends its evaluation domain: 8 coefficients
  // with rate_bits 3 become 64, the length the label below reports.
  final_poly.coeffs.resize(final_poly.len() << params.config.rate_bits, FE::ZERO);
  timing.push(final_fft_label(final_poly.len()), kTimingLevel);
  // The shift matches the one in lde_bit_reversed, so these values lie on the same coset as the
  // committed rows.
  PolynomialValues<FE> lde_values = final_poly.coset_fft(snark_field::fft::coset_shift<FE>());
  timing.pop();
  std::vector<const hash::MerkleTree<typename C::Hasher>*> trees;
  trees.reserve(oracles.size());
  // The trees are borrowed in oracle order, the order in which each query's initial openings are
  // listed.
  for (const PolynomialBatch* oracle : oracles) trees.push_back(&oracle->merkle_tree);
  return fri_proof<C>(trees, std::move(final_poly), std::move(lde_values), challenger, params, final_poly_len,
                      max_num_query_steps, timing);
}

template <plonk::GenericConfig C>
std::vector<snark_field::QuadraticExtension> open_range(const PolynomialBatch<C>& batch, size_t begin, size_t end,
                                                        snark_field::QuadraticExtension point) {
  // Checked before end - begin is computed, since that unsigned difference would wrap for a
  // reversed range.
  platform::check_range(begin, end, batch.polynomials.size());
  std::vector<snark_field::QuadraticExtension> out(end - begin);
  platform::par::for_each_index(out.size(), [&](size_t i) { out[i] = batch.polynomials[begin + i].eval(point); });
  return out;
}

platform::Status check_opening_point(snark_field::QuadraticExtension zeta, uint64_t degree_bits) {
  // degree_bits squarings give zeta^n with n = 2^degree_bits. At a point where this is 1, the
  // vanishing polynomial X^n - 1 is zero and cannot be divided by.
  if (snark_field::types::exp_power_of_2(zeta, degree_bits) == snark_field::QuadraticExtension::ONE) {
    return platform::Error(kOpeningPointInSubgroup);
  }
  return platform::ok_status();
}

#define LX_ORACLE_INSTANCE(C)                                                                                      \
  template struct PolynomialBatch<C>;                                                                              \
  template std::vector<snark_field::QuadraticExtension> open_range(const PolynomialBatch<C>&,                      \
                                                                 size_t, size_t, snark_field::QuadraticExtension);
// The header declares these instances extern, so users of the templates link against the
// definitions emitted here for each hash configuration.
LX_FOR_EACH_HASH_CONFIG(LX_ORACLE_INSTANCE)
#undef LX_ORACLE_INSTANCE

}  // namespace snark::fri::oracle
