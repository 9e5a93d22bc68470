// The legacy AIR beside the current one on the 8 x 16 share of the standard
// configuration (k 4096, rank 128, 1024 x 1024 matrices, 2^14 rows), in the same run:
// (1) generate_preprocessed without a row program (the verifier's road), first, so that
//     the peak resident set is its own: time beside the current version's; goal: peak
//     RSS at most 1 GiB.
// (2) The BLAKE3 chip's base-field constraints per row pair (1262 legacy, 1264 current
//     values), one thread, over 2048 row pairs of each version's filled trace with three
//     challenges; goal: legacy over current at most 1.05.
// (3) fill_blake_data: legacy over current, goal at most 1.05; and its parallel pass
//     (every compression's states) on 8 threads over one thread, goal at least 6.
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/bench_report.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/circuit/chip/blake3/chip.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"
#include "tests/proof/support/pearl_trace_fixture.h"
#include "tests/proof/support/v1_trace_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace {

using F = snark_field::GoldilocksField;
using CurrentLayout = zk_pow::circuit::pearl_layout::PearlLayout;
using lx_test::V1Layout;
namespace b3 = zk_pow::circuit::chip::blake3;
// Each body runs 11 times, and only its fastest run is reported.
constexpr int kRepeats = 11;
// Row pairs timed per pass. `chip_rows` has no bounds check, so a trace needs at least this many
// rows; the printed time per pair is divided by it too.
constexpr size_t kPairs = 2048;
// Results are stored here because a volatile write must happen, so the compiler can't drop the
// timed work as unused.
volatile uint64_t g_sink = 0;

// One proof in the form each version reads, so both columns of a report describe the same input.
struct Shares {
  lx_test::PearlShare current;
  lx_test::V1PearlShare legacy;
};

Shares make_shares() {
  const lx_test::ProofFixture f = lx_test::make_proof(0, 1024, 1024, 0, 0, 4096, 128);
  // The legacy share takes a parsed header, the current one the raw bytes; both come from the same
  // fixture.
  const auto header = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(f.header).value();
  return {lx_test::pearl_share(f.proof, f.header), lx_test::v1_pearl_share(f.proof, header)};
}

// The best of `kRepeats` alternating runs of two bodies: (a, b) seconds.
std::pair<double, double> best_pair(const std::function<void()>& a, const std::function<void()>& b) {
  // Larger than a run can take, so the first measurement always replaces it.
  double ta = 1e300, tb = 1e300;
  for (int i = 0; i < kRepeats; ++i) {
    ta = std::min(ta, bench_report::best_seconds(1, a));
    tb = std::min(tb, bench_report::best_seconds(1, b));
  }
  return {ta, tb};
}

// The peak is read after both versions have run, so it covers legacy, current and the building of
// the shares, not the legacy version alone.
void preprocess_benchmark(const Shares& s) {
  const auto [legacy, current] = best_pair(
      [&] { g_sink = zk_pow::v1::circuit::pearl_preprocess::generate_preprocessed(s.legacy.compiled).value().columns.size(); },
      [&] { g_sink = zk_pow::circuit::pearl_preprocess::generate_preprocessed(s.current.compiled).value().columns.size(); });
  std::printf("[bench] generate_preprocessed without a row program: legacy %.2f ms (4 columns), current %.2f ms "
              "(5 columns), legacy over current %.2f; peak RSS %.3f GiB\n",
              legacy * 1e3, current * 1e3, legacy / current, bench_report::peak_rss_gib());
  bench_report::print_result("v1_air/generate_preprocessed peak RSS GiB", bench_report::peak_rss_gib(), "<= 1");
}

// Inputs of one constraint evaluation, prepared ahead of the timing. `local` and `next` are views
// that own nothing, so the trace must outlive the rows and stay in place; `ctl` and `bytes` are
// held by value.
template <class Control>
struct ChipRow {
  std::span<const F> local, next;
  Control ctl;
  std::array<F, 8> bytes;
};

// Decodes the controls and gathers the bytes for the first `kPairs` rows, so that the timed loop
// pays for the chip's constraints and not for this setup. `input_bytes` is the version's own
// column offset: the eight values come from columns `input_bytes` to `input_bytes + 7`.
template <class Control, class Trace, class MakeControl>
std::vector<ChipRow<Control>> chip_rows(const Trace& t, size_t input_bytes, const MakeControl& control) {
  std::vector<ChipRow<Control>> rows;
  for (size_t r = 0; r < kPairs; ++r) {
    ChipRow<Control> row{t.row(r), t.next_row(r), control(t.row(r)), {}};
    for (size_t i = 0; i < 8; ++i) row.bytes[i] = t.row(r)[input_bytes + i];
    rows.push_back(row);
  }
  return rows;
}

// A plain loop on the calling thread. The returned sum has no meaning beyond making the results
// used, and its unsigned wraparound is harmless.
template <class Control, class Eval>
uint64_t run_chip(const std::vector<ChipRow<Control>>& rows, const Eval& eval) {
  const std::vector<F> alphas = {F{0x1234567}, F{0x7654321}, F{0xabcdef}};
  uint64_t acc = 0;
  for (const auto& row : rows) {
    // A new consumer per row keeps one row's accumulators out of the next. Both versions get the
    // same challenges and fixed values, so they fold under equal conditions.
    stark::constraint_consumer::ConstraintConsumer<F> consumer(alphas, F{5}, F{6}, F{7});
    zk_pow::circuit::utils::native_evaluator::NativeEvaluator<F> e(consumer);
    acc += eval(e, row)[0].value + consumer.accumulators()[0].value;
  }
  return acc;
}

void constraints_benchmark(const lx_test::PartialTrace& cur, const lx_test::V1PartialTrace& v1) {
  using CurrentControl = zk_pow::circuit::chip::control_and_matid_packed::ControlColumns<F>;
  using LegacyFields = zk_pow::circuit::chip::control_fields_v1::Blake3ControlFields<F>;
  // The recording evaluator serves only to obtain the decoded controls; it is dropped with the
  // lambda and its records are not read.
  const auto cur_rows = chip_rows<CurrentControl>(cur, CurrentLayout::kInputBytes, [](std::span<const F> row) {
    lx_test::RecordingEvaluator<F> e;
    zk_pow::circuit::utils::air_utils::RowView<F> view(row, CurrentLayout::kControlWord);
    return zk_pow::circuit::chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
  });
  // The legacy control chip returns a larger result, of which the BLAKE3 chip needs only the
  // `blake3` part.
  const auto v1_rows = chip_rows<LegacyFields>(v1, V1Layout::kInputBytes, [](std::span<const F> row) {
    lx_test::RecordingEvaluator<F> e;
    zk_pow::circuit::utils::air_utils::RowView<F> view(row, V1Layout::kControlWord);
    return zk_pow::v1::circuit::chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view)
        .blake3;
  });
  // The current chip gets a constant filler as public inputs. That is enough for timing, since
  // nothing here checks that the constraints come out as zero.
  const std::vector<F> cur_pis(CurrentLayout::kNumPublicInputs, F{3}), v1_pis = lx_test::v1_public_inputs(v1);
  // `auto&` lets `run_chip` pass its own evaluator type. The view is built anew on each call, at
  // the message window's column of this version's layout.
  const auto current_chip = [&](auto& e, const ChipRow<CurrentControl>& row) {
    zk_pow::circuit::utils::air_utils::RowView<F> view(row.local, CurrentLayout::kMsgWindow);
    return b3::eval_blake3_chip<b3::CurrentBlake3Hooks, CurrentLayout>(e, view, row.local, row.next,
                                                                       std::span<const F>(cur_pis), row.ctl,
                                                                       std::span<const F>(row.bytes));
  };
  const auto legacy_chip = [&](auto& e, const ChipRow<LegacyFields>& row) {
    zk_pow::circuit::utils::air_utils::RowView<F> view(row.local, V1Layout::kMsgWindow);
    return b3::eval_v1_blake3_chip(e, view, row.local, row.next, std::span<const F>(v1_pis), row.ctl,
                                   std::span<const F>(row.bytes));
  };
  const auto [legacy, current] = best_pair([&] { g_sink = run_chip(v1_rows, legacy_chip); },
                                           [&] { g_sink = run_chip(cur_rows, current_chip); });
  // Seconds per pass become microseconds per pair: a pass of 20.48 ms gives 0.02048 / 2048 * 1e6 =
  // 10 us.
  std::printf("[bench] BLAKE3 chip constraints per row pair (one thread): legacy %.2f us (1262 values), current "
              "%.2f us (1264 values)\n",
              legacy / kPairs * 1e6, current / kPairs * 1e6);
  bench_report::print_result("v1_air/blake3 chip constraints legacy over current", legacy / current, "<= 1.05");
}

// The traces are taken as mutable because the timed fills write into them; each repeat overwrites
// the cells of the one before.
void fill_benchmark(lx_test::PartialTrace& cur, lx_test::V1PartialTrace& v1) {
  const auto fill_legacy = [&] { zk_pow::v1::circuit::chip::blake3::fill_blake_data(v1.view(), v1.blake, v1.share.compiled); };
  const auto fill_current = [&] { b3::fill_blake_data(cur.view(), cur.blake, cur.share.compiled); };
  const auto [legacy, current] = best_pair(fill_legacy, fill_current);
  // The same code on one thread, where the shared machine's other work counts least.
  const auto one_thread = [](const std::function<void()>& body) {
    // Captures `body` by copy: the parameter refers to a temporary `std::function` made from the
    // fill lambda, which is gone by the time `best_pair` has stored and run the result elsewhere.
    return [body] {
      platform::par::ThreadLimit limit(1);
      body();
    };
  };
  const auto [legacy_one, current_one] = best_pair(one_thread(fill_legacy), one_thread(fill_current));
  using L0 = CurrentLayout;
  using R0 = zk_pow::circuit::pearl_program::BlakeRoundLogic;
  using L1 = zk_pow::circuit::pearl_layout_v1::PearlLayout;
  using R1 = zk_pow::circuit::chip::blake3::logic_v1::BlakeRoundLogic;
  // Times the assembling of the compressions alone. Layout and round logic must be of the same
  // version: `L1` with `R1`, `L0` with `R0`.
  const auto [legacy_seq, current_seq] = best_pair(
      [&] { g_sink = b3::assemble_compressions<L1, R1>(v1.view(), v1.blake, v1.share.compiled).size(); },
      [&] { g_sink = b3::assemble_compressions<L0, R0>(cur.view(), cur.blake, cur.share.compiled).size(); });
  std::printf("[bench] fill_blake_data (%zu rows): legacy %.2f ms, current %.2f ms; of which the sequential pass "
              "legacy %.2f ms, current %.2f ms\n",
              v1.rows, legacy * 1e3, current * 1e3, legacy_seq * 1e3, current_seq * 1e3);
  std::printf("[bench] fill_blake_data on one thread: legacy %.2f ms, current %.2f ms; on the pool legacy over "
              "current %.2f\n",
              legacy_one * 1e3, current_one * 1e3, legacy / current);
  // The goal is judged on the one-thread ratio; the pool's ratio is only printed. For example,
  // 10.4 ms over 10.0 ms gives 1.04 and meets it.
  bench_report::print_result("v1_air/fill_blake_data legacy over current (one thread)", legacy_one / current_one,
                             "<= 1.05");

  // Assembled once, outside the timing, so that `on` measures only the filling of the states. The
  // lambdas below hold `jobs` by reference.
  const auto jobs = b3::assemble_compressions<L1, R1>(v1.view(), v1.blake, v1.share.compiled);
  const auto on = [&](size_t threads) {
    // `threads` is copied because it is a parameter of the outer lambda, which has returned before
    // the inner one runs; the rest refers to locals that live on.
    return [&, threads] {
      platform::par::ThreadLimit limit(threads);
      b3::fill_compression_states<L1>(v1.view(), jobs);
    };
  };
  const auto [one, eight] = best_pair(on(1), on(8));
  // The memory reference: the same 1056 state cells of every row written on 1 and 8 threads.
  const auto write_on = [&](size_t threads) {
    return [&, threads] {
      platform::par::ThreadLimit limit(threads);
      platform::par::for_ranges(0, v1.rows, 64, [&](size_t lo, size_t hi) {
        for (size_t r = lo; r < hi; ++r) {
          const auto row = v1.row(r);
          // Writes cheap values with no hashing, so the time is mostly that of storing.
          // Neighbouring cells alternate between 0 and 1: row 2, column 5 gives (2 ^ 5) & 1 = 1.
          for (size_t c = V1Layout::kState; c < V1Layout::kXorOutputs; ++c) row[c] = F{(r ^ c) & 1};
        }
      });
    };
  };
  // Shows how far plain writes scale from 1 to 8 threads, as context for the figure below; it is
  // printed but has no goal.
  const auto [write_one, write_eight] = best_pair(write_on(1), write_on(8));
  fill_legacy();  // the reference wrote over the states
  std::printf("[bench] fill_blake_data's parallel pass (%zu compressions): one thread %.2f ms, 8 threads %.2f ms; "
              "writing the same cells: one thread %.2f ms, 8 threads %.2f ms (%.2f times)\n",
              jobs.size(), one * 1e3, eight * 1e3, write_one * 1e3, write_eight * 1e3, write_one / write_eight);
  // One-thread time over eight-thread time: 48 ms against 8 ms gives 6, just enough.
  bench_report::print_result("v1_air/fill_blake_data parallel pass 8 threads over one", one / eight, ">= 6");
}

}  // namespace

// The order matters: the traces are allocated only after the preprocessing has reported its peak,
// which can't fall again within a process. The constraints then read the traces before
// `fill_benchmark` starts to overwrite them.
int main() {
  std::printf("[bench] pool threads: %zu\n", platform::par::thread_count());
  const Shares shares = make_shares();
  preprocess_benchmark(shares);
  lx_test::PartialTrace cur = lx_test::make_blake_trace(shares.current);
  lx_test::V1PartialTrace v1 = lx_test::make_v1_blake_trace(shares.legacy);
  constraints_benchmark(cur, v1);
  fill_benchmark(cur, v1);
  return 0;
}
