// bench-needs: fftw3
// Goldilocks transforms against FFTW on one core, in the same run: the FFT with a root
// table and the low-degree extension beside FFTW's in-place forward complex-double FFT
// of the same (output) length, and the slice multiply beside bare 64x64->128 multiplies.
// Ratios below 1 mean faster than the yardstick. Set LX_NTT_REPS to change the repeats.
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "proof/snark/field/batch_util.h"
#include "proof/snark/field/fft.h"

namespace {

using snark_field::GoldilocksField;
using F = GoldilocksField;

constexpr int kMinLog = 16;
constexpr int kMaxLog = 20;
constexpr int kDefaultReps = 15;
constexpr size_t kMulSlice = size_t{1} << 14;
constexpr int kMulRounds = 2000;
constexpr int kLdeRateBits = 3;

int reps() {
  const char* v = std::getenv("LX_NTT_REPS");
  const int r = v ? std::atoi(v) : 0;
  return r > 0 ? r : kDefaultReps;
}

// The fastest of `reps` runs of body, after `prepare` (untimed) before each one.
template <class Prepare, class Body>
double best_seconds(int n_reps, Prepare prepare, Body body) {
  double best = 1e30;
  for (int r = 0; r < n_reps; ++r) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

std::vector<F> random_elements(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<F> v(n);
  for (auto& x : v) x = F{rng() % F::ORDER};
  return v;
}

// FFTW's in-place forward transform of n complex doubles, planned outside the timing.
double fftw_seconds(size_t n, int n_reps) {
  fftw_complex* data = fftw_alloc_complex(n);
  const fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), data, data, FFTW_FORWARD, FFTW_MEASURE);
  std::mt19937_64 rng(n);
  const double t = best_seconds(
      n_reps,
      [&] {
        for (size_t i = 0; i < n; ++i) {
          data[i][0] = static_cast<double>(rng() % 1000);
          data[i][1] = 0;
        }
      },
      [&] { fftw_execute(plan); });
  fftw_destroy_plan(plan);
  fftw_free(data);
  return t;
}

double fft_seconds(size_t n, int n_reps) {
  const snark_field::fft::FftRootTable<F> table = snark_field::fft::fft_root_table<F>(n);
  const std::vector<F> input = random_elements(n, n);
  std::vector<F> work(n);
  return best_seconds(
      n_reps, [&] { std::copy(input.begin(), input.end(), work.begin()); },
      [&] { snark_field::fft::fft_classic<F>(std::span<F>(work), 0, table); });
}

double lde_seconds(size_t out_len, int n_reps) {
  const std::vector<F> input = random_elements(out_len >> kLdeRateBits, out_len);
  snark_field::PolynomialValues<F> values;
  snark_field::PolynomialValues<F> result;
  return best_seconds(
      n_reps, [&] { values = snark_field::PolynomialValues<F>(input); },
      [&] { result = std::move(values).lde_onto_coset(kLdeRateBits); });
}

// One multiply per element either way; the bare loop keeps its products independent.
double multiply_ratio(int n_reps) {
  std::vector<F> out = random_elements(kMulSlice, 1), a = random_elements(kMulSlice, 2);
  const double slice = best_seconds(
      n_reps, [] {},
      [&] {
        for (int r = 0; r < kMulRounds; ++r) snark_field::batch_util::batch_multiply_inplace(out, a);
      });
  std::vector<uint64_t> x(kMulSlice), y(kMulSlice);
  for (size_t i = 0; i < kMulSlice; ++i) {
    x[i] = out[i].value;
    y[i] = a[i].value;
  }
  volatile uint64_t sink = 0;
  const double bare = best_seconds(
      n_reps, [] {},
      [&] {
        uint64_t acc = 0;
        for (int r = 0; r < kMulRounds; ++r) {
          for (size_t i = 0; i < kMulSlice; ++i) {
            const unsigned __int128 p = static_cast<unsigned __int128>(x[i]) * y[i];
            acc += static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
          }
          x[r % kMulSlice] = acc;  // keeps the rounds from folding together
        }
        sink = sink + acc;
      });
  std::printf("mul: batch_multiply_inplace %.3f ns/element, bare multiply %.3f ns/element\n",
              slice * 1e9 / (kMulSlice * static_cast<double>(kMulRounds)),
              bare * 1e9 / (kMulSlice * static_cast<double>(kMulRounds)));
  return bare / slice;
}

}  // namespace

int main() {
  const int n_reps = reps();
  std::vector<double> fft_ratios;
  for (int k = kMinLog; k <= kMaxLog; ++k) {
    const size_t n = size_t{1} << k;
    const double ours = fft_seconds(n, n_reps), theirs = fftw_seconds(n, n_reps);
    fft_ratios.push_back(ours / theirs);
    std::printf("fft_classic 2^%d: %.3f ms, fftw %.3f ms, ratio %.2f\n", k, ours * 1e3, theirs * 1e3, ours / theirs);
  }
  for (int k = kMinLog; k <= kMaxLog; ++k) {
    const size_t n = size_t{1} << k;
    const double ours = lde_seconds(n, n_reps), theirs = fftw_seconds(n, n_reps);
    std::printf("lde_onto_coset rate_bits %d, output 2^%d: %.3f ms, fftw %.3f ms, ratio %.2f\n", kLdeRateBits, k,
                ours * 1e3, theirs * 1e3, ours / theirs);
  }
  const double mul = multiply_ratio(n_reps);
  for (int k = kMinLog; k <= kMaxLog; ++k) {
    std::printf("RESULT ntt/fftw 2^%d: %.2f (goal <= 1.0)\n", k, fft_ratios[k - kMinLog]);
  }
  std::printf("RESULT mul/bare-multiply 2^14: %.2f (goal >= 0.5)\n", mul);
  return 0;
}
