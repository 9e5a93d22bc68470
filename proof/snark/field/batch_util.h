// Element-wise operations on field slices, each one pass in index order, and the
// scalar maps that reuse an owned list's storage. Pure functions of their arguments;
// the in-place forms write only their output slice.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"

namespace snark_field::batch_util {

inline constexpr const char* kLengthMismatch = "both arrays must have the same length";

namespace detail {
// out[i] *= a[i] on raw words, four lanes at a time where the processor allows.
void multiply_words_in_place(uint64_t* out, const uint64_t* a, size_t n);
}  // namespace detail

// out[i] += a[i].
template <types::Field F>
void batch_add_inplace(std::span<F> out, std::span<const F> a) {
  platform::assert_equal(out.size(), a.size(), kLengthMismatch);
  for (size_t i = 0; i < out.size(); ++i) out[i] = out[i] + a[i];
}

// out[i] *= a[i].
template <types::Field F>
void batch_multiply_inplace(std::span<F> out, std::span<const F> a) {
  platform::assert_equal(out.size(), a.size(), kLengthMismatch);
  if constexpr (std::same_as<F, GoldilocksField>) {
    static_assert(sizeof(GoldilocksField) == sizeof(uint64_t));
    detail::multiply_words_in_place(reinterpret_cast<uint64_t*>(out.data()),
                                    reinterpret_cast<const uint64_t*>(a.data()), out.size());
  } else {
    for (size_t i = 0; i < out.size(); ++i) out[i] = out[i] * a[i];
  }
}

template <types::Field F>
void batch_add_inplace(std::vector<F>& out, const std::vector<F>& a) {
  batch_add_inplace(std::span<F>(out), std::span<const F>(a));
}
template <types::Field F>
void batch_multiply_inplace(std::vector<F>& out, const std::vector<F>& a) {
  batch_multiply_inplace(std::span<F>(out), std::span<const F>(a));
}

// Every element times s, in the same storage.
template <types::Field F>
std::vector<F> scaled(std::vector<F> xs, F s) {
  for (F& x : xs) x = x * s;
  return xs;
}

// Every element x becomes s·x - 1, in the same storage.
template <types::Field F>
std::vector<F> scaled_minus_one(std::vector<F> xs, F s) {
  for (F& x : xs) x = x * s - F::ONE;
  return xs;
}

}  // namespace snark_field::batch_util
