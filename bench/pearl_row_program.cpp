// The row program side of the pearl AIR.
// (1) The constraints of columns 0..78 (range tables, byte pairs, control words, row
//     counter, input chip) on random row pairs through NativeEvaluator, beside the same
//     constraints written as plain field expressions into the same consumer, same run.
//     Goal: at most 1.1 times the plain expressions' time.
// (2) generate_preprocessed without a row program (the verifier's road) for the 8 x 16
//     share (2^14 rows) and for the largest program the share limits allow at degree
//     <= 19 (the 16 x 16 tile at k = 65536), beside a parallel fill of the same five
//     columns. Goal: within 3 times the fill; peak RSS under 2 GiB.
// (3) expected_num_rows over the test sweep: every value printed as a ROWS line, for the
//     outside transcription of the rule to compare, and the time per call.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"
#include "tests/proof/support/pearl_trace_fixture.h"

namespace {

using F = snark_field::GoldilocksField;
using Consumer = stark::constraint_consumer::ConstraintConsumer<F>;
namespace pp = zk_pow::circuit::pearl_program;
namespace pre = zk_pow::circuit::pearl_preprocess;

constexpr size_t kWidth = lx_test::PearlLayout::kNumColumns;
constexpr size_t kPairs = 2048;
constexpr size_t kRounds = 20;
constexpr int kRepeats = 7;
constexpr size_t kChallenges = 3;
volatile uint64_t g_sink = 0;

// The same constraints, in the same order, as plain expressions.
void plain_input_columns(Consumer& c, const F* l, const F* n) {
  const F one = F::ONE;
  auto table = [&](size_t col, int64_t lo, int64_t hi) {
    const F v = l[col];
    c.constraint_first_row(v - F::from_noncanonical_i64(lo));
    c.constraint_last_row(v - F::from_noncanonical_i64(hi));
    const F d = n[col] - v;
    c.constraint_transition(d * (d - one));
  };
  table(0, 0, 255);
  table(2, 0, 8191);
  table(4, -64, 64);
  table(6, -128, 127);
  const F pair = l[8], flag = l[9];
  c.constraint(flag * flag - flag);
  c.constraint_first_row(flag);
  c.constraint_last_row(flag - one);
  const F ds = n[9] - flag;
  c.constraint_transition(ds * (ds - one));
  c.constraint_transition(ds * (pair + one));
  c.constraint_first_row(pair + F{32640});
  c.constraint_last_row(pair - F{32639});
  const F dp = n[8] - pair;
  c.constraint_transition((dp - ds) * (F{256} * ds + dp - F{257}));
  for (size_t i = 12; i < 42; ++i) c.constraint(l[i] * l[i] - l[i]);
  const F address = l[43] * F{8192} + l[42];
  F packed = address;
  for (size_t i = 42; i-- > 12;) packed = packed * F::TWO + l[i];
  c.constraint(l[11] - packed);
  c.constraint(l[44] - address);
  const F lo = l[47] * F{8192} + l[46], hi = l[49] * F{8192} + l[48];
  c.constraint(l[45] - (hi * F{1 << 26} + lo));
  c.constraint_first_row(l[50]);
  c.constraint_transition(l[50] + one - n[50]);
  F noise = l[75];
  for (size_t i = 75; i-- > 68;) noise = noise * F{129} + l[i];
  c.constraint(l[67] - noise);
  for (size_t half = 0; half < 2; ++half) {
    F v = l[51 + 4 * half + 3], d = l[68 + 4 * half + 3];
    for (size_t i = 3; i-- > 0;) {
      v = v * F{256} + l[51 + 4 * half + i];
      d = d * F{256} + l[68 + 4 * half + i];
    }
    c.constraint(l[76 + half] - (v + d));
  }
}

template <class Body>
double run_pairs(const std::vector<F>& rows, Body&& body) {
  std::vector<F> alphas = {F{0x1234567}, F{0x7654321}, F{0xabcdef}};
  return bench_report::best_seconds(kRepeats, [&] {
    uint64_t acc = 0;
    for (size_t round = 0; round < kRounds; ++round) {
      for (size_t p = 0; p < kPairs; ++p) {
        Consumer consumer(alphas, rows[p * kWidth + 3], rows[p * kWidth + 5], rows[p * kWidth + 7]);
        body(consumer, rows.data() + p * kWidth, rows.data() + ((p + 1) % kPairs) * kWidth);
        acc += consumer.accumulators()[0].value;
      }
    }
    g_sink = acc;
  });
}

void constraints_benchmark() {
  std::mt19937_64 rng(3);
  std::vector<F> rows(kPairs * kWidth);
  for (auto& v : rows) v = F{rng() % F::ORDER};
  const double native = run_pairs(rows, [](Consumer& c, const F* l, const F* n) {
    zk_pow::circuit::utils::native_evaluator::NativeEvaluator<F> e(c);
    lx_test::eval_input_columns(e, std::span<const F>(l, kWidth), std::span<const F>(n, kWidth));
  });
  const double plain = run_pairs(rows, plain_input_columns);
  // Both roads fold the same values.
  Consumer a({F{5}}, F{2}, F{3}, F{4}), b({F{5}}, F{2}, F{3}, F{4});
  zk_pow::circuit::utils::native_evaluator::NativeEvaluator<F> e(a);
  lx_test::eval_input_columns(e, std::span<const F>(rows.data(), kWidth), std::span<const F>(rows.data() + kWidth, kWidth));
  plain_input_columns(b, rows.data(), rows.data() + kWidth);
  if (a.accumulators()[0] != b.accumulators()[0]) std::printf("[bench] MISMATCH between the two roads\n");
  const double per_pair = 1e9 / static_cast<double>(kPairs * kRounds);
  std::printf("[bench] columns 0..78, %zu challenges: evaluator %.1f ns/pair, plain %.1f ns/pair\n", kChallenges,
              native * per_pair, plain * per_pair);
  bench_report::print_result("pearl_row_program/constraints 0..78 evaluator vs plain", native / plain, "<= 1.1");
}

// Five columns of the same height written in parallel: what the preprocessing must do at
// the least.
double parallel_fill_seconds(size_t rows) {
  return bench_report::best_seconds(kRepeats, [&] {
    std::array<std::vector<F>, 5> cols;
    for (auto& c : cols) c.resize(rows);
    platform::par::for_ranges(0, rows, 2048, [&](size_t lo, size_t hi) {
      for (size_t x = lo; x < hi; ++x)
        for (size_t c = 0; c < cols.size(); ++c) cols[c][x] = F{(x * (c + 3)) ^ (x >> 3)};
    });
    g_sink = cols[4][rows / 2].value;
  });
}

void preprocess_benchmark(const char* name, const lx_test::PearlShare& share) {
  const auto& params = share.compiled;
  const uint64_t degree = pp::degree_bits(params).value();
  const size_t rows = size_t{1} << degree;
  const double seconds = bench_report::best_seconds(kRepeats, [&] {
    auto columns = pre::generate_preprocessed(params).value();
    g_sink = columns.columns[0].second[rows / 3].value;
    platform::par::wait_for_background_releases();
  });
  const double fill = parallel_fill_seconds(rows);
  std::printf("[bench] %s: %zu instructions, %zu rows (degree %llu): generate_preprocessed %.2f ms, fill %.2f ms, "
              "peak RSS %.2f GiB\n",
              name, params.program.instructions.size(), rows, static_cast<unsigned long long>(degree), seconds * 1e3,
              fill * 1e3, bench_report::peak_rss_gib());
  bench_report::print_result(std::string("pearl_row_program/generate_preprocessed ") + name + " vs fill", seconds / fill,
                             "<= 3");
}

void row_count_sweep() {
  const std::map<uint64_t, std::vector<uint32_t>> ranks = {
      {1024, {32, 64}}, {2048, {32, 64, 128}}, {2112, {128}}, {4096, {32, 64, 128, 256}}, {8192, {64, 128, 256, 512}}};
  struct Shape {
    uint64_t k, r, h, w, n;
  };
  std::vector<Shape> shapes;
  for (int layout = 0; layout <= 5; ++layout)
    for (const auto& [k, rs] : ranks) {
      const auto share = lx_test::make_pearl_share(layout, 256, 256, k, rs.front());
      for (uint32_t r : rs)
        shapes.push_back({k, r, share.compiled.h, share.compiled.w, share.compiled.program.instructions.size()});
    }
  for (const Shape& s : shapes)
    std::printf("ROWS %llu %llu %llu %llu %llu %llu\n", static_cast<unsigned long long>(s.k),
                static_cast<unsigned long long>(s.r), static_cast<unsigned long long>(s.h),
                static_cast<unsigned long long>(s.w), static_cast<unsigned long long>(s.n),
                static_cast<unsigned long long>(pp::expected_num_rows(s.k, s.r, s.h, s.w, s.n).value()));
  const double seconds = bench_report::best_seconds(kRepeats, [&] {
    uint64_t acc = 0;
    for (int i = 0; i < 100; ++i)
      for (const Shape& s : shapes) acc += pp::expected_num_rows(s.k, s.r, s.h, s.w, s.n).value();
    g_sink = acc;
  });
  std::printf("[bench] expected_num_rows: %zu shapes, %.0f ns per call\n", shapes.size(),
              seconds * 1e9 / (100.0 * static_cast<double>(shapes.size())));
}

}  // namespace

int main() {
  std::printf("[bench] pool threads: %zu\n", platform::par::thread_count());
  constraints_benchmark();
  preprocess_benchmark("8x16 k4096", lx_test::make_pearl_share(0, 1024, 1024, 4096, 128));
  preprocess_benchmark("16x16 k65536", lx_test::make_pearl_share(5, 16, 16, 65536, 128));
  row_count_sweep();
  return 0;
}
