// The zero-knowledge prover and verifier of pearl shares at the system's configuration, on
// the layout-4 share (k 1024, rank 64, 2^13 rows) and the standard configuration's 8 x 16
// share (k 4096, rank 128, 2^14 rows), each degree in a process of its own so that its peak
// memory is its own:
// - each recursion circuit's compile beside the commitment of its constants and sigmas
//   alone (goal: at most 2 times; under 10 s each at degree 13);
// - a warm proof (the circuits compiled, their schedules recorded) with its stage times,
//   stages 1 and 2 each beside its three commitments made alone on random data of the same
//   shapes (goal: at most 1.75), the whole proof under 15 s at degree 13 on 8 cores;
// - the proof's size, the cache's size and to_bytes, from_bytes per second entry beside
//   that entry's inverse FFTs plus its polynomial check (goal: at most 1.2);
// - a verification from a cache read back from bytes (median of 20) beside its
//   preprocessing, the column evaluation and the compact verification, each alone (goal:
//   at most 1.25, and under 25 ms);
// - the peak resident memory (goal: under 5 GiB at degree 13, 6 GiB at 14).
// Then the legacy v1 prover beside the current one on the same share in the same process
// (the reference miner's small share at 2^13, the layout-0 share at 2^14): each circuit's
// compile, stages 0, 1 and 2 of a warm proof and a warm verification from a cache read
// back from bytes (median of 20), v1 over current, the best of two runs in turns (goal:
// at most 1.05 each, the same circuits over a smaller STARK); verify_v1 under 25 ms; the proof's and the cache's size,
// to_bytes and from_bytes; the peak resident memory after the v1 run (goal: under 5 GiB
// at degree 13, 6 GiB at 14).
// The machine the figures come from may be shared: they are ratios to references
// measured in the same run.
//
// Outside check: at degree 13 the cache bytes, the header, the wire bytes, the proof and
// the six stage bytes are written to LX_BENCH_OUT (default /tmp/lx_zk_prove_verify), and
// the commitment printed; scripts/public_data_commitment.py over b3sum gives the same.
//   bench_zk_prove_verify --verify DIR          reads only those files: the proof must
//                                               verify, and every copy with one byte flipped
//                                               (each header byte, 512 spread over the rest)
//                                               must not
//   bench_zk_prove_verify --verify DIR --all    every byte of the proof flipped in turn

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/plonk_commitments.h"
#include "proof/platform/encoding.h"
#include "proof/platform/log.h"
#include "proof/platform/par.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/stark/verifier.h"
#include "proof/zk_pow/api/prove.h"
#include "proof/zk_pow/api/verify.h"
#include "proof/zk_pow/circuit/circuit_utils/coset_layout.h"
#include "proof/zk_pow/circuit/pearl_circuit/first_circuit.h"
#include "proof/zk_pow/circuit/pearl_circuit/pearl_recursion.h"
#include "proof/zk_pow/circuit/pearl_circuit/second_circuit.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/ffi/parse_proof.h"
#include "proof/zk_pow/v1/api/plain_proof.h"
#include "proof/zk_pow/v1/api/prove.h"
#include "proof/zk_pow/v1/api/verify.h"
#include "proof/zk_pow/v1/verify_v1.h"
#include "proof/zk_pow/v1/circuit/pearl_circuit.h"
#include "tests/proof/support/mined_share_fixture.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace pc = zk_pow::circuit::pearl_circuit;
namespace cu = zk_pow::circuit::circuit_utils;
namespace proof = zk_pow::api::proof;
using bench_report::print_result;
using bench_report::seconds_since;
using F = snark_field::GoldilocksField;
using Clock = bench_report::Clock;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kEasyNbits = 0x207fffff;
constexpr int kVerifyRuns = 20;
constexpr int kCommitRepeats = 2;
constexpr size_t kSpreadFlips = 512;
constexpr int kVersionRounds = 2;
constexpr int kCompileRepeats = 3;

// ---- The share of a degree ----

Bytes easy_header() {
  Bytes header = lx_test::mock_header_bytes();
  platform::encoding::store_le(header.data() + 72, kEasyNbits);
  return header;
}

lx_test::ProofFixture share_of_degree(uint64_t degree_bits) {
  return degree_bits == 13 ? lx_test::make_proof(4, 64, 64, 0, 0, 1024, 64, 7, easy_header())
                           : lx_test::make_proof(0, 1024, 1024, 0, 0, 4096, 128, 7, easy_header());
}

// ---- Stage times from the recursion's log lines ----

std::mutex g_log_mutex;
std::vector<std::string> g_log_lines;

// The recursion's stage lines, and the top scopes of each stage's timing tree.
void record_line(platform::LogLevel, const char* target, const char* text) {
  const std::string_view t(target), line(text);
  const bool scope = t == snark::util::kTimingLogTarget && line.rfind("| ", 0) == 0 && line.rfind("| | ", 0) != 0;
  if (t != zk_pow::circuit::PearlVersion::kLogTarget && t != zk_pow::v1::circuit::PearlVersion::kLogTarget && !scope)
    return;
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_log_lines.emplace_back(text);
}

// The lines logged since `from`, indented.
void print_lines_since(size_t from) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  for (size_t i = from; i < g_log_lines.size(); ++i) std::printf("[bench]   %s\n", g_log_lines[i].c_str());
}

size_t lines_logged() {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  return g_log_lines.size();
}

// The seconds of the last logged line that starts with `prefix` ("...: 1.2345s || ...").
double logged_seconds(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  for (auto line = g_log_lines.rbegin(); line != g_log_lines.rend(); ++line) {
    if (line->rfind(prefix, 0) == 0) return std::strtod(line->c_str() + prefix.size(), nullptr);
  }
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double median_seconds(int runs, const std::function<void()>& body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    body();
    times.push_back(seconds_since(start));
  }
  return median(std::move(times));
}

template <class T>
T value_of(platform::Result<T> result, const char* what) {
  if (!result.ok()) {
    std::fprintf(stderr, "[bench] %s: %s\n", what, result.error().message().c_str());
    std::exit(1);
  }
  return std::move(result).value();
}

// The commitment of a circuit's constants and sigmas made again alone, as the build
// makes it.
template <class Config>
double fixed_columns_commitment_seconds(const snark::plonk::CircuitData<Config>& data) {
  snark::util::TimingTree timing;
  const auto& config = data.common.config.fri_config;
  return bench_report::best_seconds(kCommitRepeats, [&] {
    auto polys = data.prover_part.fixed_columns_batch.polynomials;
    platform::par::release_in_background(snark::fri::oracle::PolynomialBatch<Config>::from_coeffs(
        std::move(polys), config.rate_bits, data.common.config.zero_knowledge, config.cap_height, timing, nullptr));
    platform::par::wait_for_background_releases();
  });
}

std::string degree_name(uint64_t degree_bits) { return "2^" + std::to_string(degree_bits); }

// ---- One degree ----

struct Compiled {
  double first_seconds = 0, second_seconds = 0;
};

struct CompileTimes {
  double first_seconds = 0, second_seconds = 0, first_commit = 0, second_commit = 0;
};

// Both circuits of version V built and timed one by one (each beside the commitment of
// its constants and sigmas alone), then handed to the cache as compile_circuits would
// store them.
template <zk_pow::circuit::ProverVersion V>
CompileTimes compile_circuits_timed(const pc::PearlCircuitParams& params, cu::CircuitCache<V>& cache, uint64_t d) {
  CompileTimes out;
  auto start = Clock::now();
  auto first = value_of(pc::build_first_circuit<V>(pc::RecursionCircuit<V>::stark_config(params), d,
                                                   cu::build_recursion_config(V::kShape, params.rate_bits[1],
                                                                              params.pow_bits[1], 1, false)),
                        "circuit 1");
  out.first_seconds = seconds_since(start);
  out.first_commit = fixed_columns_commitment_seconds(first.circuit_data);
  std::printf("[bench] %s circuit 1: 2^%zu rows, %zu gates, built in %.2f s, its commitment alone %.2f s\n",
              std::string(V::kLogTarget).c_str(), static_cast<size_t>(first.circuit_data.common.degree_bits()),
              first.circuit_data.common.gates.size(), out.first_seconds, out.first_commit);

  start = Clock::now();
  auto second = pc::build_second_circuit(
      cu::build_recursion_config(V::kShape, params.rate_bits[2], params.pow_bits[2], 2, true), first.circuit_data.common);
  out.second_seconds = seconds_since(start);
  out.second_commit = fixed_columns_commitment_seconds(second.circuit_data);
  std::printf("[bench] %s circuit 2: 2^%zu rows, built in %.2f s, its commitment alone %.2f s\n",
              std::string(V::kLogTarget).c_str(), static_cast<size_t>(second.circuit_data.common.degree_bits()),
              out.second_seconds, out.second_commit);

  const cu::FirstCircuitKey key1 = params.first_key();
  cache.first_verifiers.insert_or_assign(key1, first.circuit_data.verifier_data());
  cu::SecondCircuitKey key2 = params.second_key(first.circuit_data.common);
  cache.second_verifiers.insert_or_assign(key2, pc::second_verifier_entry(second));
  cache.first_circuits.insert_or_assign(key1, std::move(first));
  cache.second_circuits.insert_or_assign(std::move(key2), std::move(second));
  return out;
}

Compiled compile_timed(const pc::PearlCircuitParams& params, pc::PearlCircuitCache& cache, uint64_t d) {
  const CompileTimes t = compile_circuits_timed<zk_pow::circuit::PearlVersion>(params, cache, d);
  const std::string n = degree_name(d);
  print_result("zk compile circuit 1/its commitment " + n, t.first_seconds / t.first_commit, "<= 2.0");
  print_result("zk compile circuit 2/its commitment " + n, t.second_seconds / t.second_commit, "<= 2.0");
  if (d == 13) {
    print_result("zk compile circuit 1 seconds " + n, t.first_seconds, "< 10");
    print_result("zk compile circuit 2 seconds " + n, t.second_seconds, "< 10");
  }
  return Compiled{t.first_seconds, t.second_seconds};
}

void write_file(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string hex(std::span<const uint8_t> bytes) {
  std::string out;
  char h[3];
  for (const uint8_t b : bytes) {
    std::snprintf(h, sizeof h, "%02x", b);
    out += h;
  }
  return out;
}

void write_outside_check(const lx_test::ProofFixture& fixture, const Bytes& cache_bytes, const Bytes& wire,
                         const Bytes& proof_bytes, const pc::PearlCircuitParams& params,
                         const pc::Commitment& commitment) {
  const char* out = std::getenv("LX_BENCH_OUT");
  const fs::path dir = out != nullptr ? out : "/tmp/lx_zk_prove_verify";
  fs::create_directories(dir);
  write_file(dir / "cache.bin", cache_bytes);
  write_file(dir / "header.bin", fixture.header);
  write_file(dir / "wire.bin", wire);
  write_file(dir / "proof.bin", proof_bytes);
  Bytes stages;
  for (const uint8_t b : params.pow_bytes()) stages.push_back(b);
  for (const uint8_t b : params.rate_bytes()) stages.push_back(b);
  write_file(dir / "stages.bin", stages);
  std::printf("[bench] outside check files in %s\n", dir.c_str());
  for (size_t i = 0; i < commitment.size(); ++i) {
    std::printf("[bench] commitment[%zu] = %llu\n", i, static_cast<unsigned long long>(commitment[i].to_canonical_u64()));
  }
  std::printf("[bench] check: python3 scripts/public_data_commitment.py V2 %s %s %s\n", hex(fixture.header).c_str(),
              hex(wire).c_str(), hex(stages).c_str());
  std::printf("[bench] check: bench_zk_prove_verify --verify %s\n", dir.c_str());
}

// The from_bytes reference of a second entry: the inverse FFTs of its C + R columns and
// its polynomial check, each alone.
double second_entry_reference_seconds(const cu::VerifierCircuitWithPolynomials& entry) {
  const auto& polys = entry.constants_sigmas;
  std::vector<snark_field::PolynomialValues<F>> values;
  for (const auto& p : polys) values.push_back(p.fft());
  const double ifft = bench_report::best_seconds(kCommitRepeats, [&] {
    auto copy = values;
    platform::par::for_each_index(copy.size(), [&](size_t i) { (void)std::move(copy[i]).ifft(); });
  });
  const double check = bench_report::best_seconds(kCommitRepeats, [&] {
    (void)snark::plonk::check_constants_sigmas_polys<cu::SecondConfig>(polys, entry.verifier_data.verifier_part,
                                                                       entry.verifier_data.common);
  });
  return ifft + check;
}

int run_degree(uint64_t d) {
  const std::string n = degree_name(d);
  std::printf("[bench] ---- degree %llu, pool threads %zu ----\n", static_cast<unsigned long long>(d),
              platform::par::thread_count());
  platform::set_log_sink(&record_line);
  platform::set_max_log_level(platform::LogLevelFilter::kDebug);
  const lx_test::ProofFixture fixture = share_of_degree(d);
  const proof::IncompleteBlockHeader header = fixture.parsed_header();
  const auto parsed = value_of(zk_pow::ffi::plain_proof::parse_proof(fixture.proof, header, false), "parse");
  const auto compiled = value_of(proof::compile(parsed.public_params), "compile");
  const uint64_t degree = value_of(zk_pow::circuit::pearl_program::degree_bits(compiled), "degree");
  if (degree != d) {
    std::fprintf(stderr, "[bench] the share has 2^%llu rows\n", static_cast<unsigned long long>(degree));
    return 1;
  }
  const pc::PearlCircuitParams params = pc::prover_params(d);

  pc::PearlCircuitCache cache;
  (void)compile_timed(params, cache, d);

  // A first proof records the schedules; the second is the warm one.
  (void)value_of(zk_pow::api::prove::zk_prove_plain_proof(header, fixture.proof, cache, false), "first proof");
  const size_t warm_lines = lines_logged();
  auto start = Clock::now();
  const auto proved = value_of(zk_pow::api::prove::zk_prove_plain_proof(header, fixture.proof, cache, false), "proof");
  const double prove_s = seconds_since(start);
  print_lines_since(warm_lines);
  if (cache.circuits_built != 0) std::printf("[bench] the proofs built %llu circuits\n",
                                             static_cast<unsigned long long>(cache.circuits_built));
  const double stage0 = logged_seconds("Stark #0 proof time: ");
  const double stage1 = logged_seconds("Recursion Circuit #1 prove time: ");
  const double stage2 = logged_seconds("Second recursion prove time: ");
  const auto& first_common = cache.first_circuits.begin()->second.circuit_data.common;
  const auto& second_common = cache.second_circuits.begin()->second.circuit_data.common;
  const double stage1_ref = bench_report::plonk_commitments_alone_seconds<cu::FirstConfig>(first_common, kCommitRepeats);
  const double stage2_ref = bench_report::plonk_commitments_alone_seconds<cu::SecondConfig>(second_common, kCommitRepeats);
  std::printf("[bench] warm proof %.2f s: stage 0 %.2f s, stage 1 %.2f s (commitments alone %.2f s), stage 2 %.2f s "
              "(commitments alone %.2f s), the rest (trace, commitment) %.2f s\n",
              prove_s, stage0, stage1, stage1_ref, stage2, stage2_ref, prove_s - stage0 - stage1 - stage2);
  std::printf("[bench] proof: %zu bytes (%zu of compact proof), wire bytes %zu\n", proved.second.size(),
              proved.second.size() - proof::ZKProof::kHeaderBytes, proved.first.size());
  print_result("zk stage 1/three commitments " + n, stage1 / stage1_ref, "<= 1.75");
  print_result("zk stage 2/three commitments " + n, stage2 / stage2_ref, "<= 1.75");
  if (d == 13) print_result("zk proof seconds " + n, prove_s, "< 15");

  // The cache's bytes and their reading.
  start = Clock::now();
  const Bytes cache_bytes = value_of(cache.to_bytes(), "to_bytes");
  const double to_bytes_s = seconds_since(start);
  start = Clock::now();
  const pc::PearlCircuitCache read = value_of(pc::PearlCircuitCache::from_bytes(cache_bytes), "from_bytes");
  const double from_bytes_s = seconds_since(start);
  const double entry_ref = second_entry_reference_seconds(read.second_verifiers.begin()->second);
  std::printf("[bench] cache: %zu bytes, to_bytes %.1f ms, from_bytes %.1f ms (%zu second entry), its inverse FFTs "
              "and polynomial check alone %.1f ms\n",
              cache_bytes.size(), to_bytes_s * 1e3, from_bytes_s * 1e3, read.second_verifiers.size(), entry_ref * 1e3);
  print_result("zk cache from_bytes per second entry/ifft+check " + n,
               from_bytes_s / static_cast<double>(read.second_verifiers.size()) / entry_ref, "<= 1.2");

  // Verification from the read cache, and its parts alone.
  const auto [pub, zk] = value_of(proof::ZKProof::deserialize(header, proof::SeedDerivation::legacy(), proved.first,
                                                              proved.second),
                                  "deserialize");
  const double verify_s = median_seconds(kVerifyRuns, [&] {
    (void)value_of(zk_pow::api::verify::verify_block_cached_circuits_only(pub, zk, read), "verify");
  });
  const double preprocess_s = median_seconds(kVerifyRuns, [&] {
    (void)value_of(zk_pow::circuit::pearl_preprocess::generate_preprocessed(compiled), "preprocess");
  });
  auto [prepared_params, pis] = value_of(zk_pow::api::verify::prepare_verification(pub, zk), "prepare");
  const pc::FE zeta{pis.zeta};
  const double columns_s = median_seconds(kVerifyRuns, [&] {
    (void)stark::verifier::eval_columns_at_zeta_and_next(pis.preprocessed_polys, zeta, d);
  });
  const auto openings = stark::verifier::eval_columns_at_zeta_and_next(pis.preprocessed_polys, zeta, d);
  const std::vector<F> first_inputs = pc::first_public_inputs(
      pis.stark_public_inputs(), pis.public_data_commitment, zeta, pc::flatten_limbs(openings.at_zeta),
      pc::flatten_limbs(openings.at_next));
  const auto& first_verifier = read.first_verifiers.begin()->second.verifier_part;
  const auto& second_entry = read.second_verifiers.begin()->second;
  const double compact_s = median_seconds(kVerifyRuns, [&] {
    (void)pc::verify_second_proof(second_entry, pc::second_public_inputs(first_inputs, first_verifier), zk.proof(),
                                  "bench");
  });
  const double parts = preprocess_s + columns_s + compact_s;
  std::printf("[bench] verify %.1f ms (median of %d): preprocessing %.1f ms, columns at zeta %.1f ms, compact "
              "verification %.1f ms alone\n",
              verify_s * 1e3, kVerifyRuns, preprocess_s * 1e3, columns_s * 1e3, compact_s * 1e3);
  print_result("zk verify/its parts " + n, verify_s / parts, "<= 1.25");
  print_result("zk verify ms " + n, verify_s * 1e3, "< 25");
  print_result("zk peak RSS GiB " + n, bench_report::peak_rss_gib(), d == 13 ? "< 5" : "< 6");
  if (d == 13) write_outside_check(fixture, cache_bytes, proved.first, proved.second, params, pis.public_data_commitment);
  return 0;
}

// ---- The legacy v1 prover beside the current one ----

struct Share {
  proof::IncompleteBlockHeader header;
  Bytes header_bytes;
  zk_pow::ffi::plain_proof::PlainProof proof;
};

// The reference miner's small share at 2^13, the layout-0 share at 2^14.
Share v1_share_of_degree(uint64_t degree_bits) {
  if (degree_bits == 13) {
    const lx_test::MinedShare mined = lx_test::mined_share(7);
    const auto bytes = mined.header.to_bytes();
    return Share{mined.header, Bytes(bytes.begin(), bytes.end()), mined.proof};
  }
  const lx_test::ProofFixture fixture = share_of_degree(degree_bits);
  return Share{fixture.parsed_header(), fixture.header, fixture.proof};
}

// What sets the versions' drivers apart: the parse, the prove call and the byte-level
// verification with cached circuits only (under the easiest nbits, so that both versions
// take the same share).
struct CurrentRoad {
  using V = zk_pow::circuit::PearlVersion;
  static constexpr const char* kName = "current";
  static uint64_t degree(const Share& s) {
    const auto parsed = value_of(zk_pow::ffi::plain_proof::parse_proof(s.proof, s.header, false), "parse");
    return value_of(zk_pow::circuit::pearl_program::degree_bits(value_of(proof::compile(parsed.public_params), "compile")),
                    "degree");
  }
  static auto prove(const Share& s, cu::CircuitCache<V>& cache) {
    return zk_pow::api::prove::zk_prove_plain_proof(s.header, s.proof, cache, false);
  }
  static platform::Status verify(const Share& s, const Bytes& public_data, const Bytes& proof_data,
                                 const cu::CircuitCache<V>& cache) {
    LX_TRY_ASSIGN(const auto decoded,
                  proof::ZKProof::deserialize(s.header, proof::SeedDerivation::legacy(), public_data, proof_data));
    return zk_pow::api::verify::verify_block_cached_circuits_only(decoded.first, decoded.second, cache, kEasyNbits);
  }
  static auto prepare(const Share& s, const Bytes& public_data, const Bytes& proof_data) {
    const auto decoded = value_of(
        proof::ZKProof::deserialize(s.header, proof::SeedDerivation::legacy(), public_data, proof_data), "decode");
    return value_of(zk_pow::api::verify::prepare_verification(decoded.first, decoded.second, kEasyNbits), "prepare");
  }
};

struct V1Road {
  using V = zk_pow::v1::circuit::PearlVersion;
  static constexpr const char* kName = "v1";
  static uint64_t degree(const Share& s) {
    const auto parsed = value_of(zk_pow::v1::api::plain_proof::parse_plain_proof(s.header, s.proof), "v1 parse");
    return value_of(zk_pow::circuit::pearl_program_v1::degree_bits(value_of(parsed.public_params.compile(), "compile")),
                    "degree");
  }
  static auto prove(const Share& s, cu::CircuitCache<V>& cache) {
    return zk_pow::v1::api::prove::zk_prove_plain_proof(s.header, s.proof, cache, false);
  }
  static platform::Status verify(const Share& s, const Bytes& public_data, const Bytes& proof_data,
                                 const cu::CircuitCache<V>& cache) {
    return zk_pow::v1::verify_v1(s.header_bytes, public_data, proof_data, cache, kEasyNbits);
  }
  static auto prepare(const Share& s, const Bytes& public_data, const Bytes& proof_data) {
    const auto decoded = value_of(zk_pow::v1::api::proof::deserialize(s.header, public_data, proof_data), "decode");
    return value_of(zk_pow::v1::api::verify::prepare_verification(decoded.first, decoded.second, kEasyNbits),
                    "prepare");
  }
};

struct VersionRun {
  CompileTimes compile;
  std::array<double, 3> stages{};
  double prove_seconds = 0, verify_seconds = 0, to_bytes_seconds = 0, from_bytes_seconds = 0;
  size_t proof_bytes = 0, cache_bytes = 0;
  Bytes public_data, proof_data;
};

// The v1 fuzzer's input form of a proof (fuzz/v1_verify_fuzz.cpp): the header, the public
// data's length (u16 little-endian), the public data, the proof data.
void write_v1_fuzz_seed(const Share& share, const VersionRun& v1) {
  const char* out = std::getenv("LX_BENCH_OUT");
  const fs::path dir = out != nullptr ? out : "/tmp/lx_zk_prove_verify";
  fs::create_directories(dir);
  Bytes seed = share.header_bytes;
  seed.push_back(static_cast<uint8_t>(v1.public_data.size()));
  seed.push_back(static_cast<uint8_t>(v1.public_data.size() >> 8));
  seed.insert(seed.end(), v1.public_data.begin(), v1.public_data.end());
  seed.insert(seed.end(), v1.proof_data.begin(), v1.proof_data.end());
  write_file(dir / "v1_verify_seed", seed);
  std::printf("[bench] v1 fuzz seed: %s (%zu bytes)\n", (dir / "v1_verify_seed").c_str(), seed.size());
}

template <class Road>
VersionRun run_version(const Share& share, uint64_t d) {
  using Cache = cu::CircuitCache<typename Road::V>;
  if (Road::degree(share) != d) {
    std::fprintf(stderr, "[bench] the %s share is not of 2^%llu rows\n", Road::kName, static_cast<unsigned long long>(d));
    std::exit(1);
  }
  VersionRun run;
  Cache cache;
  // The best of three builds: the first in a process also pays for warming its pool.
  run.compile = compile_circuits_timed<typename Road::V>(pc::prover_params(d), cache, d);
  for (int repeat = 1; repeat < kCompileRepeats; ++repeat) {
    Cache scratch;
    const CompileTimes again = compile_circuits_timed<typename Road::V>(pc::prover_params(d), scratch, d);
    run.compile.first_seconds = std::min(run.compile.first_seconds, again.first_seconds);
    run.compile.second_seconds = std::min(run.compile.second_seconds, again.second_seconds);
  }
  (void)value_of(Road::prove(share, cache), "first proof");  // records the schedules
  auto start = Clock::now();
  const auto proved = value_of(Road::prove(share, cache), "proof");
  run.prove_seconds = seconds_since(start);
  run.stages = {logged_seconds("Stark #0 proof time: "), logged_seconds("Recursion Circuit #1 prove time: "),
                logged_seconds("Second recursion prove time: ")};
  run.proof_bytes = proved.second.size();
  run.public_data = proved.first;
  run.proof_data = proved.second;

  start = Clock::now();
  const Bytes cache_bytes = value_of(cache.to_bytes(), "to_bytes");
  run.to_bytes_seconds = seconds_since(start);
  run.cache_bytes = cache_bytes.size();
  start = Clock::now();
  const Cache read = value_of(Cache::from_bytes(cache_bytes), "from_bytes");
  run.from_bytes_seconds = seconds_since(start);
  run.verify_seconds = median_seconds(kVerifyRuns, [&] {
    const platform::Status status = Road::verify(share, proved.first, proved.second, read);
    if (!status.ok()) {
      std::fprintf(stderr, "[bench] %s verify: %s\n", Road::kName, status.error().message().c_str());
      std::exit(1);
    }
  });
  const double prepare_seconds =
      median_seconds(kVerifyRuns, [&] { (void)Road::prepare(share, proved.first, proved.second); });
  const auto prepared = Road::prepare(share, proved.first, proved.second);
  const double columns_seconds = median_seconds(kVerifyRuns, [&] {
    (void)stark::verifier::eval_columns_at_zeta_and_next(prepared.second.preprocessed_polys,
                                                         pc::FE{prepared.second.zeta}, d);
  });
  std::printf("[bench] %s: compile %.2f s + %.2f s; warm proof %.2f s (stages %.2f, %.2f, %.2f s); proof %zu bytes; "
              "cache %zu bytes, to_bytes %.1f ms, from_bytes %.1f ms; verify %.2f ms (median of %d), its preparation "
              "alone %.2f ms, columns at zeta %.2f ms\n",
              Road::kName, run.compile.first_seconds, run.compile.second_seconds, run.prove_seconds, run.stages[0],
              run.stages[1], run.stages[2], run.proof_bytes, run.cache_bytes, run.to_bytes_seconds * 1e3,
              run.from_bytes_seconds * 1e3, run.verify_seconds * 1e3, kVerifyRuns, prepare_seconds * 1e3,
              columns_seconds * 1e3);
  return run;
}

// The figures of one version's run as one line the parent reads back.
constexpr const char* kFiguresTag = "[figures]";

void print_figures(const char* name, uint64_t d, const VersionRun& run, double rss) {
  std::printf("%s %s %llu %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", kFiguresTag, name, static_cast<unsigned long long>(d),
              run.compile.first_seconds, run.compile.second_seconds, run.stages[0], run.stages[1], run.stages[2],
              run.verify_seconds, rss);
}

// One version on the share of a degree, in a process of its own so that its peak memory
// and its warm-up are its own.
int run_version_degree(const char* version, uint64_t d) {
  std::printf("[bench] ---- %s, degree %llu, pool threads %zu ----\n", version, static_cast<unsigned long long>(d),
              platform::par::thread_count());
  platform::set_log_sink(&record_line);
  platform::set_max_log_level(platform::LogLevelFilter::kInfo);
  const Share share = v1_share_of_degree(d);
  if (std::strcmp(version, "v1") == 0) {
    const VersionRun run = run_version<V1Road>(share, d);
    const double rss = bench_report::peak_rss_gib();
    if (d == 13) write_v1_fuzz_seed(share, run);
    print_figures(version, d, run, rss);
  } else {
    const VersionRun run = run_version<CurrentRoad>(share, d);
    print_figures(version, d, run, bench_report::peak_rss_gib());
  }
  return 0;
}

struct Figures {
  double compile1 = 0, compile2 = 0, stage0 = 0, stage1 = 0, stage2 = 0, verify = 0, rss = 0;
};

// Runs `self version-run <version> <degree>`, echoes its output and reads its figures.
std::optional<Figures> version_child(const char* self, const char* version, const char* degree) {
  std::fflush(stdout);
  // The shell popen starts must be given this executable's own path.
  const std::string command = fs::read_symlink(self).string() + " version-run " + version + " " + degree;
  FILE* pipe = popen(command.c_str(), "r");
  Figures f;
  if (pipe == nullptr) return std::nullopt;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    if (std::strncmp(line, kFiguresTag, std::strlen(kFiguresTag)) == 0) {
      char name[16];
      unsigned long long deg = 0;
      std::sscanf(line + std::strlen(kFiguresTag), "%15s %llu %lf %lf %lf %lf %lf %lf %lf", name, &deg, &f.compile1,
                  &f.compile2, &f.stage0, &f.stage1, &f.stage2, &f.verify, &f.rss);
    } else {
      std::fputs(line, stdout);
    }
  }
  if (pclose(pipe) != 0) {
    std::printf("[bench] %s %s failed\n", version, degree);
    return std::nullopt;
  }
  return f;
}

// The best of each figure over the rounds (the highest peak memory).
void keep_best(Figures& best, const Figures& run, bool first) {
  const auto pick = [first](double& b, double r) { b = first ? r : std::min(b, r); };
  pick(best.compile1, run.compile1);
  pick(best.compile2, run.compile2);
  pick(best.stage0, run.stage0);
  pick(best.stage1, run.stage1);
  pick(best.stage2, run.stage2);
  pick(best.verify, run.verify);
  best.rss = std::max(best.rss, run.rss);
}

// Both versions in turns, kVersionRounds processes each, so that a load that comes and
// goes on a shared machine meets both alike.
void compare_versions(const char* self, const char* degree) {
  Figures v1, current;
  for (int round = 0; round < kVersionRounds; ++round) {
    const std::optional<Figures> v1_run = version_child(self, "v1", degree);
    const std::optional<Figures> current_run = version_child(self, "current", degree);
    if (!v1_run || !current_run) return;
    keep_best(v1, *v1_run, round == 0);
    keep_best(current, *current_run, round == 0);
  }
  const std::string n = std::string("2^") + degree;
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  print_result("zk v1/current compile circuit 1 " + n, ratio(v1.compile1, current.compile1), "<= 1.05");
  print_result("zk v1/current compile circuit 2 " + n, ratio(v1.compile2, current.compile2), "<= 1.05");
  print_result("zk v1/current stage 0 " + n, ratio(v1.stage0, current.stage0), "<= 1.05");
  print_result("zk v1/current stage 1 " + n, ratio(v1.stage1, current.stage1), "<= 1.05");
  print_result("zk v1/current stage 2 " + n, ratio(v1.stage2, current.stage2), "<= 1.05");
  print_result("zk v1/current verify " + n, ratio(v1.verify, current.verify), "<= 1.05");
  print_result("zk v1 verify_v1 ms " + n, v1.verify * 1e3, "< 25");
  print_result("zk v1 peak RSS GiB " + n, v1.rss, std::strcmp(degree, "13") == 0 ? "< 5" : "< 6");
}

// ---- The outside check ----

Bytes read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "[verify] cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

int run_verify(const fs::path& dir, bool every_byte) {
  const Bytes header_bytes = read_file(dir / "header.bin"), wire = read_file(dir / "wire.bin");
  const Bytes proof_bytes = read_file(dir / "proof.bin"), cache_bytes = read_file(dir / "cache.bin");
  const auto cache = value_of(pc::PearlCircuitCache::from_bytes(cache_bytes), "cache");
  const auto header = value_of(proof::IncompleteBlockHeader::from_bytes(header_bytes), "header");
  const auto check = [&](const Bytes& bytes) -> platform::Status {
    LX_TRY_ASSIGN(const auto decoded,
                  proof::ZKProof::deserialize(header, proof::SeedDerivation::legacy(), wire, bytes));
    return zk_pow::api::verify::verify_block_cached_circuits_only(decoded.first, decoded.second, cache);
  };
  const platform::Status original = check(proof_bytes);
  if (!original.ok()) {
    std::printf("[verify] the proof is refused: %s\n", original.error().message().c_str());
    return 1;
  }
  std::printf("[verify] the proof verifies (%zu bytes, cache of %zu bytes)\n", proof_bytes.size(), cache_bytes.size());
  const auto prepared = value_of(
      zk_pow::api::verify::prepare_verification(
          value_of(proof::ZKProof::deserialize(header, proof::SeedDerivation::legacy(), wire, proof_bytes), "proof").first,
          proof::ZKProof::from_bytes(proof_bytes).value()),
      "prepare");
  for (size_t i = 0; i < 4; ++i) {
    std::printf("[verify] commitment[%zu] = %llu\n", i,
                static_cast<unsigned long long>(prepared.second.public_data_commitment[i].to_canonical_u64()));
  }
  std::vector<size_t> positions;
  for (size_t i = 0; i < proof::ZKProof::kHeaderBytes; ++i) positions.push_back(i);
  const size_t rest = proof_bytes.size() - proof::ZKProof::kHeaderBytes;
  const size_t count = every_byte ? rest : std::min(rest, kSpreadFlips);
  for (size_t k = 0; k < count; ++k) {
    positions.push_back(proof::ZKProof::kHeaderBytes + (count > 1 ? k * (rest - 1) / (count - 1) : 0));
  }
  size_t accepted = 0;
  for (const size_t at : positions) {
    Bytes flipped = proof_bytes;
    flipped[at] ^= static_cast<uint8_t>(1u << (at % 8));
    if (check(flipped).ok()) {
      ++accepted;
      std::printf("[verify] ACCEPTED with byte %zu flipped\n", at);
    }
  }
  std::printf("[verify] %zu copies with one byte flipped: %zu accepted\n", positions.size(), accepted);
  return accepted == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--verify") == 0) {
    return run_verify(argv[2], argc >= 4 && std::strcmp(argv[3], "--all") == 0);
  }
  if (argc >= 3 && std::strcmp(argv[1], "degree") == 0) return run_degree(std::strtoull(argv[2], nullptr, 10));
  if (argc >= 4 && std::strcmp(argv[1], "version-run") == 0) {
    return run_version_degree(argv[2], std::strtoull(argv[3], nullptr, 10));
  }
  // bench_zk_prove_verify v1: the v1 comparison alone.
  const bool v1_only = argc >= 2 && std::strcmp(argv[1], "v1") == 0;
  for (const char* degree : {"13", "14"}) {
    if (!v1_only) bench_report::run_child("/proc/self/exe", "degree", degree);
  }
  for (const char* degree : {"13", "14"}) compare_versions("/proc/self/exe", degree);
  return 0;
}
