// The cache-blocked base-field butterflies, on every path the processor runs (scalar
// kernels on the plain loop's, four-lane ones on the others), against the plain
// layer-by-layer loop, from every starting layer and across the block size.
#include "proof/snark/field/fft_goldilocks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/snark/field/fft.h"

namespace {

using namespace snark_field::fft;
using snark_field::GoldilocksField;
using F = GoldilocksField;

// Layers [first, k) one after the other, as the transform defines them.
std::vector<F> reference_layers(std::vector<F> v, uint32_t k, uint32_t first, const FftRootTable<F>& table) {
  for (uint32_t t = first; t < k; ++t) {
    const size_t h = size_t{1} << t;
    for (size_t b = 0; b < v.size(); b += 2 * h) {
      for (size_t j = 0; j < h; ++j) {
        const F u = v[b + j], x = table[t][j] * v[b + h + j];
        v[b + j] = u + x;
        v[b + h + j] = u - x;
      }
    }
  }
  return v;
}

TEST(GoldilocksButterflies, BothKernelsMatchTheLayerLoop) {
  std::mt19937_64 rng(61);
  for (uint32_t k = 0; k <= 14; ++k) {
    const FftRootTable<F> table = fft_root_table<F>(size_t{1} << k);
    for (const uint32_t first : {0u, 1u, 2u, 3u, 7u, 11u, 12u, 13u}) {
      if (first > k) continue;
      std::vector<F> input(size_t{1} << k);
      for (auto& x : input) x = F{rng()};  // raw words, second representatives included
      const std::vector<F> want = reference_layers(input, k, first, table);
      for (const detail::FftPath path : detail::kFftPaths) {
        if (!detail::processor_runs(path)) continue;
        std::vector<F> got = input;
        detail::goldilocks_butterfly_layers(reinterpret_cast<uint64_t*>(got.data()), k, first, table, path);
        ASSERT_EQ(got, want) << "k=" << k << " first=" << first << " " << detail::fft_path_name(path);
      }
    }
  }
}

}  // namespace
