// The STARK verifier circuit at the system's sizes: the pearl STARK's verifier built in
// recursion circuit 1's configuration (Poseidon, 135 wires, 37 routed, rate 3, 18 bits of
// work, 34 rounds, cap height 5) for stark degrees 13, 14 and 19 under the stage-0
// configuration each degree takes (rate 2 below 2^15 rows, else 1; 18 bits of work), with
// its rows per context, its degree bits and its layout and build times; the rows under the
// two constraint evaluations beside a quarter of the extension operations they create (an
// arithmetic row holds four); and at degree 13 circuit 1 proved on the stage-0 proof of a
// real share: the witness recorded, replayed on 1 and 8 threads, the proof and its native
// verification, and the peak memory of stage 0 and circuit 1 in one process.
//
// Outside check: the toy AIR's verifier circuit (the tests' configuration) is proved on a
// toy STARK proof and its verifier data, constant and sigma polynomials, public inputs and
// compact proof are written to LX_BENCH_OUT (default /tmp/lx_stark_recursion).
//   bench_stark_recursion --verify DIR        reads only those files, checks the
//                                             polynomials against the verifier data, verifies
//                                             the proof, then one copy per byte of the proof
//                                             with that byte flipped
//   bench_stark_recursion --verify DIR --flip N   the proof with byte N flipped
// --toy-only writes the files and skips the pearl circuits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/context_rows.h"
#include "proof/platform/par.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/snark/stark/lookup_circuit.h"
#include "proof/zk_pow/circuit/pearl_stark_circuit.h"
#include "tests/proof/snark/stark/stark_verifier_fixture.h"
#include "tests/proof/snark/stark/toy_air_circuit.h"
#include "tests/proof/support/pearl_stage0_fixture.h"
#include "tests/support/recursion_example.h"

namespace {

using bench_report::ContextRows;
using bench_report::print_result;
using bench_report::seconds_since;
using lx_test::VerifierConfig;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Clock = std::chrono::steady_clock;
namespace ps = zk_pow::circuit::pearl_stark;
namespace serialization = snark::util::serialization;

// Both the built circuits and the operation count in operations_of_one_evaluation take their stark
// configuration with this value, so the two stay comparable.
constexpr uint64_t kPowBits = 18;
constexpr size_t kPrintDepth = 3;
// The name of the replay RESULT line spells out 8 threads as text, so a change here has to be made
// there too.
constexpr size_t kReplayThreads = 8;
// This name and the next are looked up in the context tree of the finished layout and must match
// the names the verifier circuit is laid out under. A name that is not found adds no rows to
// eval_rows, so the ratio would shrink without an error.
constexpr const char* kEvalContext = "evaluate extra vanishing polynomial";
constexpr const char* kChallengesContext = "compute challenges";

// The stage-0 rate the drivers take for a degree.
uint64_t stage0_rate_bits(uint64_t degree_bits) { return degree_bits < 15 ? 2 : 1; }

// ---- Files of the outside check ----

const char* kVerifierFile = "verifier_data.bin";
const char* kPolysFile = "constants_sigmas.bin";
const char* kInputsFile = "public_inputs.bin";
const char* kProofFile = "proof.bin";

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: a failed open leaves the stream in a failed state, in which write
  // does nothing.
  if (!out) platform::fatal("cannot write " + path.string());
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) platform::fatal("cannot read " + path.string());
  // istreambuf_iterator hands over raw characters and skips no whitespace, which binary content
  // needs. An empty file gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A u64 count, then per polynomial its length and its coefficients.
std::vector<uint8_t> polys_bytes(std::span<const snark_field::PolynomialCoeffs<F>> polys) {
  // read_polys relies on this order. Two polynomials of four coefficients are written as 2, 4,
  // c0..c3, 4, c0..c3: the outer count first, then each length directly before its own
  // coefficients.
  serialization::Write out;
  out.write_usize(polys.size());
  for (const auto& p : polys) {
    out.write_usize(p.coeffs.size());
    out.write_field_vec(p.coeffs);
  }
  return out.take();
}

platform::Result<std::vector<snark_field::PolynomialCoeffs<F>>> read_polys(std::span<const uint8_t> bytes) {
  serialization::Buffer in(bytes);
  // Eight bytes is the least one item can occupy here: even an empty polynomial has its u64 length
  // word. A failed read at this or a later step returns its error to load, and the polynomials
  // gathered so far are dropped.
  LX_TRY_ASSIGN(const size_t count, in.read_count(sizeof(uint64_t)));
  std::vector<snark_field::PolynomialCoeffs<F>> polys;
  for (size_t i = 0; i < count; ++i) {
    LX_TRY_ASSIGN(const size_t len, in.read_count(sizeof(uint64_t)));
    LX_TRY_ASSIGN(std::vector<F> coeffs, in.read_field_vec(len));
    polys.emplace_back(std::move(coeffs));
  }
  return polys;
}

// One length word and then the values, which is the layout read_inputs takes apart. The inputs
// have a file of their own because the compact proof's bytes are parsed with the inputs handed in
// separately.
std::vector<uint8_t> inputs_bytes(std::span<const F> inputs) {
  serialization::Write out;
  out.write_usize(inputs.size());
  out.write_field_vec(inputs);
  return out.take();
}

platform::Result<std::vector<F>> read_inputs(std::span<const uint8_t> bytes) {
  serialization::Buffer in(bytes);
  LX_TRY_ASSIGN(const size_t count, in.read_count(sizeof(uint64_t)));
  return in.read_field_vec(count);
}

// ---- The toy verifier circuit, proved, written out ----

int write_toy_files(const std::filesystem::path& dir) {
  // The trace, the counter column, the evaluation at zeta and the verifier circuit all take this
  // one degree, here 2^5 = 32 rows. They have to agree, since the circuit is laid out for a fixed
  // degree.
  constexpr uint64_t kToyDegreeBits = 5;
  const lx_test::ToyAir air;
  const stark::StarkConfig config = lx_test::small_stark_config(1, 2, 2, 4, lx_test::kToyPreprocessedColumns);
  const std::vector<F> digest = {F{11}, F{22}, F{33}, F{44}};
  lx_test::StarkTrace trace = lx_test::toy_trace(kToyDegreeBits, 7);
  snark::util::TimingTree timing;
  auto proven = stark::prover::prove_and_get_zeta(air, config, std::move(trace.columns), trace.public_inputs,
                                                  std::nullopt, timing, digest);
  if (!proven.ok()) platform::fatal("toy STARK proof: " + proven.error().message());
  // The preprocessed column is rebuilt here rather than taken from the proof. Its values at zeta
  // and the next point are computed natively and handed to the circuit's witness, which is why the
  // prover has to return zeta beside the proof.
  const std::vector<snark_field::PolynomialValues<F>> counter = {lx_test::toy_counter_column(size_t{1} << kToyDegreeBits)};
  // The first member is a pointer into proven, so proven must stay alive and unmoved until
  // circuit.witness(values) has returned.
  const lx_test::StarkVerifierValues values{
      &proven.value().proof_with_public_inputs, proven.value().zeta, digest,
      stark::verifier::eval_columns_at_zeta_and_next(counter, proven.value().zeta, kToyDegreeBits), kToyDegreeBits};

  auto circuit =
      lx_test::build_stark_verifier(lx_test::ci_recursion_sizes().inner_config, air, config, kToyDegreeBits, true);
  auto witness = circuit.witness(values);
  if (!witness.ok()) platform::fatal("toy witness: " + witness.error().message());
  auto proof = snark::plonk::prove_maybe_warmup<VerifierConfig>(circuit.data->prover_part, circuit.data->common,
                                                                std::move(witness).value(), timing);
  if (!proof.ok()) platform::fatal("toy verifier proof: " + proof.error().message());
  // From here on only the compact form exists, as the full proof is moved into it. Its public
  // inputs and its proof bytes go to separate files, and verify_bytes joins them again.
  const auto compact = snark::plonk::CompactProofWithPublicInputs<VerifierConfig>::from(std::move(proof).value());

  const serialization::gate_serialization::DefaultGateSerializer gates;
  const snark::plonk::VerifierCircuitData<VerifierConfig> verifier{circuit.data->verifier_part, circuit.data->common};
  auto verifier_bytes = verifier.to_bytes(gates);
  if (!verifier_bytes.ok()) platform::fatal("verifier data: " + verifier_bytes.error().message());
  // An ofstream does not create missing directories, so this has to come before the first
  // write_file. A directory that already exists is no error, and the files of an earlier run are
  // overwritten.
  std::filesystem::create_directories(dir);
  write_file(dir / kVerifierFile, verifier_bytes.value());
  // Verifying the compact proof takes these coefficients as an argument beside the verifier data,
  // so a reader with only the other three files could not check the proof.
  write_file(dir / kPolysFile, polys_bytes(circuit.data->prover_part.fixed_columns_batch.polynomials));
  write_file(dir / kInputsFile, inputs_bytes(compact.public_inputs));
  const std::vector<uint8_t> proof_bytes = compact.to_proof_bytes();
  write_file(dir / kProofFile, proof_bytes);
  std::printf("[bench] toy verifier circuit (2^%lu rows): verifier data %zu bytes, compact proof %zu bytes, %zu public "
              "inputs, written to %s\n",
              static_cast<unsigned long>(circuit.data->common.degree_bits()), verifier_bytes.value().size(),
              proof_bytes.size(), compact.public_inputs.size(), dir.c_str());
  std::printf("[bench] check it: %s --verify %s\n", "bench_stark_recursion", dir.c_str());
  return 0;
}

// ---- --verify ----

struct LoadedVerifier {
  snark::plonk::VerifierCircuitData<VerifierConfig> data;
  // load compares these with the verifier data before it fills the struct, so verify_bytes can use
  // them for many proofs without repeating that comparison.
  std::vector<snark_field::PolynomialCoeffs<F>> polys;
  std::vector<F> inputs;
};

// Content that does not parse or does not match comes back as an error, which verify_mode prints
// before returning 1. A file that cannot be opened goes through platform::fatal in read_file
// instead.
platform::Result<LoadedVerifier> load(const std::filesystem::path& dir) {
  const serialization::gate_serialization::DefaultGateSerializer gates;
  LX_TRY_ASSIGN(auto data, snark::plonk::VerifierCircuitData<VerifierConfig>::from_bytes(read_file(dir / kVerifierFile), gates));
  LX_TRY_ASSIGN(auto polys, read_polys(read_file(dir / kPolysFile)));
  // The comparison needs both halves of the verifier data, which is why that file is read first.
  // Polynomials belonging to a different circuit are refused here, before any proof is looked at.
  LX_TRY_STATUS(snark::plonk::check_constants_sigmas_polys<VerifierConfig>(polys, data.verifier_part, data.common));
  LX_TRY_ASSIGN(auto inputs, read_inputs(read_file(dir / kInputsFile)));
  return LoadedVerifier{std::move(data), std::move(polys), std::move(inputs)};
}

// Bytes that do not parse and a proof that parses but does not verify both end in a failed Status,
// so callers count either as a rejection. The proof is parsed anew on each call because verify
// consumes the parsed object.
platform::Status verify_bytes(const LoadedVerifier& v, std::span<const uint8_t> proof) {
  LX_TRY_ASSIGN(auto compact, snark::plonk::CompactProofWithPublicInputs<VerifierConfig>::from_bytes(
                                  proof, v.inputs, v.data.common));
  return std::move(compact).verify(v.data.verifier_part, v.data.common, v.polys);
}

// The exit code is 0 when the expected thing happens. With a flip that is a rejection of the
// altered proof; without one it is acceptance of the unaltered proof followed by rejection of
// every altered copy.
int verify_mode(const std::filesystem::path& dir, std::optional<size_t> flip) {
  auto loaded = load(dir);
  if (!loaded.ok()) {
    std::printf("verifier files refused: %s\n", loaded.error().message().c_str());
    return 1;
  }
  std::vector<uint8_t> proof = read_file(dir / kProofFile);
  if (flip.has_value()) {
    // Valid positions run from 0 to size - 1: for a proof of 100 bytes, 99 is the last one
    // accepted and 100 stops the run.
    if (*flip >= proof.size()) platform::fatal("byte " + std::to_string(*flip) + " is past the proof's end");
    // XOR with 1 inverts the lowest bit, so the byte is sure to differ from the original whatever
    // its value was.
    proof[*flip] ^= 0x01;
    const platform::Status s = verify_bytes(loaded.value(), proof);
    std::printf("proof with byte %zu flipped: %s\n", *flip, s.ok() ? "ACCEPTED" : ("rejected: " + s.error().message()).c_str());
    return s.ok() ? 1 : 0;
  }
  const platform::Status honest = verify_bytes(loaded.value(), proof);
  std::printf("proof (%zu bytes): %s\n", proof.size(), honest.ok() ? "accepted" : honest.error().message().c_str());
  // If the unaltered proof already failed, rejections of altered copies would say nothing about
  // the flipped byte, so the loop is not entered.
  if (!honest.ok()) return 1;
  // Each byte in turn, with a different bit of it flipped from byte to byte.
  size_t rejected = 0;
  for (size_t at = 0; at < proof.size(); ++at) {
    // The bit moves with the position: byte 0 gets 0x01, byte 7 gets 0x80, byte 8 starts again at
    // 0x01, and byte 10 gets 0x04.
    const uint8_t bit = static_cast<uint8_t>(1u << (at % 8));
    proof[at] ^= bit;
    if (!verify_bytes(loaded.value(), proof).ok()) {
      ++rejected;
    } else {
      std::printf("byte %zu flipped: ACCEPTED\n", at);
    }
    // The same XOR a second time restores the byte, so each tested proof differs from the original
    // in exactly one bit and a single buffer serves the whole loop.
    proof[at] ^= bit;
  }
  std::printf("one byte flipped: %zu of %zu copies rejected\n", rejected, proof.size());
  return rejected == proof.size() ? 0 : 1;
}

// ---- The pearl verifier circuit ----

struct PearlCircuit {
  explicit PearlCircuit(stark::StarkConfig c) : config(std::move(c)) {}

  // Filled in two steps by build_pearl_circuit: the targets while the builder is laid out, the
  // circuit data once the builder has been consumed. A witness needs the targets, a proof needs
  // both.
  lx_test::StarkVerifierCircuit<ps::PearlStark> circuit;
  stark::StarkConfig config;
  // Gates counted before the build, as opposed to the degree bits, which are read from the built
  // circuit.
  uint64_t laid_rows = 0;
  uint64_t eval_rows = 0;
  double layout_seconds = 0, build_seconds = 0;
};

// Lays out the verifier circuit, reads the row figures from the builder, then builds. The figures
// must be taken first, since the build moves the builder away along with its gates and context
// tree.
PearlCircuit build_pearl_circuit(uint64_t degree_bits) {
  PearlCircuit out(ps::stark_config(stage0_rate_bits(degree_bits), kPowBits));
  snark::plonk::CircuitBuilder builder(lx_test::system_recursion_sizes().inner_config);
  auto start = Clock::now();
  out.circuit.targets = lx_test::add_stark_verifier(builder, ps::PearlStark{}, out.config, degree_bits, true);
  out.layout_seconds = seconds_since(start);
  out.laid_rows = builder.num_gates();
  ContextRows rows;
  bench_report::gather(builder.state().context_tree, out.laid_rows, rows);
  std::printf("[bench] stark 2^%lu (rate %lu, %lu queries): %lu rows laid out in %.2f s, per context:\n",
              static_cast<unsigned long>(degree_bits), static_cast<unsigned long>(out.config.fri_config.rate_bits),
              static_cast<unsigned long>(out.config.fri_config.num_query_rounds),
              static_cast<unsigned long>(out.laid_rows), out.layout_seconds);
  bench_report::print_rows("all", rows, 0, kPrintDepth);
  // The constraints are evaluated in two places, once inside the challenges context and once at
  // the top level. Both are summed because main sets them against twice the operations of one
  // evaluation. A path that is absent gives null and is skipped.
  for (const ContextRows* node : {rows.find({kChallengesContext, kEvalContext}), rows.find({kEvalContext})}) {
    if (node != nullptr) out.eval_rows += node->rows;
  }
  // The clock restarts so that the build time excludes the layout and the gathering and printing
  // of the rows.
  start = Clock::now();
  out.circuit.data = std::make_unique<snark::plonk::CircuitData<VerifierConfig>>(
      snark::plonk::build_with_options<VerifierConfig>(std::move(builder), true));
  out.build_seconds = seconds_since(start);
  std::printf("[bench] stark 2^%lu: circuit 1 has 2^%lu rows and %lu public inputs, built in %.2f s (layout %.2f s)\n",
              static_cast<unsigned long>(degree_bits),
              static_cast<unsigned long>(out.circuit.data->common.degree_bits()),
              static_cast<unsigned long>(out.circuit.data->common.num_public_inputs), out.build_seconds,
              out.layout_seconds);
  return out;
}

// The extension operations one evaluation of the AIR and its lookups creates: the growth
// of the builder's operation memo over exactly what the evaluation context holds.
size_t operations_of_one_evaluation() {
  // This builder is a scratch one: virtual targets stand in for the opened values, nothing is
  // built or proved, and only the size of its operation memo is used.
  snark::plonk::CircuitBuilder builder(lx_test::system_recursion_sizes().inner_config);
  const ps::PearlStark air;
  // Rate 2 is what stage0_rate_bits gives for degree 13, the circuit whose rows are compared with
  // this count.
  const stark::StarkConfig config = ps::stark_config(2, kPowBits);
  const size_t helpers = stark::air::num_lookup_helper_columns(air, config);
  const auto local = builder.add_virtual_extension_targets(ps::PearlStark::COLUMNS);
  const auto next = builder.add_virtual_extension_targets(ps::PearlStark::COLUMNS);
  const auto pis = builder.add_virtual_extension_targets(ps::PearlStark::PUBLIC_INPUTS);
  const stark::lookup::LookupCheckVarsTarget vars{builder.add_virtual_extension_targets(helpers),
                                                  builder.add_virtual_extension_targets(helpers),
                                                  builder.add_virtual_targets(config.num_challenges)};
  const auto filters = builder.add_virtual_extension_targets(3);
  stark::constraint_consumer::RecursiveConstraintConsumer consumer(builder.constant_extension(FE::ZERO),
                                                                   builder.add_virtual_targets(config.num_challenges),
                                                                   filters[0], filters[1], filters[2]);
  const auto frame = stark::CircuitFrameOf<ps::PearlStark>::from_values(local, next, pis);
  // Taken after all inputs and the consumer exist, so that entries made while setting them up are
  // left out. With 10 entries before and 250 after, the result is 240.
  const size_t before = builder.extension_operation_memo().size();
  air.eval_ext_circuit(builder, frame, consumer);
  // The lookups go into the same consumer as the AIR's own constraints and before the final size
  // is read, so their operations are part of the count.
  stark::lookup::eval_ext_lookups_circuit(builder, air, frame, vars, consumer);
  return builder.extension_operation_memo().size() - before;
}

// Stage 0 of a real share at 2^13 and circuit 1 on its proof.
bool prove_circuit_one(PearlCircuit& pearl, double& replay_speedup) {
  const lx_test::PearlShare share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  const auto trace = lx_test::generate_full_trace(share);
  auto start = Clock::now();
  // The proof is made under the configuration the circuit was built with. The circuit's shape is
  // fixed by that configuration, so a proof made under another one would not fit its targets.
  const auto proven = lx_test::prove_stage0(trace.trace, pearl.config);
  std::printf("[bench] stage 0 of %zu rows: %.2f s\n", static_cast<size_t>(trace.rows()), seconds_since(start));
  const lx_test::StarkCheckInputs inputs = lx_test::stage0_inputs(share);
  const lx_test::StarkVerifierValues values{
      &proven.proof_with_public_inputs, proven.zeta, inputs.preprocessed_digest,
      stark::verifier::eval_columns_at_zeta_and_next(inputs.preprocessed_columns, proven.zeta, inputs.degree_bits),
      inputs.degree_bits};
  auto witness = pearl.circuit.witness(values);
  if (!witness.ok()) platform::fatal("circuit 1 witness: " + witness.error().message());

  auto& data = *pearl.circuit.data;
  start = Clock::now();
  // This run works without a schedule and yields one. The witness is passed by value access, not
  // moved, because the replays and the proof below still need it.
  auto recorded = snark::iop::generate_partial_witness<VerifierConfig>(witness.value(), data.prover_part, data.common, true);
  const double recording = seconds_since(start);
  if (!recorded.ok()) platform::fatal("circuit 1 witness generation: " + recorded.error().message());
  // The replays receive prover_part and find the schedule there, so it has to be stored before the
  // first of them. The later proof gets the same prover_part.
  data.prover_part.generator_schedule = recorded.value().schedule;
  // Overwriting the result destroys the recorded witness, which would otherwise stay in memory
  // through the replays and the proof and add to the peak that main reports.
  recorded = platform::Error("released");
  const auto replay = [&](size_t threads) {
    const platform::par::ThreadLimit limit(threads);
    // The replay consumes its input, so each run gets a copy, made before the clock starts to keep
    // the copying out of the measured time.
    auto copy = witness.value();
    const auto replay_start = Clock::now();
    auto replayed = snark::iop::generate_partial_witness_fast<VerifierConfig>(std::move(copy), data.prover_part, data.common);
    const double seconds = seconds_since(replay_start);
    if (!replayed.ok()) platform::fatal("replay: " + replayed.error().message());
    return seconds;
  };
  const double replay_one = replay(1);
  const double replay_many = replay(kReplayThreads);
  // The speed-up is measured against the recording run, not against the replay on one thread. A
  // recording of 2.0 s and a replay of 0.4 s on 8 threads give 5.0, which meets the goal of 4.0.
  replay_speedup = recording / replay_many;
  std::printf("[bench] circuit 1 witness: recording %.3f s, replay on 1 thread %.3f s, on %zu threads %.3f s\n", recording,
              replay_one, kReplayThreads, replay_many);

  start = Clock::now();
  snark::util::TimingTree timing;
  // This is the last use of the witness, so it can be moved rather than copied.
  auto proof = snark::plonk::prove_maybe_warmup<VerifierConfig>(data.prover_part, data.common, std::move(witness).value(),
                                                                timing);
  const double prove = seconds_since(start);
  if (!proof.ok()) platform::fatal("circuit 1 proof: " + proof.error().message());
  start = Clock::now();
  const platform::Status verified = snark::plonk::verify<VerifierConfig>(std::move(proof).value(), data.verifier_part, data.common);
  std::printf("[bench] circuit 1 proof %.2f s, native verification %.3f s: %s\n", prove, seconds_since(start),
              verified.ok() ? "accepted" : verified.error().message().c_str());
  // A rejected proof is returned rather than made fatal, so main still prints its figures before
  // it exits with 1.
  return verified.ok();
}

std::filesystem::path out_dir() {
  const char* dir = std::getenv("LX_BENCH_OUT");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path("/tmp/lx_stark_recursion");
}

}  // namespace

int main(int argc, char** argv) {
  // This comes before write_toy_files, which would otherwise write its files before any were
  // checked. With the program name counted, --verify DIR makes argc 3 and --verify DIR --flip N
  // makes it 5.
  if (argc >= 3 && std::strcmp(argv[1], "--verify") == 0) {
    std::optional<size_t> flip;
    if (argc >= 5 && std::strcmp(argv[3], "--flip") == 0) flip = std::stoull(argv[4]);
    return verify_mode(argv[2], flip);
  }
  write_toy_files(out_dir());
  if (argc >= 2 && std::strcmp(argv[1], "--toy-only") == 0) return 0;

  // Doubled because the verifier circuit evaluates the constraints twice, matching the two
  // contexts summed in eval_rows.
  const size_t operations = 2 * operations_of_one_evaluation();
  uint64_t degree_13 = 0, degree_19 = 0;
  double rows_per_quarter = 0;
  // An optional, because PearlCircuit has no default constructor. It carries the degree 13 circuit
  // out of the loop for the proof, while the other two are destroyed at the end of their
  // iteration.
  std::optional<PearlCircuit> at_13;
  for (const uint64_t d : {13u, 14u, 19u}) {
    PearlCircuit pearl = build_pearl_circuit(d);
    const uint64_t bits = pearl.circuit.data->common.degree_bits();
    if (d == 13) {
      degree_13 = bits;
      // Rows used over rows needed at four operations each: with 4000 operations the divisor is
      // 1000, so 900 rows would give 0.9.
      rows_per_quarter = static_cast<double>(pearl.eval_rows) / (static_cast<double>(operations) / 4);
      std::printf("[bench] the two evaluations: %lu rows, %zu extension operations (%.0f rows at four a row)\n",
                  static_cast<unsigned long>(pearl.eval_rows), operations, static_cast<double>(operations) / 4);
      // The circuit is moved out here, so its degree bits and evaluation rows have to be read
      // above this line.
      at_13.emplace(std::move(pearl));
    } else if (d == 19) {
      degree_19 = bits;
    }
  }
  double replay_speedup = 0;
  // Relies on the loop having visited degree 13, the only one that fills at_13.
  const bool verified = prove_circuit_one(*at_13, replay_speedup);
  // Read after the proof and its verification, so that the peak includes stage 0 and circuit 1.
  const double rss = bench_report::peak_rss_gib();
  std::printf("[bench] peak RSS %.2f GiB\n", rss);

  print_result("stark_recursion/degree_bits stark 13", static_cast<double>(degree_13), "<= 16");
  print_result("stark_recursion/degree_bits stark 19", static_cast<double>(degree_19), "<= 16");
  print_result("stark_recursion/air rows over a quarter of the operations", rows_per_quarter, "<= 1.0");
  print_result("stark_recursion/replay 8 threads speedup over recording", replay_speedup, ">= 4.0");
  print_result("stark_recursion/peak rss GiB", rss, "<= 4.0");
  // The exit code reflects only the verification of circuit 1's proof. A missed goal shows in its
  // RESULT line and does not change the code.
  return verified ? 0 : 1;
}
