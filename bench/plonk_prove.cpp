// PLONK proving benchmark: an arithmetic circuit of 2^14 rows (Blake3GoldilocksConfig,
// zero knowledge, rate 3, 28 query rounds). The warm proof beside the sum of its three
// commitments (the same shapes committed alone in the same run), with the timing tree's
// top scopes and the peak memory; the compact verifier beside its two necessary parts
// timed alone (the constants and sigmas at the query points, the Merkle path checks).
// Figures are ratios to references measured in the same run; each goal ends in a RESULT
// line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/plonk_commitments.h"
#include "proof/platform/par.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/get_challenges.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/util/evaluate_polynomials.h"
#include "proof/snark/snark/util/lde_coset_point.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/util/logarithms.h"

namespace {

using bench_report::best_seconds;
using bench_report::peak_rss_kib;
using bench_report::print_result;

using Config = snark::plonk::Blake3GoldilocksConfig;
using Batch = snark::fri::oracle::PolynomialBatch<Config>;
using Compact = snark::plonk::CompactProofWithPublicInputs<Config>;
using F = snark_field::GoldilocksField;
using Clock = std::chrono::steady_clock;

// Nothing passes this to the builder. It is the size main expects the finished circuit to have,
// and a mismatch only prints a warning.
constexpr uint64_t kDegreeBits = 14;
// Independent chains of multiply-adds; 20 operations fill one arithmetic row, and the
// chains leave room below 2^14 rows for the blinding rows of zero knowledge.
constexpr size_t kChains = 100;
// 100 chains of 3000 steps make 300000 operations, which at 20 a row fill 15000 rows. That is
// above 2^13 = 8192 and below 2^14 = 16384, so changing either count can move the circuit to
// another power of two.
constexpr size_t kChainLength = 3000;
// Used for the timed proofs and for the commitments alone, so both sides of the ratio are a best
// of the same number of tries.
constexpr int kProveRepeats = 3;
constexpr int kVerifyRepeats = 5;


// The recursion-shaped configuration: 135 wires (80 routed), 2 challenges, degree factor
// 8, rate 3, cap height 4, ConstantArityBits(4, 5), 28 rounds, 16 bits of work.
snark::plonk::CircuitConfig bench_config() {
  // 28 query rounds at 3 rate bits give 84, and the 16 bits of work bring the sum to 100, the
  // value of security_bits. Changing one of the three without the others breaks that balance.
  return snark::plonk::CircuitConfig{
      .num_wires = 135,
      .num_routed_wires = 80,
      .num_constants = 2,
      .use_base_arithmetic_gate = true,
      .security_bits = 100,
      .num_challenges = 2,
      .zero_knowledge = true,
      .max_quotient_degree_factor = 8,
      .fri_config = {.rate_bits = 3,
                     .cap_height = 4,
                     .proof_of_work_bits = 16,
                     .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(4, 5),
                     .num_query_rounds = 28},
  };
}

struct Circuit {
  snark::plonk::CircuitData<Config> data;
  // One target per chain, in chain order; witness_for relies on that order when it assigns values
  // by position.
  std::vector<snark::iop::Target> inputs;
};

// Step i multiplies the accumulator by x and a small factor, then adds a constant from 1 to 9.
// With x = 2 the first step gives 2*2*2 + 1 = 9 and the second 3*9*2 + 2 = 56. No target is
// registered as a public input, which is why main verifies with an empty list.
Circuit build_circuit() {
  snark::plonk::CircuitBuilder builder(bench_config());
  std::vector<snark::iop::Target> inputs;
  const F multipliers[] = {F{2}, F{3}, F{5}, F{7}};
  for (size_t chain = 0; chain < kChains; ++chain) {
    const snark::iop::Target x = builder.add_virtual_target();
    inputs.push_back(x);
    snark::iop::Target acc = x;
    for (size_t i = 0; i < kChainLength; ++i) {
      // The factors repeat after 4 steps and the constants after 9, so the same pair comes back
      // after 36. Feeding acc into the next step makes a chain strictly sequential, while
      // different chains share no accumulator.
      acc = snark::gadgets::arithmetic(builder, multipliers[i % 4], F::ONE, acc, x, builder.constant(F{i % 9 + 1}));
    }
  }
  return Circuit{snark::plonk::build_with_options<Config>(std::move(builder), true), std::move(inputs)};
}

// Chain 0 gets 2 and chain 99 gets 101. The values are distinct, so no two chains start alike, and
// none is 0, which would cancel the product in the first step. The other wires follow from these
// inputs.
snark::iop::PartialWitness witness_for(const Circuit& circuit) {
  snark::iop::PartialWitness pw;
  for (size_t i = 0; i < circuit.inputs.size(); ++i) (void)pw.set_target(circuit.inputs[i], F{i + 2});
  return pw;
}

void print_top_scopes(const snark::util::TimingTree& tree) {
  // Only direct children are printed; time spent in nested scopes is already inside their parent's
  // figure.
  for (const snark::util::TimingTree& scope : tree.children()) {
    std::printf("  %8.1f ms  %s\n", std::chrono::duration<double>(scope.duration()).count() * 1e3, scope.name().c_str());
  }
}

// The Merkle checks the compact verifier makes: per round the leaves of oracles 1 to 3 and
// every step's coset, against their caps.
double merkle_checks_seconds(const snark::plonk::Proof<Config>& proof, const snark::plonk::ProofChallenges& challenges) {
  // Indexed by oracle number. Slot 0 is a null placeholder that the loop below, starting at 1,
  // never dereferences: main times the constants and sigmas separately, as evaluations at the
  // query points.
  const snark::hash::MerkleCap<snark::hash::Blake3Hash>* caps[] = {nullptr, &proof.wires_cap,
                                                                    &proof.zs_partial_products_cap,
                                                                    &proof.quotient_polys_cap};
  return best_seconds(kVerifyRepeats, [&] {
    const auto& rounds = proof.opening_proof.query_round_proofs;
    for (size_t r = 0; r < rounds.size(); ++r) {
      // A mutable copy, because the steps below shrink it. The initial oracles of one round are
      // all opened at this same unshifted index.
      uint64_t index = challenges.fri_challenges.fri_query_indices[r];
      const auto& evals_proofs = rounds[r].initial_trees_proof.evals_proofs;
      for (size_t oracle = 1; oracle < evals_proofs.size(); ++oracle) {
        (void)snark::hash::verify_merkle_proof_to_cap<snark::hash::Blake3Hash>(
            evals_proofs[oracle].first, index, *caps[oracle], evals_proofs[oracle].second);
      }
      for (size_t s = 0; s < rounds[r].steps.size(); ++s) {
        const auto& step = rounds[r].steps[s];
        // A leaf of the commit phase holds base field elements, so each extension element is
        // written as its two coordinates in order. A coset of 16 evaluations becomes 32 elements.
        std::vector<F> flat;
        for (const auto& e : step.evals) {
          flat.push_back(e[0]);
          flat.push_back(e[1]);
        }
        const uint64_t arity_bits = snark_util::log2_strict(step.evals.size());
        // Dropping the low bits turns a point's index into the index of its coset, which is the
        // leaf number in this step's tree. The shift has to come before the check and carries over
        // to the next step: with 4 bits, 100000 becomes 6250, then 390.
        index >>= arity_bits;
        (void)snark::hash::verify_merkle_proof_to_cap<snark::hash::Blake3Hash>(
            flat, index, proof.opening_proof.commit_phase_merkle_caps[s], step.merkle_proof);
      }
    }
  });
}

}  // namespace

int main() {
  std::printf("pool threads: %zu\n", platform::par::thread_count());
  const auto build_start = Clock::now();
  Circuit circuit = build_circuit();
  const auto& common = circuit.data.common;
  std::printf("circuit: 2^%lu rows, %lu quotient chunks, built in %.1f s\n",
              static_cast<unsigned long>(common.degree_bits()), static_cast<unsigned long>(common.num_quotient_polys()),
              std::chrono::duration<double>(Clock::now() - build_start).count());
  if (common.degree_bits() != kDegreeBits) std::printf("warning: the circuit does not have 2^14 rows\n");

  // The first proof records the generator schedule; the timed ones replay it.
  snark::util::TimingTree warmup;
  auto first = snark::plonk::prove_maybe_warmup<Config>(circuit.data.prover_part, common, witness_for(circuit), warmup);
  if (!first.ok()) {
    std::printf("proof failed: %s\n", first.error().chain().c_str());
    return 1;
  }
  // Starting from the warm-up proof leaves a valid proof for the verification part even if no
  // timed run replaces it.
  snark::plonk::ProofWithPublicInputs<Config> proof = std::move(*first);
  snark::util::TimingTree best_tree;
  // Larger than any real time, so the first successful run always replaces it.
  double prove_s = 1e300;
  for (int i = 0; i < kProveRepeats; ++i) {
    snark::util::TimingTree timing;
    const auto start = Clock::now();
    // Building the witness is part of the timed span, but it only sets 100 inputs.
    auto again = snark::plonk::prove_maybe_warmup<Config>(circuit.data.prover_part, common, witness_for(circuit), timing);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    // The clock has already been read, so waiting here costs the figure nothing, and it keeps
    // memory still being released from slowing the next run.
    platform::par::wait_for_background_releases();
    // Time, timing tree and proof are replaced together, so the printed scopes belong to the run
    // whose time is reported.
    if (s < prove_s && again.ok()) {
      prove_s = s;
      best_tree = timing;
      proof = std::move(*again);
    }
  }
  const double commit_s = bench_report::plonk_commitments_alone_seconds<Config>(common, kProveRepeats);
  // The peak is read after the commitments have run too, so it covers the whole process so far and
  // not the proof alone.
  std::printf("proof: %.1f ms, its three commitments alone: %.1f ms, peak RSS %.0f MB\n", prove_s * 1e3,
              commit_s * 1e3, peak_rss_kib() / 1024.0);
  print_top_scopes(best_tree);
  print_result("plonk prove/three commitments 2^14 zk", prove_s / commit_s, "<= 2.0");

  // Verification of the compact form.
  const std::vector<uint8_t> bytes = Compact::from(proof).to_proof_bytes();
  const auto& polys = circuit.data.prover_part.fixed_columns_batch.polynomials;
  // Parsing is timed along with verifying. The verify call consumes the parsed object, so each
  // repeat has to read the bytes again.
  const double verify_s = best_seconds(kVerifyRepeats, [&] {
    auto read = Compact::from_bytes(bytes, {}, common);
    const platform::Status status = std::move(*read).verify(circuit.data.verifier_part, common, polys);
    if (!status.ok()) std::printf("verification failed: %s\n", status.error().chain().c_str());
  });
  snark::plonk::Proof<Config> replayed = proof.proof;
  // Rederives the challenges from the proof's own commitments and openings, so that the two parts
  // below are timed at the query indices this proof really opens. The empty public input list and
  // the circuit digest must match those used for proving.
  const auto challenges = snark::plonk::get_challenges<Config>(
      snark::plonk::public_inputs_hash({}), replayed.wires_cap, replayed.zs_partial_products_cap,
      replayed.quotient_polys_cap, snark::plonk::OpeningsCompletion{replayed.openings, std::nullopt, common},
      replayed.opening_proof.commit_phase_merkle_caps, replayed.opening_proof.final_poly,
      replayed.opening_proof.pow_witness, circuit.data.verifier_part.circuit_digest, common);
  // One point per query round, 28 in all, taken from the extended domain that the indices refer
  // to.
  const std::vector<F> points =
      snark::util::lde_coset_points(challenges->fri_challenges.fri_query_indices, common.fri_params.lde_bits());
  const double evaluate_s =
      best_seconds(kVerifyRepeats, [&] { (void)snark::util::evaluate_polynomials_at_points(polys, points); });
  const double merkle_s = merkle_checks_seconds(proof.proof, *challenges);
  std::printf("verify: %.2f ms (%zu bytes), constants and sigmas at the query points %.2f ms, Merkle checks %.2f ms\n",
              verify_s * 1e3, bytes.size(), evaluate_s * 1e3, merkle_s * 1e3);
  // The divisor is work the verifier cannot avoid, so what lies above 1 is parsing, challenges and
  // the remaining checks. For example, 3.0 ms against 1.5 + 1.0 ms gives 1.2, within the goal.
  print_result("plonk verify/evaluations+merkle 2^14 zk", verify_s / (evaluate_s + merkle_s), "<= 1.5");
  return 0;
}
