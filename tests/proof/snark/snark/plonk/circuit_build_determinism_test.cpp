// Building one circuit twice gives the same circuit: common data, digest, sigma columns,
// generators and their watchers, in one process and in two processes whose pools have 1
// and 8 threads. The child processes are this test binary running the fingerprint test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/circuit_run.h"
#include "tests/support/demo_circuit.h"

namespace {

using Config = snark::plonk::PoseidonGoldilocksConfig;

// Shared by both halves of the test: the parent sets this variable in the child's command line,
// and the child reads the output path from it.
constexpr const char* kFingerprintEnv = "LX_TEST_FINGERPRINT_OUT";

// Writes one fresh, committed build as text. Field elements are printed in canonical form, so
// equal values always give equal text.
std::string fingerprint() {
  const auto data = lx_test::build_circuit<Config>(lx_test::demo_circuit(true).builder, true);
  std::ostringstream out;
  out << snark::plonk::to_string(data->common) << "\n";
  for (const auto& e : data->verifier_part.circuit_digest.to_vec()) out << e.to_canonical_u64() << " ";
  out << "\ncap:";
  for (const auto& e : data->verifier_part.fixed_columns_cap.flatten()) out << " " << e.to_canonical_u64();
  out << "\nsigma:";
  for (const auto& row : data->prover_part.sigma_rows) {
    for (const auto& e : row) out << " " << e.to_canonical_u64();
  }
  out << "\ngenerators:";
  for (const auto& g : data->prover_part.generators) out << " " << g->debug_text();
  out << "\nwatchers:";
  // Watcher lists are printed in stored order, so a build that found the same watchers in another
  // order would also change the text.
  for (const auto& [rep, list] : data->prover_part.generator_watchers) {
    out << " " << rep << ":";
    for (const size_t j : list) out << j << ",";
  }
  out << "\nrepresentatives:";
  for (const size_t r : data->prover_part.representatives) out << " " << r;
  return out.str();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the fingerprint test in a child process with `threads` pool threads.
std::string child_fingerprint(int threads) {
  // The thread count in the name keeps the two children's files apart.
  const std::string path = ::testing::TempDir() + "lx_fingerprint_" + std::to_string(threads) + ".txt";
  // The binary's path is resolved here, in the parent, because /proc/self/exe read by the shell or
  // a tool it starts would name that program instead.
  const std::string command = std::string(kFingerprintEnv) + "=" + path + " LX_PROOF_THREADS=" +
                              std::to_string(threads) +
                              " " + std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --gtest_filter=CircuitBuildDeterminism.WritesItsFingerprint > /dev/null";
  // A failed child is recorded but does not return early; a file it never wrote then reads as an
  // empty string.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string text = read_file(path);
  std::remove(path.c_str());
  return text;
}

TEST(CircuitBuildDeterminism, WritesItsFingerprint) {
  const char* path = std::getenv(kFingerprintEnv);
  // In a plain run of the whole binary the variable is unset, so this test does no work.
  if (path == nullptr) GTEST_SKIP() << "runs as the child of the determinism test";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child exits.
  std::ofstream(path) << fingerprint();
}

TEST(CircuitBuildDeterminism, TwoBuildsInOneProcessAndInTwoProcessesAgree) {
  const std::string first = fingerprint();
  EXPECT_EQ(fingerprint(), first);
  const std::string one_thread = child_fingerprint(1);
  const std::string eight_threads = child_fingerprint(8);
  // Stops early with a clear failure if the child produced nothing, before long texts are
  // compared.
  ASSERT_FALSE(one_thread.empty());
  EXPECT_EQ(one_thread, first);
  EXPECT_EQ(eight_threads, first);
}

}  // namespace
