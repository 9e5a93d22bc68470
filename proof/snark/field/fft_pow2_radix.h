// Transforms of up to 64 points whose twiddles are powers of two, on any vector type
// whose lanes hold independent transforms, for the vector FFT units only (internal
// linkage: each unit compiles its own copy for its instruction set). The primitive 64th
// root of unity of the Goldilocks field is 8, so layer t < 6 multiplies by 2^(96·j /
// 2^t): shifts instead of 64x64-bit products.
#pragma once

namespace snark_field::fft_pow2 {
namespace {

inline constexpr int kMaxRadixBits = 6;
// Layers with at most this many blocks per twiddle are unrolled completely.
inline constexpr int kUnrolledBlocks = 4;

template <int V>
struct Index {
  static constexpr int value = V;
};

// f(Index<I>{}) for I = From .. To - 1, unrolled at compile time.
template <int From, int To, class F>
[[gnu::always_inline]] inline void unroll(F&& f) {
  if constexpr (From < To) {
    f(Index<From>{});
    unroll<From + 1, To>(f);
  }
}

// The exponent of the twiddle of butterfly j in layer t: ω_(2^(t+1)) = 2^(96 / 2^t).
constexpr int twiddle_exponent(int t, int j) { return (96 * j) >> t; }

// Layers first .. L - 1 of the bit-reversed-input transform of the 2^L vectors r, in
// place; lane l of every vector belongs to transform l. butterfly(Index<E>{}, a, b) is
// the butterfly with twiddle 2^E. Butterflies sharing a twiddle run back to back: they
// are independent, which keeps the vector unit busy where a chain through one register
// group would wait on each product's latency.
template <int L, class V, class Butterfly>
[[gnu::always_inline]] inline void pow2_transform(V* r, int first, Butterfly&& butterfly) {
  static_assert(L >= 1 && L <= kMaxRadixBits);
  unroll<0, L>([&](auto layer) {
    constexpr int t = decltype(layer)::value;
    if (t < first) return;
    constexpr int h = 1 << t;
    constexpr int blocks = (1 << L) / (2 * h);
    unroll<0, h>([&](auto index) {
      constexpr int j = decltype(index)::value;
      constexpr int e = twiddle_exponent(t, j);
      if constexpr (blocks <= kUnrolledBlocks) {
        // Straight-line code keeps the constants in registers across twiddles.
        unroll<0, blocks>([&](auto block) {
          constexpr int b = 2 * h * decltype(block)::value;
          butterfly(Index<e>{}, r[b + j], r[b + j + h]);
        });
      } else {
        for (int b = 0; b < (1 << L); b += 2 * h) butterfly(Index<e>{}, r[b + j], r[b + j + h]);
      }
    });
  });
}

}  // namespace
}  // namespace snark_field::fft_pow2
