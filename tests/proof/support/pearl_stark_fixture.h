// Test helper: the generated trace of a real share (the trace generator's own road, with
// a seeded blinding stream) and the whole AIR on one of its row pairs.
#pragma once

#include <cstdint>
#include <span>

#include "proof/platform/random.h"
#include "proof/zk_pow/circuit/pearl_air.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "proof/zk_pow/circuit/pearl_stark_config.h"
#include "proof/zk_pow/circuit/pearl_trace.h"
#include "tests/proof/support/pearl_trace_fixture.h"

namespace lx_test {

struct GeneratedTrace {
  PearlShare share;
  zk_pow::circuit::pearl_stark::PearlStarkConfig config;
  zk_pow::circuit::pearl_trace::PearlTrace trace;

  size_t rows() const { return trace.trace.size(); }
  std::span<const snark_field::GoldilocksField> row(size_t r) const { return trace.trace[r]; }
  std::span<snark_field::GoldilocksField> row(size_t r) { return trace.trace[r]; }
  std::span<const snark_field::GoldilocksField> next_row(size_t r) const { return trace.trace[(r + 1) % rows()]; }
};

inline zk_pow::circuit::pearl_trace::RandomSource seeded_blinding(uint64_t seed) {
  return zk_pow::circuit::pearl_trace::RandomSource::from_rng(platform::random::ChaCha20Rng::from_u64(seed));
}

// The trace without its lookup multiplicities.
inline GeneratedTrace build_generated_trace(PearlShare share, uint64_t seed = 1) {
  auto config = fixture_value(zk_pow::circuit::pearl_stark::PearlStarkConfig::from_compiled(share.compiled));
  snark::util::TimingTree timing;
  auto trace = fixture_value(zk_pow::circuit::pearl_trace::build_trace(
      config, {}, share.parsed.public_params, share.parsed.private_params, seeded_blinding(seed), timing));
  return GeneratedTrace{std::move(share), std::move(config), std::move(trace)};
}

// The whole trace, lookup multiplicities included (the drivers' road).
inline GeneratedTrace generate_full_trace(PearlShare share, uint64_t seed = 1) {
  namespace ps = zk_pow::circuit::pearl_stark;
  auto stark = fixture_value(ps::PearlStark::create(share.parsed.public_params));
  snark::util::TimingTree timing;
  auto trace = fixture_value(zk_pow::circuit::pearl_trace::generate_trace(
      {}, stark, stark.lookups(), share.parsed.public_params, share.parsed.private_params, timing,
      seeded_blinding(seed)));
  return GeneratedTrace{std::move(share), *stark.config, std::move(trace)};
}

// Every constraint of the AIR on row pair (r, r + 1 mod n) of a trace.
template <class E>
void eval_pearl_row_pair(E& e, const GeneratedTrace& t, size_t r) {
  const zk_pow::circuit::pearl_air::PearlChips chips{};
  zk_pow::circuit::pearl_air::eval_constraints(chips, t.row(r), t.next_row(r),
                                               std::span<const snark_field::GoldilocksField>(t.trace.public_inputs), e);
}

}  // namespace lx_test
