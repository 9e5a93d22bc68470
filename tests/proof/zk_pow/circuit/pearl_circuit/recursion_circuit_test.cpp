// The recursion on the tests' version (the toy AIR at about 20 bits, all three stages in
// seconds): circuits built once per key and deterministically, a proof accepted from its
// compact bytes and refused when any value it is bound to changes, the errors of missing
// cache entries with their keys, and fill_verifier_cache's combinations, log and failures.
#include "proof/zk_pow/circuit/pearl_circuit/recursion_circuit.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/log_capture.h"
#include "tests/support/test_recursion_fixture.h"

namespace {

namespace pc = zk_pow::circuit::pearl_circuit;
using lx_test::TestCache;
using lx_test::TestRecursion;
using lx_test::test_params;
using F = snark_field::GoldilocksField;

// Runs compile, prove and verify end to end on a small version, with one cache and one proof
// shared by the fixture's tests. Circuits must be compiled into a cache before a proof can be made
// or checked against it, and the tests vary what that cache holds to see which lookup fails. Tests
// that change a cache make their own, so the shared one stays as set-up left it. The last tests
// fill whole caches and need no proof.
constexpr uint64_t kDegree = 5, kSeed = 3;

// Returns a fixed text on success, so a call that should have failed shows up as a mismatch
// instead of reading a missing error.
template <class T>
std::string error_message(const platform::Result<T>& result) {
  return result.ok() ? "" : result.error().message();
}

// One prover cache and one proof for the whole suite.
class Recursion : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because proving is the slow part. The order
  // matters: prove looks up the circuits that compile_circuits put in the cache.
  static void SetUpTestSuite() {
    cache_ = std::make_unique<TestCache>();
    // The last argument asks for prover data as well; with false only verifier entries are stored
    // and prove would fail.
    const platform::Status compiled = TestRecursion::compile_circuits(test_params(), *cache_, true);
    ASSERT_TRUE(compiled.ok()) << compiled.error().message();
    auto proof = TestRecursion::prove(test_params(), *cache_, lx_test::test_prover_input(kDegree, kSeed));
    ASSERT_TRUE(proof.ok()) << proof.error().message();
    proof_ = std::make_unique<zk_pow::api::proof::ZKProof>(std::move(proof).value());
  }
  // The objects are static, so without this they would live until the process ends.
  static void TearDownTestSuite() {
    proof_.reset();
    cache_.reset();
  }
  static TestCache& cache() { return *cache_; }
  static const zk_pow::api::proof::ZKProof& proof() { return *proof_; }
  // Builds a new input on each call, since verify consumes its input and the tampering test edits
  // it.
  static pc::RecursionVerifierInput verifier_input() { return lx_test::test_verifier_input(kDegree, kSeed, proof()); }
  // The proof bytes are passed apart from the input, so a test can damage them and leave the
  // shared proof alone.
  static platform::Result<bool> verify(const TestCache& cache, pc::RecursionVerifierInput input,
                                       std::span<const uint8_t> bytes) {
    return TestRecursion::verify(test_params(), cache, std::move(input), bytes);
  }

 private:
  static inline std::unique_ptr<TestCache> cache_;
  static inline std::unique_ptr<zk_pow::api::proof::ZKProof> proof_;
};

TEST_F(Recursion, TheProofCarriesItsStagesAndVerifies) {
  EXPECT_EQ(proof().pow_bits(), (zk_pow::api::proof::StageBytes{2, 2, 2}));
  EXPECT_EQ(proof().rate_bits(), (zk_pow::api::proof::StageBytes{1, 3, 3}));
  ASSERT_TRUE(proof().zeta().ok());
  // A nonzero second coefficient shows that zeta lies outside the base field.
  EXPECT_FALSE(proof().zeta()->coeffs[1].is_zero());
  EXPECT_EQ(verify(cache(), verifier_input(), proof().proof()).value(), true);

  // A cache read back from bytes verifies it too: it holds only verifier entries.
  auto read = TestCache::from_bytes(cache().to_bytes().value());
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(verify(*read, verifier_input(), proof().proof()).value(), true);
}

TEST_F(Recursion, RefusesAProofAgainstAnyOtherValue) {
  // Each change gets both the input and the bytes and touches one of them.
  struct Tamper {
    const char* name;
    std::function<void(pc::RecursionVerifierInput&, std::vector<uint8_t>&)> apply;
  };
  const Tamper tampers[] = {
      {"a STARK public input", [](auto& in, auto&) { in.stark_public_inputs[1] += F::ONE; }},
      {"the commitment", [](auto& in, auto&) { in.public_data_commitment[3] += F::ONE; }},
      {"zeta", [](auto& in, auto&) { in.zeta[0] += F::ONE; }},
      {"a preprocessed value", [](auto& in, auto&) { in.preprocessed_polys[0].values[7] += F::ONE; }},
      {"the first compact byte", [](auto&, auto& bytes) { bytes[0] ^= 1; }},
      {"a middle compact byte", [](auto&, auto& bytes) { bytes[bytes.size() / 2] ^= 0x40; }},
      {"the last compact byte", [](auto&, auto& bytes) { bytes.back() ^= 0x80; }},
  };
  for (const Tamper& t : tampers) {
    // Input and bytes are copied anew for each case, so a refusal is due to that one change.
    pc::RecursionVerifierInput input = verifier_input();
    std::vector<uint8_t> bytes = proof().proof();
    t.apply(input, bytes);
    const auto verdict = verify(cache(), std::move(input), bytes);
    // A damaged proof may fail to decode, which is an error, or decode and not verify, which is a
    // false verdict. Either counts as refusal.
    EXPECT_TRUE(!verdict.ok() || !verdict.value()) << t.name;
  }
  std::vector<uint8_t> truncated = proof().proof();
  truncated.pop_back();
  EXPECT_EQ(error_message(verify(cache(), verifier_input(), truncated)), "deserializing compact Proof failed: IoError");
  pc::RecursionVerifierInput short_column = verifier_input();
  // Degree 5 calls for 2^5 = 32 values; removing one leaves the 31 named in the error.
  short_column.preprocessed_polys[0].values.pop_back();
  EXPECT_EQ(error_message(verify(cache(), std::move(short_column), proof().proof())),
            "preprocessed columns: expected 1 of 2^5 values, got a column of 31");
}

TEST_F(Recursion, NamesTheMissingEntryWithItsKey) {
  const std::string first_key =
      "FirstCircuitKey { stark_degree_bits: 5, pow_bits_0: 2, rate_bits_0: 1, pow_bits_1: 2, rate_bits_1: 3 }";
  EXPECT_EQ(error_message(verify(TestCache{}, verifier_input(), proof().proof())),
            "First verifier circuit not found in cache. Params: " + first_key);
  TestCache first_only;
  // With the first entries copied, the first lookup succeeds and the second is the one that fails.
  first_only.first_verifiers = cache().first_verifiers;
  const std::string second_missing = error_message(verify(first_only, verifier_input(), proof().proof()));
  // The second key prints the entire common data, so only the start of the message and, further
  // down, its closing fields are compared.
  EXPECT_EQ(second_missing.rfind(
                "Second verifier circuit not found in cache. Params: SecondCircuitKey { first_circuit: CommonCircuitData {", 0),
            0u)
      << second_missing;
  EXPECT_NE(second_missing.find("pow_bits_2: 2, rate_bits_2: 3 }"), std::string::npos);

  // Proving after a verifier-only compile fails once the STARK is proved.
  TestCache verifiers_only;
  ASSERT_TRUE(TestRecursion::compile_circuits(test_params(), verifiers_only, false).ok());
  lx_test::LogCapture log(platform::LogLevelFilter::kInfo);
  EXPECT_EQ(error_message(TestRecursion::prove(test_params(), verifiers_only, lx_test::test_prover_input(kDegree, 1))),
            "First prover circuit not found in cache. Params: " + first_key);
  const auto records = log.records();
  // The single record is the STARK's timing line, which shows that this stage had finished before
  // the circuit lookup failed. Its 32 rows are 2^5.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, "lx_test::recursion");
  EXPECT_EQ(records[0].text.rfind("Stark #0 proof time: ", 0), 0u) << records[0].text;
  EXPECT_NE(records[0].text.find("s || num_rows: 32"), std::string::npos) << records[0].text;
}

TEST_F(Recursion, CompilesEachCircuitOnceAndAgainWithProverData) {
  TestCache c;
  ASSERT_TRUE(TestRecursion::compile_circuits(test_params(), c, false).ok());
  // One circuit for each of the two recursion stages; the repeated call finds both and leaves the
  // count alone.
  EXPECT_EQ(c.circuits_built, 2u);
  ASSERT_TRUE(TestRecursion::compile_circuits(test_params(), c, false).ok());
  EXPECT_EQ(c.circuits_built, 2u);
  EXPECT_TRUE(c.first_circuits.empty() && c.second_circuits.empty());
  // Prover data is built anew beside verifier entries, and replaces them with equal ones.
  const auto verifiers = c.first_verifiers;
  ASSERT_TRUE(TestRecursion::compile_circuits(test_params(), c, true).ok());
  // Verifier entries cannot stand in for prover data, so both circuits are built a second time: 2
  // + 2 = 4.
  EXPECT_EQ(c.circuits_built, 4u);
  EXPECT_EQ(c.first_verifiers, verifiers);
  ASSERT_TRUE(TestRecursion::compile_circuits(test_params(), c, true).ok());
  // Asking for verifier entries alone is already met by a cache with prover data, so nothing is
  // built.
  ASSERT_TRUE(TestRecursion::compile_circuits(test_params(), c, false).ok());
  EXPECT_EQ(c.circuits_built, 4u);
  // The suite's cache was compiled separately, so equality here shows that building a circuit is
  // deterministic.
  EXPECT_EQ(c.first_verifiers, cache().first_verifiers);
  EXPECT_EQ(c.second_verifiers, cache().second_verifiers);
}

TEST(FillVerifierCache, CompilesEveryCombinationAndFreshCachesWriteTheSameBytes) {
  lx_test::LogCapture log(platform::LogLevelFilter::kInfo);
  TestCache a, b;
  EXPECT_TRUE(TestRecursion::fill_verifier_cache(a).empty());
  // Comparing the whole log also shows that no failure was reported.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Filling verifier cache with all parameter combinations...",
                                                   "Total parameter combinations to compile: 3"}));
  EXPECT_EQ(a.first_verifiers.size(), 3u);
  // Combinations whose first circuits have the same common data can share a second entry, so only
  // a lower bound is fixed, and the build count must match the entries present.
  EXPECT_GE(a.second_verifiers.size(), 1u);
  EXPECT_EQ(a.circuits_built, a.first_verifiers.size() + a.second_verifiers.size());
  EXPECT_TRUE(a.first_circuits.empty() && a.second_circuits.empty());
  EXPECT_TRUE(TestRecursion::fill_verifier_cache(b).empty());
  const auto bytes = a.to_bytes().value();
  // Equal bytes need both the same circuits and the same order of entries when writing.
  EXPECT_EQ(b.to_bytes().value(), bytes);
  // Filling again builds nothing.
  const uint64_t built = a.circuits_built;
  EXPECT_TRUE(TestRecursion::fill_verifier_cache(a).empty());
  EXPECT_EQ(a.circuits_built, built);
}

// The tests' version claiming one STARK public input more than its AIR has.
struct MiscountedVersion : lx_test::TestRecursionVersion {
  // The AIR has 2 public inputs, so this claims 3; those are the left and right values in the
  // error expected below.
  static constexpr size_t kStarkPublicInputs = lx_test::ToyAir::PUBLIC_INPUTS + 1;
  static constexpr std::string_view kLogTarget = "lx_test::miscounted";
};

TEST(FillVerifierCache, ReturnsAndLogsTheCombinationsThatFail) {
  lx_test::LogCapture log(platform::LogLevelFilter::kInfo);
  zk_pow::circuit::circuit_utils::CircuitCache<MiscountedVersion> cache;
  const auto failures = pc::RecursionCircuit<MiscountedVersion>::fill_verifier_cache(cache);
  // A failing combination does not end the fill: each of the three is tried and returned.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[1].params, test_params(5, 2));
  EXPECT_EQ(failures[1].error.message(), "ensure_eq failed: left = 2, right = 3");
  EXPECT_TRUE(cache.first_verifiers.empty());
  // A failed compile leaves no entry behind and is not counted as built.
  EXPECT_EQ(cache.circuits_built, 0u);
  const auto records = log.records();
  // Two opening lines and three errors make five records, so records[3] is the second failure and
  // belongs to failures[1].
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[3].level, platform::LogLevel::kError);
  EXPECT_EQ(records[3].target, "lx_test::miscounted");
  EXPECT_EQ(records[3].text,
            "Failed to compile circuits for params PearlCircuitParams { stark_degree_bits: 5, pow_bits: [2, 2, 2], "
            "rate_bits: [2, 3, 3] }: ensure_eq failed: left = 2, right = 3");
}

}  // namespace
