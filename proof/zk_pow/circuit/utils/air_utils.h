// What every chip's constraint code shares: RowView, the cursor through which a chip
// takes its columns of the local row in order (so its columns follow from its place in
// the row, not from numbers written into it), and degree_2_indicators, selectors of
// degree 2 over a short list of bits. Generic over the evaluator's value type.
// A view borrows the row; it is used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::utils::air_utils {

template <class T>
class RowView {
 public:
  explicit RowView(std::span<const T> values, size_t position = 0) : values_(values), position_(position) {}

  // The value at the position; the position moves on by one.
  T consume() {
    const size_t at = position_++;
    if (at >= values_.size()) [[unlikely]]
      platform::fatal_index(at, values_.size());
    return values_[at];
  }

  // The next n values as a view of the row (no copy); the position moves on by n.
  std::span<const T> consume_slice(size_t n) {
    const size_t at = position_;
    position_ += n;
    if (position_ < at || position_ > values_.size()) [[unlikely]]
      fail_slice(at, n);
    return std::span<const T>(values_.data() + at, n);
  }

  // N single values in a row.
  template <size_t N>
  std::array<T, N> consume_array() {
    std::array<T, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = consume();
    return out;
  }

  // N slices of Len values in a row.
  template <size_t N, size_t Len>
  std::array<std::span<const T, Len>, N> consume_slices() {
    return make_slices<Len>(std::make_index_sequence<N>{});
  }

  size_t position() const { return position_; }
  size_t len() const { return values_.size(); }
  std::span<const T> values() const { return values_; }

 private:
  template <size_t Len, size_t... I>
  std::array<std::span<const T, Len>, sizeof...(I)> make_slices(std::index_sequence<I...>) {
    std::array<std::span<const T>, sizeof...(I)> taken{};
    for (auto& s : taken) s = consume_slice(Len);
    return {std::span<const T, Len>(taken[I].data(), Len)...};
  }

  [[noreturn, gnu::cold]] void fail_slice(size_t at, size_t n) const {
    if (at + n < at) platform::fatal("attempt to add with overflow");
    platform::check_range(at, at + n, values_.size());
    platform::fatal("unreachable slice failure");
  }

  std::span<const T> values_;
  size_t position_;
};

// The N values of a slice as a fixed array; a slice of another length stops.
template <size_t N, class T>
std::array<T, N> to_array(std::span<const T> s) {
  platform::assert_equal(s.size(), N, "slice length");
  std::array<T, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = s[i];
  return out;
}

// Indicators start .. end − 1 over the bits: number k stands for the pair (i, j), j ≤ i,
// k = i(i + 1)/2 + j. (i, i) is bits[i]·(2·bits[i] − S) with S the sum of the bits, and
// (i, j) is bits[i]·bits[j]. On bits with at most two set, (i, i) is 1 exactly when bit i
// alone is set and (i, j) exactly when bits i and j are both set. The constant 2 is
// requested once, right after the sum.
template <class E>
std::vector<typename E::Value> degree_2_indicators(E& e, std::span<const typename E::Value> bits, size_t start,
                                                   size_t end) {
  using T = typename E::Value;
  std::vector<T> out;
  if (start >= end) return out;
  out.reserve(end - start);
  const T total = e.sum(bits);
  const T two = e.i32(2);
  auto [j, i] = trace_utils::index_to_pair(start);
  for (size_t k = start; k < end; ++k) {
    const T bi = bits[platform::checked_index(i, bits.size())];
    if (j == i) {
      const T weight = e.msub(bi, two, total);
      out.push_back(e.mul(bi, weight));
      ++i;
      j = 0;
    } else {
      out.push_back(e.mul(bi, bits[j]));
      ++j;
    }
  }
  return out;
}

// How a chip states that x is the constant c on the first row. The current layout
// states the equality x − c (c requested as a constant); the legacy layout states the
// value x itself for c = 0 and x + (−c) otherwise. The values agree, the circuit gates
// differ, so each layout keeps its own form.
enum class FirstRowForm { kEquality, kValue };

template <FirstRowForm Form, class E>
void constraint_first_row_is(E& e, typename E::Value x, int32_t c) {
  if constexpr (Form == FirstRowForm::kEquality) {
    e.constraint_first_row_eq(x, e.i32(c));
  } else if (c == 0) {
    e.constraint_first_row(x);
  } else {
    const typename E::Value shift = e.i32(-c);
    e.constraint_first_row(e.add(x, shift));
  }
}

// The constants 0, 1, …, 16, requested in that order: each block of in-line constraints
// begins with this request, so that in a circuit these constants are registered first.
template <class E>
std::array<typename E::Value, 17> small_constants(E& e) {
  std::array<typename E::Value, 17> k{};
  for (int32_t i = 0; i < 17; ++i) k[static_cast<size_t>(i)] = e.i32(i);
  return k;
}

}  // namespace zk_pow::circuit::utils::air_utils
