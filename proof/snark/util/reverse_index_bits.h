// The bit-reversal permutation of a slice in place: the first step of every FFT and the
// order of committed rows. Elements are moved whole. Runs on the caller's thread;
// calls on disjoint slices are independent.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "proof/snark/util/logarithms.h"
#include "proof/snark/util/reverse_bits.h"
#include "proof/snark/util/transpose_util.h"

namespace snark_util {

// Slices of at most this many bytes take the direct swap loop, which stays in cache.
inline constexpr size_t kDirectReversalBytes = size_t{1} << 16;
inline constexpr uint32_t kReversalTableBits = 6;
inline constexpr size_t kReversalTableSize = size_t{1} << kReversalTableBits;

// Entry i is i with its six bits reversed.
inline constexpr std::array<uint8_t, kReversalTableSize> kBitReversal6 = [] {
  std::array<uint8_t, kReversalTableSize> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(snark::util::reverse_bits(i, kReversalTableBits));
  return t;
}();

namespace detail {

template <class T>
void reverse_direct(std::span<T> v, uint32_t k) {
  const size_t n = v.size();
  if (k <= kReversalTableBits) {
    for (size_t src = 0; src < n; ++src) {
      const size_t dst = kBitReversal6[src] >> (kReversalTableBits - k);
      if (src < dst) std::swap(v[src], v[dst]);
    }
    return;
  }
  const uint32_t high = k - kReversalTableBits;
  for (size_t c = 0; c < n / kReversalTableSize; ++c) {
    const size_t lo = snark::util::reverse_bits(c, 64) >> (64 + kReversalTableBits - k);
    for (size_t j = 0; j < kReversalTableSize; ++j) {
      const size_t src = kReversalTableSize * c + j;
      const size_t dst = (static_cast<size_t>(kBitReversal6[j]) << high) + lo;
      if (src < dst) std::swap(v[src], v[dst]);
    }
  }
}

// Exchanges whole chunks i and rev_a(i) of length 2^b.
template <class T>
void reverse_chunks(std::span<T> v, uint32_t a, uint32_t b) {
  const size_t chunk = size_t{1} << b;
  for (size_t i = 0; i < (size_t{1} << a); ++i) {
    const size_t j = snark::util::reverse_bits(i, a);
    if (i < j) std::swap_ranges(v.begin() + i * chunk, v.begin() + (i + 1) * chunk, v.begin() + j * chunk);
  }
}

// Reverses the a high bits, swaps them with the a low bits (the middle bit of an odd k
// stays), and reverses the high bits again.
template <class T>
void reverse_blocked(std::span<T> v, uint32_t k) {
  const uint32_t a = k / 2;
  const uint32_t b = k - a;
  reverse_chunks(v, a, b);
  transpose_util::transpose_in_place_square(v.data(), b, a, 0);
  if (a != b) transpose_util::transpose_in_place_square(v.data() + (size_t{1} << a), b, a, 0);
  reverse_chunks(v, a, b);
}

}  // namespace detail

// Exchanges the elements at i and rev_k(i) for a slice of 2^k elements. Any other length
// stops with "Not a power of two: " and the length before the slice is touched.
template <class T>
void reverse_index_bits_in_place(std::span<T> v) {
  const uint32_t k = log2_strict(v.size());
  if (sizeof(T) * v.size() <= kDirectReversalBytes) {
    detail::reverse_direct(v, k);
  } else {
    detail::reverse_blocked(v, k);
  }
}

}  // namespace snark_util
