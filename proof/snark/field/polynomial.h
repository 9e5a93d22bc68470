// Polynomials in coefficient form (lowest degree first) and in value form (natural order
// on a power-of-two subgroup or a coset of it), over either field. Each owns its list;
// a polynomial is mutated only by its owner. The transforms between the forms are
// declared here and built in fft.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"

namespace snark_field::fft {
// Row t holds the first max(2^t, 2) powers of the primitive 2^(t+1)-th root of unity;
// built by fft_root_table for one length, shared read-only by every transform of it.
template <class F>
using FftRootTable = std::vector<std::vector<F>>;
}  // namespace snark_field::fft

namespace snark_field::polynomial {

template <types::Field F>
struct PolynomialCoeffs;

template <types::Field F>
struct PolynomialValues {
  std::vector<F> values;

  PolynomialValues() = default;
  explicit PolynomialValues(std::vector<F> v) : values(std::move(v)) {}

  static PolynomialValues zero(size_t len) { return PolynomialValues(std::vector<F>(len, F::ZERO)); }
  static PolynomialValues constant(F value, size_t len) { return PolynomialValues(std::vector<F>(len, value)); }
  // Zero everywhere but a one at index; index >= len is a bounds stop.
  static PolynomialValues selector(size_t len, size_t index) {
    PolynomialValues out = zero(len);
    out.values[platform::checked_index(index, len)] = F::ONE;
    return out;
  }

  size_t len() const { return values.size(); }

  // The coefficients of the polynomial with these values on the subgroup.
  PolynomialCoeffs<F> ifft() &&;
  PolynomialCoeffs<F> ifft() const& { return PolynomialValues(*this).ifft(); }
  // The same for values taken on shift·H; a zero shift stops with "Tried to invert zero".
  PolynomialCoeffs<F> coset_ifft(F shift) &&;
  PolynomialCoeffs<F> coset_ifft(F shift) const& { return PolynomialValues(*this).coset_ifft(shift); }
  // The n·2^rate_bits values of the same polynomial on g·H', natural order.
  PolynomialValues lde_onto_coset(size_t rate_bits) &&;
  PolynomialValues lde_onto_coset(size_t rate_bits) const& { return PolynomialValues(*this).lde_onto_coset(rate_bits); }

  friend bool operator==(const PolynomialValues&, const PolynomialValues&) = default;
};

template <types::Field F>
struct PolynomialCoeffs {
  std::vector<F> coeffs;

  PolynomialCoeffs() = default;
  explicit PolynomialCoeffs(std::vector<F> c) : coeffs(std::move(c)) {}

  static PolynomialCoeffs zero(size_t len) { return PolynomialCoeffs(std::vector<F>(len, F::ZERO)); }

  size_t len() const { return coeffs.size(); }

  // Horner's rule at x (a base polynomial may be evaluated at an extension point).
  template <types::Field Z>
  Z eval(Z x) const {
    return types::eval_poly(coeffs, x);
  }

  // Zero-extends to new_len; a shorter new_len is an error and changes nothing.
  platform::Status pad(size_t new_len) {
    if (new_len < coeffs.size()) {
      return platform::Error("Trying to pad a polynomial of length " + std::to_string(coeffs.size()) +
                             " to a length of " + std::to_string(new_len) + ".");
    }
    coeffs.resize(new_len, F::ZERO);
    return platform::ok_status();
  }
  // A zero-extended copy; a shorter new_len stops with pad's error.
  PolynomialCoeffs padded(size_t new_len) const {
    PolynomialCoeffs out = *this;
    const platform::Status status = out.pad(new_len);
    if (!status.ok()) platform::fatal(status.error().message());
    return out;
  }
  // Drops coefficients from len on, which must all be zero; on an error nothing changes.
  platform::Status trim_to_len(size_t len) {
    if (coeffs.size() < len) return platform::condition_failed("self.len() >= len", coeffs.size(), len);
    for (size_t i = len; i < coeffs.size(); ++i) {
      if (!coeffs[i].is_zero()) return platform::Error("Condition failed: `self.coeffs[len..].iter().all(F::is_zero)`");
    }
    coeffs.resize(len);
    return platform::ok_status();
  }
  // Copies of consecutive runs of chunk_size coefficients, the last one possibly shorter.
  std::vector<PolynomialCoeffs> chunks(size_t chunk_size) const {
    if (chunk_size == 0) platform::fatal("chunk size must be non-zero");
    std::vector<PolynomialCoeffs> out;
    for (size_t i = 0; i < coeffs.size(); i += chunk_size) {
      const size_t end = std::min(coeffs.size(), i + chunk_size);
      out.emplace_back(std::vector<F>(coeffs.begin() + i, coeffs.begin() + end));
    }
    return out;
  }
  // this += other, the shorter one zero-extended; other is consumed.
  void add_assign(PolynomialCoeffs other) {
    if (other.coeffs.size() > coeffs.size()) coeffs.resize(other.coeffs.size(), F::ZERO);
    for (size_t i = 0; i < other.coeffs.size(); ++i) coeffs[i] = coeffs[i] + other.coeffs[i];
  }
  void sub_assign(const PolynomialCoeffs& other) {
    if (other.coeffs.size() > coeffs.size()) coeffs.resize(other.coeffs.size(), F::ZERO);
    for (size_t i = 0; i < other.coeffs.size(); ++i) coeffs[i] = coeffs[i] - other.coeffs[i];
  }
  void mul_assign(F scalar) {
    for (F& c : coeffs) c = c * scalar;
  }

  // (p(X) - p(z)) / (X - z): one coefficient fewer, none for a length of 0 or 1.
  PolynomialCoeffs divide_by_linear(F z) const;

  // The values on the subgroup of order len(), natural order.
  PolynomialValues<F> fft() const { return fft_with_options(std::nullopt, nullptr); }
  PolynomialValues<F> fft_with_options(std::optional<size_t> zero_factor, const fft::FftRootTable<F>* table) const;
  // The values at shift·ω^i, natural order; the receiver is untouched.
  PolynomialValues<F> coset_fft(F shift) const { return coset_fft_with_options(shift, std::nullopt, nullptr); }
  PolynomialValues<F> coset_fft_with_options(F shift, std::optional<size_t> zero_factor,
                                             const fft::FftRootTable<F>* table) const;

  friend bool operator==(const PolynomialCoeffs&, const PolynomialCoeffs&) = default;
};

}  // namespace snark_field::polynomial

namespace snark_field {
using polynomial::PolynomialCoeffs;
using polynomial::PolynomialValues;
}  // namespace snark_field
