// bench-needs: fftw3
// Goldilocks transforms against FFTW on one core, in the same run: the FFT with a root
// table (as fft_classic takes it, and on each instruction-set path the processor runs,
// by name: with the caller's table, whose entries the fast passes compare with the
// standard roots, and without a table) and the low-degree extension beside FFTW's
// in-place forward complex-double FFT of the same (output) length, and the slice
// multiply beside bare 64x64->128 multiplies. Ratios below 1 mean faster than the
// yardstick. On a shared machine the sides are timed in alternating rounds and each
// keeps its fastest run; LX_NTT_ROUNDS and LX_NTT_REPS change the number of rounds and
// of runs per round.
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <span>
#include <vector>

#include "proof/snark/field/batch_util.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/field/fft_paths.h"

namespace {

using snark_field::GoldilocksField;
using F = GoldilocksField;

constexpr int kMinLog = 16;
constexpr int kMaxLog = 20;
constexpr int kDefaultRounds = 5;
constexpr int kDefaultReps = 8;
constexpr size_t kMulSlice = size_t{1} << 14;
constexpr int kMulRounds = 2000;
constexpr int kLdeRateBits = 3;

int env_count(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int r = v ? std::atoi(v) : 0;
  return r > 0 ? r : fallback;
}

struct Repeats {
  int rounds;
  int reps;
};

// The fastest of `reps` runs of body, after `prepare` (untimed) before each one.
double best_seconds(int reps, const std::function<void()>& prepare, const std::function<void()>& body) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// A timed side of a comparison: its preparation and its timed body.
struct Side {
  std::function<void()> prepare;
  std::function<void()> body;
};

struct Pair {
  double ours;
  double theirs;
};

// All sides in alternating rounds, each keeping its fastest run over all rounds.
std::vector<double> alternate(const Repeats& rep, const std::vector<Side>& sides) {
  std::vector<double> best(sides.size(), 1e30);
  for (int round = 0; round < rep.rounds; ++round) {
    for (size_t i = 0; i < sides.size(); ++i) {
      best[i] = std::min(best[i], best_seconds(rep.reps, sides[i].prepare, sides[i].body));
    }
  }
  return best;
}

Pair alternate(const Repeats& rep, const Side& ours, const Side& theirs) {
  const std::vector<double> best = alternate(rep, {ours, theirs});
  return {best[0], best[1]};
}

std::vector<F> random_elements(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<F> v(n);
  for (auto& x : v) x = F{rng() % F::ORDER};
  return v;
}

// FFTW's in-place forward transform of n complex doubles, planned outside the timing.
class FftwSide {
 public:
  explicit FftwSide(size_t n) : n_(n), data_(fftw_alloc_complex(n)), rng_(n) {
    plan_ = fftw_plan_dft_1d(static_cast<int>(n), data_, data_, FFTW_FORWARD, FFTW_MEASURE);
  }
  ~FftwSide() {
    fftw_destroy_plan(plan_);
    fftw_free(data_);
  }
  FftwSide(const FftwSide&) = delete;
  FftwSide& operator=(const FftwSide&) = delete;

  Side side() {
    return {[this] {
              for (size_t i = 0; i < n_; ++i) {
                data_[i][0] = static_cast<double>(rng_() % 1000);
                data_[i][1] = 0;
              }
            },
            [this] { fftw_execute(plan_); }};
  }

 private:
  size_t n_;
  fftw_complex* data_;
  fftw_plan plan_;
  std::mt19937_64 rng_;
};

using snark_field::fft::detail::FftPath;

// The vector paths the processor runs, each with the name of its RESULT lines.
struct NamedPath {
  FftPath path;
  const char* result_name;
};

std::vector<NamedPath> vector_paths() {
  std::vector<NamedPath> out;
  for (const NamedPath p : {NamedPath{FftPath::kAvx2, "avx2"}, NamedPath{FftPath::kAvx512, "avx512"}}) {
    if (snark_field::fft::detail::processor_runs(p.path)) out.push_back(p);
  }
  return out;
}

// Seconds of fft_classic, of each vector path (in the order of `paths`) with the caller's
// table, of each one again without a table, and of FFTW.
std::vector<double> fft_against_fftw(size_t n, const Repeats& rep, const std::vector<NamedPath>& paths) {
  const snark_field::fft::FftRootTable<F> table = snark_field::fft::fft_root_table<F>(n);
  const std::vector<F> input = random_elements(n, n);
  std::vector<F> work(n);
  FftwSide fftw(n);
  const auto refill = [&] { std::copy(input.begin(), input.end(), work.begin()); };
  std::vector<Side> sides{{refill, [&] { snark_field::fft::fft_classic<F>(std::span<F>(work), 0, table); }}};
  for (const NamedPath& p : paths) {
    sides.push_back({refill, [&, path = p.path] {
                       snark_field::fft::detail::goldilocks_fft_on_path(std::span<F>(work), 0, table, path);
                     }});
  }
  // The same paths for a call without a table (fft_dispatch, the inverse FFT, the
  // low-degree extension): standard roots, which need no comparison.
  for (const NamedPath& p : paths) {
    sides.push_back({refill, [&, path = p.path] {
                       using snark_field::fft::detail::goldilocks_fft_on_path_with_standard_roots;
                       goldilocks_fft_on_path_with_standard_roots(std::span<F>(work), 0, path);
                     }});
  }
  sides.push_back(fftw.side());
  return alternate(rep, sides);
}

Pair lde_against_fftw(size_t out_len, const Repeats& rep) {
  const std::vector<F> input = random_elements(out_len >> kLdeRateBits, out_len);
  snark_field::PolynomialValues<F> values;
  snark_field::PolynomialValues<F> result;
  FftwSide fftw(out_len);
  return alternate(rep,
                   {[&] { values = snark_field::PolynomialValues<F>(input); },
                    [&] { result = std::move(values).lde_onto_coset(kLdeRateBits); }},
                   fftw.side());
}

// One multiply per element either way; the bare loop keeps its products independent.
double multiply_ratio(const Repeats& rep) {
  std::vector<F> out = random_elements(kMulSlice, 1), a = random_elements(kMulSlice, 2);
  std::vector<uint64_t> x(kMulSlice), y(kMulSlice);
  for (size_t i = 0; i < kMulSlice; ++i) {
    x[i] = out[i].value;
    y[i] = a[i].value;
  }
  volatile uint64_t sink = 0;
  const Pair best = alternate(
      rep,
      {[] {},
       [&] {
         for (int r = 0; r < kMulRounds; ++r) snark_field::batch_util::batch_multiply_inplace(out, a);
       }},
      {[] {}, [&] {
         uint64_t acc = 0;
         for (int r = 0; r < kMulRounds; ++r) {
           for (size_t i = 0; i < kMulSlice; ++i) {
             const unsigned __int128 p = static_cast<unsigned __int128>(x[i]) * y[i];
             acc += static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
           }
           x[r % kMulSlice] = acc;  // keeps the rounds from folding together
         }
         sink = sink + acc;
       }});
  const double per_element = 1e9 / (kMulSlice * static_cast<double>(kMulRounds));
  std::printf("mul: batch_multiply_inplace %.3f ns/element, bare multiply %.3f ns/element\n",
              best.ours * per_element, best.theirs * per_element);
  return best.theirs / best.ours;
}

}  // namespace

int main() {
  const Repeats rep{env_count("LX_NTT_ROUNDS", kDefaultRounds), env_count("LX_NTT_REPS", kDefaultReps)};
  const std::vector<NamedPath> paths = vector_paths();
  std::printf("fft paths: fft_classic takes %s;", snark_field::fft::detail::fft_path_name(
                                                       snark_field::fft::detail::fastest_fft_path()));
  for (const NamedPath& p : paths) std::printf(" %s", snark_field::fft::detail::fft_path_name(p.path));
  std::printf(" timed by name\n");
  // Per size: fft_classic's ratio, then one per path.
  std::vector<std::vector<double>> fft_ratios;
  for (int k = kMinLog; k <= kMaxLog; ++k) {
    const std::vector<double> t = fft_against_fftw(size_t{1} << k, rep, paths);
    const double fftw = t.back();
    std::vector<double> ratios;
    std::printf("fft 2^%d: fftw %.3f ms; fft_classic %.3f ms, ratio %.2f", k, fftw * 1e3, t[0] * 1e3, t[0] / fftw);
    for (size_t i = 0; i < paths.size(); ++i) {
      std::printf("; %s %.3f ms, ratio %.2f", paths[i].result_name, t[i + 1] * 1e3, t[i + 1] / fftw);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
      const double own = t[paths.size() + i + 1];
      std::printf("; %s without a table %.3f ms, ratio %.2f", paths[i].result_name, own * 1e3, own / fftw);
    }
    std::printf("\n");
    for (size_t i = 0; i <= paths.size(); ++i) ratios.push_back(t[i] / fftw);
    fft_ratios.push_back(ratios);
  }
  for (int k = kMinLog; k <= kMaxLog; ++k) {
    const Pair t = lde_against_fftw(size_t{1} << k, rep);
    std::printf("lde_onto_coset rate_bits %d, output 2^%d: %.3f ms, fftw %.3f ms, ratio %.2f\n", kLdeRateBits, k,
                t.ours * 1e3, t.theirs * 1e3, t.ours / t.theirs);
  }
  const double mul = multiply_ratio(rep);
  for (int k = kMinLog; k <= kMaxLog; ++k) {
    std::printf("RESULT ntt/fftw 2^%d: %.2f (goal <= 1.0)\n", k, fft_ratios[k - kMinLog][0]);
  }
  // The four-lane path must reach the yardstick on its own (most machines have no
  // AVX-512); the eight-lane one must beat it.
  for (size_t i = 0; i < paths.size(); ++i) {
    const char* goal = paths[i].path == FftPath::kAvx512 ? "<= 0.85" : "<= 1.0";
    for (int k = kMinLog; k <= kMaxLog; ++k) {
      std::printf("RESULT ntt/fftw %s 2^%d: %.2f (goal %s)\n", paths[i].result_name, k,
                  fft_ratios[k - kMinLog][i + 1], goal);
    }
  }
  std::printf("RESULT mul/bare-multiply 2^14: %.2f (goal >= 0.5)\n", mul);
  return 0;
}
