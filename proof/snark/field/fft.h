// Transforms between coefficient and value form over power-of-two subgroups: the root
// table, the in-place radix-2 FFT with its zero-factor shortcut, and the inverse FFT.
// The coset transforms and the low-degree extension are members of the polynomial types.
// Every transform runs on the caller's thread; a root table is read-only and shareable.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "proof/snark/field/polynomial.h"
#include "proof/snark/field/types.h"

namespace snark_field::fft {

// The table for length n = 2^k: k rows, row t the first max(2^t, 2) powers of the
// primitive 2^(t+1)-th root of unity. A length that is not a power of two stops with
// "Not a power of two: n"; k above the field's two-adicity with the n_log assertion.
template <types::Field F>
FftRootTable<F> fft_root_table(size_t n);

// In place: a coefficient list of length n = 2^k becomes its values on the subgroup of
// order n, natural order. zero_factor r promises that only the first n / 2^r inputs may
// be non-zero. The table must have exactly k rows ("Expected root table of length k,
// but it was rows.").
template <types::Field F>
void fft_classic(std::span<F> values, size_t zero_factor, const std::type_identity_t<FftRootTable<F>>& table);

// fft_classic with r = zero_factor or 0 and the given table, or one built for this call.
template <types::Field F>
void fft_dispatch(std::span<F> values, std::optional<size_t> zero_factor,
                  std::type_identity_t<const FftRootTable<F>*> table);

// The coefficients c_j = (1/n) Σ v_i ω^(-ij), in the storage of the values.
template <types::Field F>
PolynomialCoeffs<F> ifft_with_options(PolynomialValues<F> values, std::optional<size_t> zero_factor,
                                      std::type_identity_t<const FftRootTable<F>*> table);

template <types::Field F>
void fft_classic(std::vector<F>& values, size_t zero_factor, const FftRootTable<F>& table) {
  fft_classic<F>(std::span<F>(values), zero_factor, table);
}
template <types::Field F>
void fft_dispatch(std::vector<F>& values, std::optional<size_t> zero_factor,
                  std::type_identity_t<const FftRootTable<F>*> table) {
  fft_dispatch<F>(std::span<F>(values), zero_factor, table);
}

// The coset shift of every low-degree extension: the multiplicative group generator.
template <types::Field F>
F coset_shift();

}  // namespace snark_field::fft
