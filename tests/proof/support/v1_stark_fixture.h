// Test helper: the legacy STARK's generated trace of a real share (its own road, from
// PearlStark::new_with_params, with a seeded blinding stream), the whole legacy AIR on
// one of its row pairs, the lookups' balance at a point, and stage 0 of the legacy prover
// with its native check against the preprocessed columns the verifier rebuilds.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "proof/platform/random.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/stark/prover.h"
#include "proof/zk_pow/v1/circuit/pearl_air.h"
#include "proof/zk_pow/v1/circuit/pearl_preprocess.h"
#include "proof/zk_pow/v1/circuit/pearl_program.h"
#include "proof/zk_pow/v1/circuit/pearl_stark.h"
#include "proof/zk_pow/v1/circuit/pearl_trace.h"
#include "tests/proof/snark/stark/native_checker.h"
#include "tests/proof/support/v1_trace_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace lx_test {

namespace v1ps = zk_pow::v1::circuit::pearl_stark;
namespace v1pt = zk_pow::v1::circuit::pearl_trace;

struct V1GeneratedTrace {
  V1PearlShare share;
  std::shared_ptr<const v1ps::PearlStarkConfig> config;
  v1pt::PearlTrace trace;

  size_t rows() const { return trace.trace.size(); }
  std::span<const snark_field::GoldilocksField> row(size_t r) const { return trace.trace[r]; }
  std::span<snark_field::GoldilocksField> row(size_t r) { return trace.trace[r]; }
  std::span<const snark_field::GoldilocksField> next_row(size_t r) const { return trace.trace[(r + 1) % rows()]; }
  std::span<const snark_field::GoldilocksField> public_inputs() const { return trace.public_inputs; }
};

inline v1pt::RandomSource v1_seeded_blinding(uint64_t seed) {
  return v1pt::RandomSource::from_rng(platform::random::ChaCha20Rng::from_u64(seed));
}

inline v1ps::PearlStark v1_stark(const V1PearlShare& share) {
  return fixture_value(v1ps::PearlStark::new_with_params(share.parsed.public_params));
}

// The whole trace, lookup frequencies included (the drivers' road).
inline V1GeneratedTrace generate_v1_trace(V1PearlShare share, uint64_t seed = 1) {
  const v1ps::PearlStark stark = v1_stark(share);
  snark::util::TimingTree timing;
  auto trace = fixture_value(
      stark.generate_trace(share.parsed.public_params, share.parsed.private_params, timing, v1_seeded_blinding(seed)));
  return V1GeneratedTrace{std::move(share), stark.config, std::move(trace)};
}

// The small share mined by the reference miner: 16 x 16, k 1024, rank 64, 8 x 8 tiles.
inline const V1GeneratedTrace& mined_v1_trace() {
  static const V1GeneratedTrace t = generate_v1_trace(mined_v1_share(7));
  return t;
}

// Every constraint of the legacy AIR on row pair (r, r + 1 mod n).
template <class E>
void eval_v1_row_pair(E& e, const V1GeneratedTrace& t, size_t r) {
  zk_pow::v1::circuit::pearl_air::eval_constraints(zk_pow::v1::circuit::pearl_air::PearlChips{}, t.row(r),
                                                   t.next_row(r), t.public_inputs(), e);
}

// The emission indices that fail on some row pair; each pair emits `per_pair` values.
inline std::set<size_t> v1_failing(const V1GeneratedTrace& t, size_t per_pair = 1437) {
  std::set<size_t> out;
  RecordingEvaluator<snark_field::GoldilocksField> e;
  for (size_t r = 0; r < t.rows(); ++r) {
    e.clear();
    eval_v1_row_pair(e, t, r);
    if (e.records().size() != per_pair) ADD_FAILURE() << "row " << r << ": " << e.records().size() << " values";
    for (size_t i : e.failing_indices(r == 0, r + 1 == t.rows())) out.insert(i);
  }
  return out;
}

// Σ_r Σ_i w_i/(a_i + x) − Σ_r m/(t + x) of one lookup over a trace (rows cyclic): zero
// when the lookup balances at x.
template <class Trace>
snark_field::GoldilocksField lookup_imbalance(const stark::lookup::Lookup& lookup, const Trace& t,
                                              snark_field::GoldilocksField x) {
  using F = snark_field::GoldilocksField;
  F sum = F::ZERO;
  for (size_t r = 0; r < t.rows(); ++r) {
    const auto local = t.row(r), next = t.next_row(r);
    for (size_t i = 0; i < lookup.looking.size(); ++i) {
      const F w = lookup.filters[i].eval_filter<F>(local, next);
      if (!w.is_zero()) sum = sum + w * (lookup.looking[i].eval_with_next<F>(local, next) + x).inverse();
    }
    const F m = lookup.frequency.eval_local<F>(local);
    if (!m.is_zero()) sum = sum - m * (lookup.table.eval_local<F>(local) + x).inverse();
  }
  return sum;
}

// The legacy lookups (numbered from 0) that do not balance at x.
inline std::vector<size_t> v1_unbalanced(const V1GeneratedTrace& t, snark_field::GoldilocksField x) {
  std::vector<size_t> out;
  const auto lookups = v1ps::lookups();
  for (size_t i = 0; i < lookups.size(); ++i)
    if (!lookup_imbalance(lookups[i], t, x).is_zero()) out.push_back(i);
  return out;
}

// Stage 0: the legacy STARK's proof of a generated trace with a fixed digest standing in
// for the drivers' public-data commitment.
inline const std::vector<snark_field::GoldilocksField> kV1Stage0Digest = {
    snark_field::GoldilocksField{0x5151}, snark_field::GoldilocksField{0x6262}, snark_field::GoldilocksField{0x7373},
    snark_field::GoldilocksField{0x8484}};

inline stark::prover::ProofAndZeta prove_v1_stage0(const v1pt::PearlTrace& trace, const stark::StarkConfig& config,
                                                   snark::util::TimingTree* timing = nullptr) {
  snark::util::TimingTree local;
  auto columns = stark::prover::trace_rows_to_poly_values<V1Layout::kNumColumns>(trace.trace);
  return fixture_value(stark::prover::prove_and_get_zeta(v1ps::PearlStark{}, config, std::move(columns),
                                                         trace.public_inputs, std::nullopt, timing ? *timing : local,
                                                         kV1Stage0Digest));
}

// What the verifier knows of a share: the degree and the preprocessed columns, rebuilt
// without the row program.
inline StarkCheck check_v1_stage0(const V1PearlShare& share, const stark::prover::ProofAndZeta& proven,
                                  const stark::StarkConfig& config) {
  StarkCheckInputs inputs;
  inputs.degree_bits = fixture_value(zk_pow::v1::circuit::pearl_program::degree_bits(share.compiled));
  inputs.preprocessed_digest = kV1Stage0Digest;
  auto pre = fixture_value(zk_pow::v1::circuit::pearl_preprocess::generate_preprocessed(share.compiled));
  for (auto& [column, values] : pre.columns) inputs.preprocessed_columns.emplace_back(std::move(values));
  return check_stark_proof(v1ps::PearlStark{}, proven.proof_with_public_inputs, config, inputs);
}

}  // namespace lx_test
