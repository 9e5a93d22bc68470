// Serialization benchmark: the verifier data of a recursion-shaped circuit (135 wires, 34
// routed, zero knowledge, cap height 5, ConstantArityBits(3, 7), every gate type and a
// lookup table; Blake3GoldilocksConfig) written and read back, and an inner-proof-sized
// proof (PoseidonGoldilocksConfig, 28 query rounds) written with write_proof, each beside
// a memcpy of the same bytes in the same run, their timed rounds alternating (the fastest
// round of each side counts). The goal is at least 0.1 of memcpy's rate.
// When the circuit-data fuzzer is built (build-fuzz/, scripts/checks.d/fuzz.sh), it also
// runs it for a few seconds on its seeds and prints its executions per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/util/serialization.h"
#include "tests/support/circuit_config.h"
#include "tests/support/every_gate.h"
#include "tests/support/plonk_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::PoseidonGoldilocksConfig;
using snark::util::serialization::Buffer;
using snark::util::serialization::Write;
using snark::util::serialization::gate_serialization::DefaultGateSerializer;

constexpr int kRounds = 15;
constexpr double kGoalRatio = 0.1;
// Each timed round repeats its operation until about this many bytes went through.
constexpr size_t kBytesPerRound = size_t{32} << 20;
constexpr int kFuzzSeconds = 5;
volatile uint64_t g_sink = 0;

const DefaultGateSerializer kGates;

// Seconds for `calls` calls of `body`.
template <class Body>
double time_calls(size_t calls, const Body& body) {
  const auto start = Clock::now();
  for (size_t i = 0; i < calls; ++i) body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Rates {
  double measured = 0;  // bytes per second of the operation
  double memcpy = 0;    // bytes per second of a memcpy of the same bytes
};

// The operation `body` (which handles bytes.size() bytes per call) and a memcpy of `bytes`
// into a buffer of their own, in alternating rounds so that both see the same state of a
// shared machine; each side keeps its fastest round. Both are called directly, the same
// number of times per round.
template <class Body>
Rates rates_beside_memcpy(const std::vector<uint8_t>& bytes, const Body& body) {
  const size_t calls = std::max<size_t>(1, kBytesPerRound / std::max<size_t>(bytes.size(), 1));
  std::vector<uint8_t> target(bytes.size());
  const auto copy = [&] {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    g_sink = g_sink + target[bytes.size() / 2];
  };
  double best_body = 1e300, best_copy = 1e300;
  for (int r = 0; r < kRounds; ++r) {
    best_body = std::min(best_body, time_calls(calls, body));
    best_copy = std::min(best_copy, time_calls(calls, copy));
  }
  const double total = static_cast<double>(bytes.size()) * static_cast<double>(calls);
  return Rates{total / best_body, total / best_copy};
}

snark::plonk::CircuitConfig recursion_shaped_config() {
  snark::plonk::CircuitConfig config = lx_test::small_test_config(true);
  config.num_routed_wires = 34;
  config.num_challenges = 3;
  config.fri_config.cap_height = 5;
  config.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(3, 7);
  return config;
}

void report(const char* what, size_t bytes, const Rates& rates) {
  std::printf("[bench] %s: %zu bytes in %.3f us, %.0f MB/s (memcpy of the same bytes %.3f us, %.0f MB/s)\n", what,
              bytes, 1e6 * static_cast<double>(bytes) / rates.measured, rates.measured / 1e6,
              1e6 * static_cast<double>(bytes) / rates.memcpy, rates.memcpy / 1e6);
}

// The circuit-data fuzzer's executions per second over a few seconds, when it is built.
void report_fuzzer() {
  const std::filesystem::path root = std::filesystem::path(LX_BUILD_DIR).parent_path();
  const std::filesystem::path fuzzer = root / "build-fuzz" / "lx_circuit_data_fuzz";
  const std::filesystem::path seeds = root / "fuzz" / "corpus" / "lx_circuit_data_fuzz";
  if (!std::filesystem::exists(fuzzer) || !std::filesystem::exists(seeds)) {
    std::printf("[bench] lx_circuit_data_fuzz: not built (scripts/checks.d/fuzz.sh builds it); rate not measured\n");
    return;
  }
  const std::filesystem::path corpus = std::filesystem::temp_directory_path() / "lx_bench_circuit_data_corpus";
  std::filesystem::remove_all(corpus);
  std::filesystem::copy(seeds, corpus);
  const std::string command = fuzzer.string() + " -max_total_time=" + std::to_string(kFuzzSeconds) +
                              " -max_len=16384 -malloc_limit_mb=64 " + corpus.string() + " 2>&1 | grep -o 'exec/s: [0-9]*' | tail -1";
  std::printf("[bench] lx_circuit_data_fuzz over %d s: ", kFuzzSeconds);
  std::fflush(stdout);
  if (std::system(command.c_str()) != 0) std::printf("(the run failed)\n");
  std::filesystem::remove_all(corpus);
}

}  // namespace

int main() {
  const auto circuit = snark::plonk::build_with_options<Blake3GoldilocksConfig>(
      lx_test::every_gate_builder(recursion_shaped_config(), true), true);
  const auto verifier = circuit.verifier_data();
  const std::vector<uint8_t> verifier_bytes = verifier.to_bytes(kGates).value();

  const Rates write_verifier = rates_beside_memcpy(verifier_bytes, [&] {
    Write out;
    (void)out.write_verifier_circuit_data(verifier, kGates);
    g_sink = g_sink + out.bytes().size();
  });
  const Rates read_verifier = rates_beside_memcpy(verifier_bytes, [&] {
    Buffer in(verifier_bytes);
    g_sink = g_sink + in.read_verifier_circuit_data<Blake3GoldilocksConfig>(kGates)->common.num_constants;
  });

  auto fixture = lx_test::build_plonk_fixture<PoseidonGoldilocksConfig>(
      {.chain_length = 20000, .num_query_rounds = 28});
  snark::util::TimingTree timing;
  const auto proof = snark::plonk::prove_maybe_warmup<PoseidonGoldilocksConfig>(
      fixture.data.prover_part, fixture.data.common, fixture.inputs(), timing);
  if (!proof.ok()) {
    std::fprintf(stderr, "[bench] the inner proof failed: %s\n", proof.error().message().c_str());
    return 1;
  }
  const std::vector<size_t> no_skips;
  Write proof_out;
  (void)proof_out.write_proof<PoseidonGoldilocksConfig>(proof->proof, no_skips);
  const std::vector<uint8_t> proof_bytes = proof_out.take();
  const Rates write_proof = rates_beside_memcpy(proof_bytes, [&] {
    Write out;
    (void)out.write_proof<PoseidonGoldilocksConfig>(proof->proof, no_skips);
    g_sink = g_sink + out.bytes().size();
  });

  std::printf("[bench] recursion-shaped circuit: 2^%llu rows, %zu gate types, %zu routed wires\n",
              static_cast<unsigned long long>(circuit.common.degree_bits()), circuit.common.gates.size(),
              static_cast<size_t>(circuit.common.config.num_routed_wires));
  report("write_verifier_circuit_data", verifier_bytes.size(), write_verifier);
  report("read_verifier_circuit_data", verifier_bytes.size(), read_verifier);
  std::printf("[bench] inner proof: 2^%llu rows, %zu query rounds\n",
              static_cast<unsigned long long>(fixture.data.common.degree_bits()),
              proof->proof.opening_proof.query_round_proofs.size());
  report("write_proof", proof_bytes.size(), write_proof);
  report_fuzzer();
  std::printf("RESULT serialization/write_verifier_circuit_data vs memcpy: %.3f (goal >= %.1f)\n",
              write_verifier.measured / write_verifier.memcpy, kGoalRatio);
  std::printf("RESULT serialization/read_verifier_circuit_data vs memcpy: %.3f (goal >= %.1f)\n",
              read_verifier.measured / read_verifier.memcpy, kGoalRatio);
  std::printf("RESULT serialization/write_proof vs memcpy: %.3f (goal >= %.1f)\n",
              write_proof.measured / write_proof.memcpy, kGoalRatio);
  return 0;
}
