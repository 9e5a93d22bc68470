// FRI proving benchmark, both hash configurations: the opening proof beside the FFTs and
// Merkle builds it must do, the proof-of-work search beside the permutation's rate on
// every thread, and the peak memory of committing and opening a batch shaped like the
// last recursion stage beside its leaf bytes. Figures are ratios to references measured
// in the same run; each goal ends in a RESULT line.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "proof/platform/par.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/fri/proof_of_work.h"
#include "proof/snark/snark/util/timing.h"

namespace {

using bench_report::best_seconds;
using bench_report::peak_rss_kib;
using bench_report::print_result;

using snark::fri::FriConfig;
using snark::fri::FriInstanceInfo;
using snark::fri::FriParams;
using snark::fri::FriPolynomialInfo;
using snark::fri::FriReductionStrategy;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::PoseidonGoldilocksConfig;
using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::QuadraticExtension;
using Clock = std::chrono::steady_clock;

// The opening proof: three batches of 2^16 coefficients.
constexpr uint64_t kDegreeBits = 16;
// One entry per oracle, each the number of its polynomials. The entry at index 1 also decides how
// many polynomials open at the second point: min(8, 32) = 8.
constexpr size_t kBatchPolys[] = {8, 32, 4};
constexpr uint64_t kRateBits = 3;
constexpr uint64_t kCapHeight = 4;
constexpr uint64_t kQueryRounds = 28;
constexpr int kProveRepeats = 5;
// The proof-of-work search: searches repeated until this much time has passed.
constexpr double kPowSeconds = 3.0;
constexpr uint64_t kPermutationsPerThreadReference = 1 << 18;
// The last recursion stage: 139 polynomials of 2^12 coefficients at rate 7, blinded.
constexpr uint64_t kLastStageDegreeBits = 12;
constexpr size_t kLastStagePolys = 139;
constexpr uint64_t kLastStageRateBits = 7;

GoldilocksField random_element() { return GoldilocksField::rand(); }

PolynomialCoeffs<GoldilocksField> random_poly(size_t len) {
  return PolynomialCoeffs<GoldilocksField>(GoldilocksField::rand_vec(len));
}

QuadraticExtension random_extension() { return {random_element(), random_element()}; }

// Every polynomial of every oracle at zeta, the first 8 of oracle 1 at g·zeta.
FriInstanceInfo opening_instance(std::span<const size_t> polys_per_oracle, uint64_t degree_bits, bool blinding) {
  FriInstanceInfo instance;
  snark::fri::FriBatchInfo at_zeta{random_extension(), {}};
  for (size_t o = 0; o < polys_per_oracle.size(); ++o) {
    instance.oracles.push_back({polys_per_oracle[o], blinding});
    for (const auto& p : FriPolynomialInfo::from_range(o, 0, polys_per_oracle[o])) at_zeta.polynomials.push_back(p);
  }
  // g has order 2^degree_bits, so g·zeta is the point one step along the subgroup from zeta.
  const QuadraticExtension g = snark_field::types::primitive_root_of_unity<QuadraticExtension>(degree_bits);
  // The index is clamped so that a lone oracle works too: for {8, 32, 4} the second batch is
  // polynomials 0 to 7 of oracle 1, for {139} it is polynomials 0 to 7 of oracle 0. The span must
  // hold at least one entry.
  const size_t next = std::min<size_t>(8, polys_per_oracle[std::min<size_t>(1, polys_per_oracle.size() - 1)]);
  instance.batches = {at_zeta, {g * at_zeta.point, FriPolynomialInfo::from_range(polys_per_oracle.size() > 1 ? 1 : 0, 0, next)}};
  return instance;
}

// Commits one batch of fresh random polynomials per entry, in the order opening_instance numbers
// its oracles. The cap height is fixed at kCapHeight, so the FriConfig used for opening must carry
// the same value, along with the same rate and blinding.
template <class C>
std::vector<snark::fri::oracle::PolynomialBatch<C>> commit(std::span<const size_t> polys_per_oracle, uint64_t degree_bits,
                                                            uint64_t rate_bits, bool blinding) {
  std::vector<snark::fri::oracle::PolynomialBatch<C>> out;
  snark::util::TimingTree timing;
  for (const size_t count : polys_per_oracle) {
    std::vector<PolynomialCoeffs<GoldilocksField>> polys;
    for (size_t i = 0; i < count; ++i) polys.push_back(random_poly(size_t{1} << degree_bits));
    out.push_back(snark::fri::oracle::PolynomialBatch<C>::from_coeffs(std::move(polys), rate_bits, blinding, kCapHeight,
                                                                      timing, nullptr));
  }
  return out;
}

// The batches are borrowed by pointer and must outlive the call; their order must match the
// instance's oracle indices. The challenger is new on each call and is given no caps or openings
// here, so repeated runs start from the same transcript state.
template <class C>
snark::fri::FriProof<C> prove(const std::vector<snark::fri::oracle::PolynomialBatch<C>>& batches,
                              const FriInstanceInfo& instance, const FriParams& params) {
  std::vector<const snark::fri::oracle::PolynomialBatch<C>*> oracles;
  for (const auto& b : batches) oracles.push_back(&b);
  snark::iop::Challenger<typename C::Hasher> challenger;
  snark::util::TimingTree timing;
  return snark::fri::oracle::PolynomialBatch<C>::prove_openings(instance, oracles, challenger, params, std::nullopt,
                                                                std::nullopt, timing);
}

// The transforms and trees the opening proof cannot avoid, each timed alone on its size:
// the final coset FFT, the coset FFT of every folded codeword that is committed, and
// every step's tree.
template <class C>
double unavoidable_work_seconds(const FriParams& params) {
  using FE = QuadraticExtension;
  const uint64_t lde_bits = params.lde_bits();
  // The random coefficients are drawn once, before the clock starts, and the same polynomial is
  // transformed on each repeat.
  auto coset_fft = [](uint64_t bits) {
    std::vector<FE> c(size_t{1} << bits);
    for (FE& x : c) x = random_extension();
    const PolynomialCoeffs<FE> poly(std::move(c));
    return best_seconds(kProveRepeats, [&] { (void)poly.coset_fft(snark_field::fft::coset_shift<FE>()); });
  };
  // The tree takes its leaves by move, so each repeat needs a new vector. It is filled outside the
  // timed body, which is why this loops over best_seconds(1, ...) instead of asking for several
  // repeats at once.
  auto tree = [](uint64_t leaves_bits, size_t leaf_len) {
    double best = 1e300;
    for (int i = 0; i < kProveRepeats; ++i) {
      std::vector<GoldilocksField> leaves = GoldilocksField::rand_vec(leaf_len << leaves_bits);
      best = std::min(best, best_seconds(1, [&] {
        snark::hash::MerkleTree<typename C::Hasher> t(std::move(leaves), leaf_len, kCapHeight);
      }));
    }
    return best;
  };
  double total = coset_fft(lde_bits);
  uint64_t bits = lde_bits;
  const auto& arities = params.reduction_arity_bits;
  for (size_t s = 0; s < arities.size(); ++s) {
    // A leaf holds one folding coset of 2^arity extension elements, two base field elements each.
    // With bits 19 and arity 3 that is 2^16 leaves of 2 << 3 = 16 elements. This must use bits as
    // it stands before the step's reduction.
    total += tree(bits - arities[s], size_t{2} << arities[s]);
    bits -= arities[s];
    // The codeword left after the last step gets no tree, so its transform is not counted. In the
    // example above, a further step would add a coset FFT of 2^16 points here.
    if (s + 1 < arities.size()) total += coset_fft(bits);
  }
  return total;
}

template <class C>
void bench_prove_openings(const char* name) {
  // The third value is the proof-of-work bits. At 0 the timed proof includes no real search, which
  // bench_proof_of_work measures by itself.
  const FriConfig config{kRateBits, kCapHeight, 0, FriReductionStrategy::constant_arity_bits(3, 4), kQueryRounds};
  const FriParams params = config.fri_params(kDegreeBits, false);
  const auto batches = commit<C>(kBatchPolys, kDegreeBits, kRateBits, false);
  const FriInstanceInfo instance = opening_instance(kBatchPolys, kDegreeBits, false);
  const double prove_s = best_seconds(kProveRepeats, [&] { (void)prove<C>(batches, instance, params); });
  const double reference_s = unavoidable_work_seconds<C>(params);
  std::printf("%s prove_openings: %.1f ms, its FFTs and step trees alone: %.1f ms\n", name, prove_s * 1e3,
              reference_s * 1e3);
  print_result(std::string("fri prove_openings/ffts+trees ") + name, prove_s / reference_s, "<= 1.5");
}

// Candidates per second of the parallel search beside thread count times one thread's
// permutation rate.
template <class C>
void bench_proof_of_work(const char* name, uint32_t bits) {
  typename C::Permutation state;
  state.set_elt(random_element(), 0);
  const double one_thread_s = best_seconds(3, [&] {
    typename C::Permutation s = state;
    // Each permutation works on the output of the one before, with element 1 replaced by the
    // counter, so the calls form a chain and none can be skipped.
    for (uint64_t i = 0; i < kPermutationsPerThreadReference; ++i) {
      s.set_elt(GoldilocksField{i}, 1);
      s.permute_n();
    }
    // Reading the final state keeps the loop from being optimised away. In the unlikely case of a
    // match, an empty line is printed.
    if (s.as_array()[7].value == 42) std::puts("");
  });
  const double reference_rate =
      static_cast<double>(platform::par::thread_count()) * kPermutationsPerThreadReference / one_thread_s;
  // What the pool gets from plain permutation loops on every thread (the machine's share).
  const double pool_s = best_seconds(3, [&] {
    // Each index permutes its own copy of the state, so the loops share nothing they write to. The
    // resulting rate is printed for comparison but does not enter the RESULT ratio.
    platform::par::for_each_index(platform::par::thread_count(), [&](size_t t) {
      typename C::Permutation s = state;
      for (uint64_t i = 0; i < kPermutationsPerThreadReference; ++i) {
        s.set_elt(GoldilocksField{i + t}, 1);
        s.permute_n();
      }
      if (s.as_array()[7].value == 42) std::puts("");
    });
  });
  const double pool_rate = static_cast<double>(platform::par::thread_count()) * kPermutationsPerThreadReference / pool_s;
  uint64_t candidates = 0;
  double elapsed = 0;
  // One search ends after a random number of candidates, about 2^bits on average (65536 for 16
  // bits), so the rate is taken over many searches. Time is checked between searches, so the last
  // one may run past kPowSeconds.
  while (elapsed < kPowSeconds) {
    // A new random element gives each search a different problem. The witness goes to position 1,
    // the element the reference loops also vary.
    state.set_elt(random_element(), 0);
    const auto start = Clock::now();
    candidates += snark::fri::search_pow_witness<C>(state, 1, bits).candidates_tested;
    elapsed += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const double rate = static_cast<double>(candidates) / elapsed;
  std::printf("%s proof of work %u bits: %.3g candidates/s, %zu threads x one-thread rate %.3g/s, "
              "plain permutation loops on the pool %.3g/s\n",
              name, bits, rate, platform::par::thread_count(), reference_rate, pool_rate);
  print_result(std::string("fri pow ") + name + " " + std::to_string(bits) + " bits/threads x permutation rate",
               rate / reference_rate, ">= 0.85");
}


// Resident set at this moment, unlike peak_rss_kib, which never falls. atol skips the blanks after
// the six characters of the label and stops at the unit. Returns 0 when the entry is not found.
long current_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// In a child of its own, so that its peak is not another measurement's.
template <class C>
void measure_last_stage_memory(const char* name) {
  const size_t polys[] = {kLastStagePolys};
  // Must be read before anything is committed: it is subtracted from the peak, so that the
  // program's own baseline does not count as proving memory.
  const long before_kib = current_rss_kib();
  const FriConfig config{kLastStageRateBits, kCapHeight, 0, FriReductionStrategy::constant_arity_bits(4, 5),
                         kQueryRounds};
  const FriParams params = config.fri_params(kLastStageDegreeBits, true);
  {
    const auto batches = commit<C>(polys, kLastStageDegreeBits, kLastStageRateBits, true);
    const FriInstanceInfo instance = opening_instance(polys, kLastStageDegreeBits, true);
    (void)prove<C>(batches, instance, params);
  }
  // 2^(12 + 7) = 524288 leaves of 139 values at 8 bytes are about 583 MB before the salt. The salt
  // elements are added because this batch is blinded.
  const double leaf_bytes = static_cast<double>(size_t{1} << (kLastStageDegreeBits + kLastStageRateBits)) *
                            (kLastStagePolys + snark::fri::SALT_SIZE) * sizeof(GoldilocksField);
  const double peak_bytes = static_cast<double>(peak_rss_kib() - before_kib) * 1024;
  std::printf("%s last-stage commitment and opening: peak %.0f MB beside %.0f MB of leaves\n", name, peak_bytes / 1e6,
              leaf_bytes / 1e6);
  print_result(std::string("fri last-stage peak rss/leaf bytes ") + name, peak_bytes / leaf_bytes, "<= 1.5");
}

// Runs the body in a forked child before this process starts any thread.
void in_child(void (*body)(const char*), const char* name) {
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    body(name);
    // _exit does not flush stdio, so without this the child's figures could be lost when output
    // goes to a pipe or file.
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  // Waiting here keeps the measurements one after another, so they do not compete for memory or
  // cores.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%s memory measurement failed\n", name);
}

}  // namespace

int main() {
  // The forked measurements must stay ahead of anything that may start the pool: fork copies just
  // the calling thread, so a child of a process with a running pool would lack its workers.
  in_child(measure_last_stage_memory<Blake3GoldilocksConfig>, "blake3");
  in_child(measure_last_stage_memory<PoseidonGoldilocksConfig>, "poseidon");
  std::printf("pool threads: %zu\n", platform::par::thread_count());
  bench_prove_openings<Blake3GoldilocksConfig>("blake3");
  bench_prove_openings<PoseidonGoldilocksConfig>("poseidon");
  for (const uint32_t bits : {16u, 20u}) {
    bench_proof_of_work<Blake3GoldilocksConfig>("blake3", bits);
    bench_proof_of_work<PoseidonGoldilocksConfig>("poseidon", bits);
  }
  return 0;
}
