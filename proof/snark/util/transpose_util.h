// Square block transposes inside one slice, the building block of the in-place bit
// reversal. No bounds checks: the caller keeps every index inside the slice and k <= s.
// Pure functions of their arguments; they rewrite only the slice.
#pragma once

#include <cstddef>
#include <utility>

namespace snark_util::transpose_util {

// Side 2^kLeafBits blocks are exchanged directly.
inline constexpr size_t kLeafBits = 3;

// Exchanges data[(i << s) + j] with data[i + (j << s)] for x <= i < x + 2^k and
// y <= j < y + 2^k: the off-diagonal block at rows x.., columns y.. and its mirror.
template <class T>
void transpose_swap_square(T* data, size_t s, size_t k, size_t x, size_t y) {
  if (k <= kLeafBits) {
    const size_t side = size_t{1} << k;
    for (size_t i = x; i < x + side; ++i) {
      for (size_t j = y; j < y + side; ++j) std::swap(data[(i << s) + j], data[i + (j << s)]);
    }
    return;
  }
  const size_t h = size_t{1} << (k - 1);
  transpose_swap_square(data, s, k - 1, x, y);
  transpose_swap_square(data, s, k - 1, x + h, y);
  transpose_swap_square(data, s, k - 1, x, y + h);
  transpose_swap_square(data, s, k - 1, x + h, y + h);
}

// Transposes the diagonal block of side 2^k at row x, column x of the square whose
// element (r, c) is data[(r << s) + c].
template <class T>
void transpose_in_place_square(T* data, size_t s, size_t k, size_t x) {
  if (k <= kLeafBits) {
    const size_t end = x + (size_t{1} << k);
    for (size_t i = x + 1; i < end; ++i) {
      for (size_t j = x; j < i; ++j) std::swap(data[(i << s) + j], data[(j << s) + i]);
    }
    return;
  }
  const size_t h = size_t{1} << (k - 1);
  transpose_in_place_square(data, s, k - 1, x);
  transpose_swap_square(data, s, k - 1, x, x + h);
  transpose_in_place_square(data, s, k - 1, x + h);
}

}  // namespace snark_util::transpose_util
