#include "proof/snark/field/fft.h"

#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/batch_util.h"
#include "proof/snark/field/fft_goldilocks.h"
#include "proof/snark/field/fft_goldilocks_staged.h"
#include "proof/snark/field/fft_paths.h"
#include "proof/snark/util/logarithms.h"
#include "proof/snark/util/reverse_index_bits.h"

namespace snark_field::fft {

namespace {

// 1/2^k: for k <= 32, p - (p - 1)/2^k, since 2^k · (p - (p-1)/2^k) = 1 (mod p).
template <types::Field F>
F inverse_of_power_of_two(uint32_t k) {
  if (k <= GoldilocksField::TWO_ADICITY) {
    return F::from_canonical_u64(GoldilocksField::ORDER - ((GoldilocksField::ORDER - 1) >> k));
  }
  return types::exp_power_of_2(F::from_canonical_u64(2), k).inverse();
}

void check_table_rows(uint32_t k, size_t rows) {
  if (rows != k) {
    platform::fatal("Expected root table of length " + std::to_string(k) + ", but it was " + std::to_string(rows) +
                    ".");
  }
}

// The first r layers only copy a value whose partner is zero.
template <types::Field F>
void spread_zero_factor(std::span<F> values, uint32_t k, size_t r) {
  if (r == 0) return;
  const size_t n = values.size();
  if (r >= k) {
    for (size_t i = 1; i < n; ++i) values[i] = values[0];
    return;
  }
  const size_t mask = ~((size_t{1} << r) - 1);
  for (size_t i = 0; i < n; ++i) values[i] = values[i & mask];
}

// Layer t: blocks of 2^(t+1), butterflies (u + w·v, u - w·v) with w = row[j].
// A row shorter than its layer's half-size fails at its first missing entry.
template <types::Field F>
void check_row_length(const std::vector<F>& row, uint32_t t) {
  if (row.size() < (size_t{1} << t)) platform::fatal_index(row.size(), row.size());
}

template <types::Field F>
void butterfly_layer(std::span<F> values, const std::vector<F>& row, uint32_t t) {
  const size_t h = size_t{1} << t;
  check_row_length(row, t);
  for (size_t b = 0; b < values.size(); b += 2 * h) {
    for (size_t j = 0; j < h; ++j) {
      const F u = values[b + j];
      const F v = row[j] * values[b + h + j];
      values[b + j] = u + v;
      values[b + h + j] = u - v;
    }
  }
}

// v[i] *= shift^i. Four chains of powers stepping by shift^4 keep four multiplications
// in flight instead of one long dependency chain.
template <types::Field F>
void scale_by_powers(std::span<F> v, F shift) {
  constexpr size_t kChains = 4;
  const F step = types::exp_u64(shift, kChains);
  F power[kChains] = {F::ONE, shift, shift * shift, shift * shift * shift};
  size_t i = 0;
  for (; i + kChains <= v.size(); i += kChains) {
    for (size_t c = 0; c < kChains; ++c) {
      v[i + c] = v[i + c] * power[c];
      power[c] = power[c] * step;
    }
  }
  for (size_t c = 0; i < v.size(); ++i, ++c) v[i] = v[i] * power[c];
}

// v[i] = ω^i. The first block by chains of products, each later block as the one before
// it times ω^block, element by element: the slice multiply runs on vectors where the
// processor has them, and the blocks keep many products independent.
template <types::Field F>
void fill_powers(std::span<F> v, F omega) {
  constexpr size_t kBlock = 256;
  const size_t first = std::min(v.size(), kBlock);
  std::fill_n(v.begin(), first, F::ONE);
  scale_by_powers(v.subspan(0, first), omega);
  if (first == v.size()) return;
  const std::vector<F> step(kBlock, types::exp_u64(omega, kBlock));
  for (size_t b = kBlock; b < v.size(); b += kBlock) {
    const size_t len = std::min(kBlock, v.size() - b);
    std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(b - kBlock), len, v.begin() + static_cast<std::ptrdiff_t>(b));
    batch_util::batch_multiply_inplace(v.subspan(b, len), std::span<const F>(step).first(len));
  }
}

}  // namespace

// Row t holds the powers of ω_n^(2^(k-1-t)), so each row below the top one is the even
// entries of the row above it (read in order, from a row still in cache, where strided
// reads of the top row would miss the cache once per entry); the top row is built in
// blocks of vector multiplications. Rows below `lowest` stay empty.
namespace {

template <types::Field F>
FftRootTable<F> root_table_rows_from(size_t n, uint32_t lowest) {
  const uint32_t k = snark_util::log2_strict(n);
  const F omega = types::primitive_root_of_unity<F>(k);
  FftRootTable<F> table(k);
  if (k == 0) return table;
  std::vector<F>& top = table[k - 1];
  top.resize(std::max<size_t>(n / 2, 2));
  fill_powers(std::span<F>(top), omega);
  for (uint32_t t = k - 1; t-- > std::max(lowest, 1u);) {
    const std::vector<F>& above = table[t + 1];
    table[t].resize(size_t{1} << t);
    for (size_t j = 0; j < table[t].size(); ++j) table[t][j] = above[2 * j];
  }
  if (k > 1 && lowest == 0) table[0] = {F::ONE, types::exp_power_of_2(omega, k - 1)};
  return table;
}

}  // namespace

template <types::Field F>
FftRootTable<F> fft_root_table(size_t n) {
  return root_table_rows_from<F>(n, 0);
}

namespace detail {

FftRootTable<GoldilocksField> goldilocks_root_table_rows_from(size_t n, uint32_t lowest) {
  return root_table_rows_from<GoldilocksField>(n, lowest);
}

}  // namespace detail

template <types::Field F>
void fft_classic(std::span<F> values, size_t zero_factor, const std::type_identity_t<FftRootTable<F>>& table) {
  if constexpr (std::same_as<F, GoldilocksField>) {
    detail::goldilocks_fft_on_path(values, zero_factor, table, detail::fastest_fft_path());
  } else {
    const uint32_t k = snark_util::log2_strict(values.size());
    check_table_rows(k, table.size());
    const uint32_t first = static_cast<uint32_t>(std::min<size_t>(zero_factor, k));
    snark_util::reverse_index_bits_in_place(values);
    spread_zero_factor(values, k, zero_factor);
    for (uint32_t t = first; t < k; ++t) butterfly_layer(values, table[t], t);
  }
}

namespace detail {

namespace {

void goldilocks_fft_with_roots(std::span<GoldilocksField> values, size_t zero_factor, TransformRoots& roots,
                               FftPath path) {
  if (!processor_runs(path)) platform::fatal(std::string("This processor cannot run the FFT path ") + fft_path_name(path));
  const uint32_t k = snark_util::log2_strict(values.size());
  const uint32_t first = static_cast<uint32_t>(std::min<size_t>(zero_factor, k));
  if (roots.from_caller()) {
    check_table_rows(k, roots.table().size());
    for (uint32_t t = first; t < k; ++t) check_row_length(roots.table()[t], t);
  }
  static_assert(sizeof(GoldilocksField) == sizeof(uint64_t));
  uint64_t* words = reinterpret_cast<uint64_t*>(values.data());
  if (goldilocks_fft_staged(words, k, zero_factor, roots, path)) return;
  snark_util::reverse_index_bits_in_place(values);
  spread_zero_factor(values, k, zero_factor);
  goldilocks_butterfly_layers(words, k, first, roots.table(), path);
}

}  // namespace

void goldilocks_fft_on_path(std::span<GoldilocksField> values, size_t zero_factor,
                            const FftRootTable<GoldilocksField>& table, FftPath path) {
  TransformRoots roots = TransformRoots::callers(table);
  goldilocks_fft_with_roots(values, zero_factor, roots, path);
}

void goldilocks_fft_on_path_with_standard_roots(std::span<GoldilocksField> values, size_t zero_factor, FftPath path) {
  const uint32_t k = snark_util::log2_strict(values.size());
  // Past the two-adicity there is no such table: building it gives the stop.
  if (k > GoldilocksField::TWO_ADICITY) fft_root_table<GoldilocksField>(values.size());
  TransformRoots roots = TransformRoots::standard(k);
  goldilocks_fft_with_roots(values, zero_factor, roots, path);
}

}  // namespace detail

namespace {

// fft_classic with fft_root_table(n), for a transform that has no table of its own.
template <types::Field F>
void fft_with_standard_roots(std::span<F> values, size_t zero_factor) {
  if constexpr (std::same_as<F, GoldilocksField>) {
    detail::goldilocks_fft_on_path_with_standard_roots(values, zero_factor, detail::fastest_fft_path());
  } else {
    const FftRootTable<F> own = fft_root_table<F>(values.size());
    fft_classic<F>(values, zero_factor, own);
  }
}

}  // namespace

template <types::Field F>
void fft_dispatch(std::span<F> values, std::optional<size_t> zero_factor,
                  std::type_identity_t<const FftRootTable<F>*> table) {
  const size_t r = zero_factor.value_or(0);
  if (table != nullptr) return fft_classic<F>(values, r, *table);
  fft_with_standard_roots<F>(values, r);
}

template <types::Field F>
PolynomialCoeffs<F> ifft_with_options(PolynomialValues<F> poly, std::optional<size_t> zero_factor,
                                      std::type_identity_t<const FftRootTable<F>*> table) {
  std::vector<F> v = std::move(poly.values);
  const size_t n = v.size();
  const F n_inv = inverse_of_power_of_two<F>(snark_util::log2_strict(n));
  fft_dispatch<F>(std::span<F>(v), zero_factor, table);
  // Output i of the forward transform is input -i of the inverse one.
  const size_t half = n / 2;
  v[0] = v[0] * n_inv;
  v[half] = v[half] * n_inv;
  for (size_t i = 1; i < half; ++i) {
    const size_t j = n - i;
    std::swap(v[i], v[j]);
    v[i] = v[i] * n_inv;
    v[j] = v[j] * n_inv;
  }
  return PolynomialCoeffs<F>(std::move(v));
}

template <>
GoldilocksField coset_shift<GoldilocksField>() {
  return GoldilocksField::MULTIPLICATIVE_GROUP_GENERATOR;
}
template <>
QuadraticExtension coset_shift<QuadraticExtension>() {
  return QuadraticExtension::from_base(GoldilocksField::MULTIPLICATIVE_GROUP_GENERATOR);
}

}  // namespace snark_field::fft

namespace snark_field::polynomial {

template <types::Field F>
PolynomialValues<F> PolynomialCoeffs<F>::fft_with_options(std::optional<size_t> zero_factor,
                                                          const fft::FftRootTable<F>* table) const {
  std::vector<F> v = coeffs;
  fft::fft_dispatch<F>(std::span<F>(v), zero_factor, table);
  return PolynomialValues<F>(std::move(v));
}

template <types::Field F>
PolynomialValues<F> PolynomialCoeffs<F>::coset_fft_with_options(F shift, std::optional<size_t> zero_factor,
                                                                const fft::FftRootTable<F>* table) const {
  std::vector<F> d = coeffs;
  fft::scale_by_powers(std::span<F>(d), shift);
  fft::fft_dispatch<F>(std::span<F>(d), zero_factor, table);
  return PolynomialValues<F>(std::move(d));
}

template <types::Field F>
PolynomialCoeffs<F> PolynomialValues<F>::ifft() && {
  return fft::ifft_with_options<F>(std::move(*this), std::nullopt, nullptr);
}

template <types::Field F>
PolynomialCoeffs<F> PolynomialValues<F>::coset_ifft(F shift) && {
  PolynomialCoeffs<F> out = fft::ifft_with_options<F>(std::move(*this), std::nullopt, nullptr);
  fft::scale_by_powers(std::span<F>(out.coeffs), shift.inverse());
  return out;
}

template <types::Field F>
PolynomialValues<F> PolynomialValues<F>::lde_onto_coset(size_t rate_bits) && {
  // The coset transform of the zero-extended coefficients; the zeros need no scaling.
  const size_t n = values.size();
  std::vector<F> d = fft::ifft_with_options<F>(std::move(*this), std::nullopt, nullptr).coeffs;
  fft::scale_by_powers(std::span<F>(d), fft::coset_shift<F>());
  d.resize(n << rate_bits, F::ZERO);
  fft::fft_with_standard_roots<F>(std::span<F>(d), rate_bits);
  return PolynomialValues<F>(std::move(d));
}

}  // namespace snark_field::polynomial

#define LX_FFT_INSTANTIATE(F)                                                                                 \
  template snark_field::fft::FftRootTable<F> snark_field::fft::fft_root_table<F>(size_t);                      \
  template void snark_field::fft::fft_classic<F>(std::span<F>, size_t,                                          \
                                                 const snark_field::fft::FftRootTable<F>&);                   \
  template void snark_field::fft::fft_dispatch<F>(std::span<F>, std::optional<size_t>,                         \
                                                  const snark_field::fft::FftRootTable<F>*);                  \
  template snark_field::PolynomialCoeffs<F> snark_field::fft::ifft_with_options<F>(                            \
      snark_field::PolynomialValues<F>, std::optional<size_t>, const snark_field::fft::FftRootTable<F>*);       \
  template snark_field::PolynomialValues<F> snark_field::PolynomialCoeffs<F>::fft_with_options(                \
      std::optional<size_t>, const snark_field::fft::FftRootTable<F>*) const;                                 \
  template snark_field::PolynomialValues<F> snark_field::PolynomialCoeffs<F>::coset_fft_with_options(          \
      F, std::optional<size_t>, const snark_field::fft::FftRootTable<F>*) const;                              \
  template snark_field::PolynomialCoeffs<F> snark_field::PolynomialValues<F>::ifft() &&;                       \
  template snark_field::PolynomialCoeffs<F> snark_field::PolynomialValues<F>::coset_ifft(F) &&;                \
  template snark_field::PolynomialValues<F> snark_field::PolynomialValues<F>::lde_onto_coset(size_t) &&;

LX_FFT_INSTANTIATE(snark_field::GoldilocksField)
LX_FFT_INSTANTIATE(snark_field::QuadraticExtension)
