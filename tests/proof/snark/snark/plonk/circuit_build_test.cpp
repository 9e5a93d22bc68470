/*
 * Builds small circuits and checks the finished data against rows, partitions and counts worked
 * out by hand. Each test fills a builder, moves it into the build, and then reads the common,
 * prover and verifier parts of the result. Ties between targets are checked through their
 * partition representatives, and row filling through the number of generators with a given id.
 * Polynomials and the cap are filled only when a test asks for the commitment. Builds that must
 * stop are matched on their message and, in one case, on the warning logged before it.
 */
#include "proof/snark/snark/plonk/circuit_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gates/noop.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace {

using snark::iop::Target;
using snark::plonk::build_with_options;
using snark::plonk::CircuitBuilder;
using snark::plonk::CircuitConfig;
using Poseidon = snark::plonk::PoseidonGoldilocksConfig;
using Blake3 = snark::plonk::Blake3GoldilocksConfig;
using F = snark_field::GoldilocksField;

// Takes the builder by value and moves it on, so a test cannot reuse it after the build. The
// commitment is off by default, which leaves the cap and the fixed column polynomials empty.
template <class C = Poseidon>
snark::plonk::CircuitData<C> build(CircuitBuilder b, bool commit = false) {
  return build_with_options<C>(std::move(b), commit);
}

// Matches the whole id, so a generator whose id carries extra text would not be counted.
template <class C>
size_t count_generators(const snark::plonk::CircuitData<C>& data, const std::string& id) {
  return static_cast<size_t>(std::count_if(data.prover_part.generators.begin(), data.prover_part.generators.end(),
                                           [&](const auto& g) { return g->id() == id; }));
}

// Two targets are tied together exactly when this gives the same value for both. The index depends
// on the wire count and the padded row count, so it is computed from the finished data and not
// from the builder.
template <class C>
size_t rep_of(const snark::plonk::CircuitData<C>& data, Target t) {
  return data.prover_part.representatives.at(t.index(data.common.config.num_wires, data.common.degree()));
}

TEST(BuildWithOptions, APublicInputRowTiedToTheHashOfNoInputs) {
  CircuitBuilder b(lx_test::small_test_config());
  const Target zero = b.constant(F::ZERO);
  const auto data = build(std::move(b));
  EXPECT_EQ(data.common.num_public_inputs, 0u);
  // Row 0 is the public-input row; its four hash wires share the zero constant's partition.
  for (uint64_t k = 0; k < 4; ++k) EXPECT_EQ(rep_of(data, Target::wire(0, k)), rep_of(data, zero)) << k;
  // The row has 135 wires and four are tied to the hash, so the other 131 are filled with random
  // values.
  EXPECT_EQ(count_generators(data, "RandomValueGenerator"), 135u - 4u);
  // Rows: the public-input row, one constant row; padded to 2.
  EXPECT_EQ(data.common.degree_bits(), 1u);
  ASSERT_EQ(data.common.gates.size(), 2u);
  EXPECT_EQ(data.common.gates[0]->id(), "ConstantGate { num_consts: 2 }");
  EXPECT_EQ(data.common.gates[1]->id(), "PublicInputGate");
}

// The build adds 0 for the hash of no inputs, so the constants are 0, 5 and 9 although 9 was
// requested before 5. With two slots per row, sorting puts 0 and 5 in row 1 and 9 in row 2.
TEST(BuildWithOptions, ConstantsGoToSlotsInAscendingOrder) {
  CircuitBuilder b(lx_test::small_test_config());
  const Target nine = b.constant(F{9});
  const Target five = b.constant(F{5});  // with the hash's zero: three constants
  const auto data = build(std::move(b), true);
  // Rows 1 and 2 are constant rows: (0, 5) and (9, 0); the fourth slot keeps 0 unassigned.
  EXPECT_EQ(count_generators(data, "ConstantGenerator"), 3u);
  EXPECT_EQ(rep_of(data, Target::wire(1, 1)), rep_of(data, five));
  EXPECT_EQ(rep_of(data, Target::wire(2, 0)), rep_of(data, nine));
  EXPECT_NE(rep_of(data, Target::wire(2, 1)), rep_of(data, five));
  // The gate constant columns (after the one selector column) hold the values.
  const auto& constant_0 = data.prover_part.fixed_columns_batch.polynomials.at(1);
  const auto& constant_1 = data.prover_part.fixed_columns_batch.polynomials.at(2);
  // The columns are stored as coefficients. The transform gives back one value per row, so index 1
  // below is row 1 and index 2 is row 2.
  const auto values_0 = snark_field::PolynomialCoeffs<F>(constant_0).fft();
  const auto values_1 = snark_field::PolynomialCoeffs<F>(constant_1).fft();
  EXPECT_EQ(values_0.values[1], F{0});
  EXPECT_EQ(values_1.values[1], F{5});
  EXPECT_EQ(values_0.values[2], F{9});
  EXPECT_EQ(values_1.values[2], F{0});
}

TEST(BuildWithOptions, PaddingAndBlindingRows) {
  CircuitBuilder plain(lx_test::small_test_config());
  // With the two rows the build adds, this makes 1000 rows, which are padded to 1024 = 2^10.
  for (int i = 0; i < 998; ++i) plain.add_gate(snark::gates::NoopGate(), {});
  // 998 + the public-input row + one constant row.
  EXPECT_EQ(build(std::move(plain)).common.degree_bits(), 10u);

  CircuitConfig zk_config = lx_test::test_circuit_config();
  zk_config.zero_knowledge = true;
  zk_config.security_bits = 2;
  // The counts below go with this number of query rounds, so the test stops here if the shared
  // configuration changes.
  ASSERT_EQ(zk_config.fri_config.num_query_rounds, 28u);
  // The capture must exist before the build starts, since the blinding message is logged during
  // it.
  lx_test::LogCapture log(platform::LogLevelFilter::kDebug);
  const auto zk = build(CircuitBuilder(zk_config));
  // 232 rows of random wires, 232 pairs of rows with copied routed wires.
  EXPECT_EQ(count_generators(zk, "CopyGenerator"), 232u * 80u);
  // The sum is 131 free wires of the public-input row, all 135 wires of each random row, and the
  // 80 routed wires of one row in each pair. The other row of the pair gets its values from the
  // copy generators.
  EXPECT_EQ(count_generators(zk, "RandomValueGenerator"), 131u + 232u * 135u + 232u * 80u);
  const auto records = log.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0], (lx_test::LogRecord{platform::LogLevel::kDebug, "snark::plonk::circuit_builder",
                                            "Adding 232 blinding terms for witness polynomials || Original len: 2"}));
  // Two original rows plus 3 * 232 blinding rows make 698. This is a lower bound because padding
  // adds more rows.
  EXPECT_GE(zk.common.degree(), 2u + 3u * 232u);
}

// The search for a padded row count has an upper limit, so a strategy it cannot satisfy ends with
// a message instead of looping on.
TEST(BuildWithOptions, ZeroKnowledgePaddingWithoutArityBitsStops) {
  CircuitConfig config = lx_test::small_test_config(true);
  config.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::fixed({});
  EXPECT_FATAL(build(CircuitBuilder(config)),
               "zero-knowledge padding found no row count up to 2^32 for " + snark::plonk::to_string(config));
  // A second strategy that reaches the same stop. The expected text is built again after the
  // change because the message quotes the whole configuration.
  config.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::min_size(0);
  EXPECT_FATAL(build(CircuitBuilder(config)),
               "zero-knowledge padding found no row count up to 2^32 for " + snark::plonk::to_string(config));
}

TEST(BuildWithOptions, OpenSlotsKeepTheirUsedGeneratorsAndWatchersAreAscendingAndUnique) {
  CircuitBuilder b(lx_test::small_test_config());
  const Target x = b.add_virtual_target(), y = b.add_virtual_target();
  const Target zero = b.constant(F::ZERO);
  // Each operation gets a fresh second multiplicand, so the three are distinct and each takes a
  // slot of its own.
  for (int i = 0; i < 3; ++i) (void)snark::gadgets::arithmetic(b, F{1}, F{1}, x, b.add_virtual_target(), y);
  // Two more operations whose multiplicand is x's partition: x watched by four generators.
  (void)snark::gadgets::arithmetic(b, F{2}, F{0}, x, x, zero);
  const auto data = build(std::move(b));
  // Four operations were requested, so only four generators remain; the unused slots of the opened
  // rows add none.
  EXPECT_EQ(count_generators(data, "ArithmeticBaseGenerator"), 4u);
  // As a multiplicand x occurs five times: once in each of the first three operations and twice in
  // x * x. Four watchers show that a generator reading x twice is listed once.
  const auto& watchers = data.prover_part.generator_watchers.at(rep_of(data, x));
  EXPECT_EQ(watchers.size(), 4u);
  EXPECT_TRUE(std::is_sorted(watchers.begin(), watchers.end()));
  // Looking at neighbours is enough to find every duplicate because the list was just shown to be
  // sorted.
  EXPECT_EQ(std::adjacent_find(watchers.begin(), watchers.end()), watchers.end());
  for (const size_t j : watchers) EXPECT_EQ(data.prover_part.generators[j]->id(), "ArithmeticBaseGenerator");
}

// Recomputes the digest by hand with the configuration's own hasher, so one body serves both
// configurations.
template <class C>
void expect_uncommitted_digest() {
  CircuitBuilder b(lx_test::small_test_config());
  const std::vector<F> separator = {F{3}, F{1}, F{4}};
  b.set_domain_separator(separator);
  const auto data = build<C>(std::move(b), false);
  EXPECT_TRUE(data.verifier_part.fixed_columns_cap.digests.empty());
  EXPECT_TRUE(data.prover_part.fixed_columns_batch.polynomials.empty());
  // The separator is hashed with padding first. Its digest elements and the degree are then hashed
  // without padding, and with no commitment there are no cap elements between them.
  std::vector<F> elements = C::Hasher::hash_pad(separator).to_vec();
  // This is the logarithm of the padded row count, not the count itself: a circuit of two rows
  // adds 1.
  elements.push_back(F{data.common.degree_bits()});
  EXPECT_EQ(data.verifier_part.circuit_digest, C::Hasher::hash_no_pad(elements));
  // The digest is stored in both parts, and the two copies must agree.
  EXPECT_EQ(data.prover_part.circuit_digest, data.verifier_part.circuit_digest);
}

TEST(BuildWithOptions, WithoutCommitmentTheDigestCoversTheSeparatorAndTheDegree) {
  expect_uncommitted_digest<Poseidon>();
  expect_uncommitted_digest<Blake3>();
}

TEST(BuildWithOptions, CommittedDataForBothConfigurations) {
  const auto poseidon = build<Poseidon>(CircuitBuilder(lx_test::small_test_config()), true);
  const auto blake3 = build<Blake3>(CircuitBuilder(lx_test::small_test_config()), true);
  // The common data holds nothing that depends on the hasher, so the same circuit gives equal
  // common data in both configurations.
  EXPECT_EQ(poseidon.common, blake3.common);
  EXPECT_EQ(poseidon.verifier_part.fixed_columns_cap.digests.size(), 2u);  // cap height 1
  EXPECT_EQ(blake3.verifier_part.fixed_columns_cap, blake3.prover_part.fixed_columns_batch.merkle_tree.cap());
  // Constants and sigmas: one selector, two constant columns, 80 sigma columns.
  EXPECT_EQ(poseidon.common.num_constants, 3u);
  EXPECT_EQ(poseidon.prover_part.fixed_columns_batch.polynomials.size(), 83u);
  // The sigma values are stored by row first: one entry per padded row, each with one value per
  // routed wire.
  EXPECT_EQ(poseidon.prover_part.sigma_rows.size(), poseidon.common.degree());
  EXPECT_EQ(poseidon.prover_part.sigma_rows[0].size(), 80u);
  EXPECT_EQ(poseidon.common.num_partial_products, 9u);
  EXPECT_EQ(poseidon.common.num_gate_constraints, 4u);
  EXPECT_EQ(poseidon.common.k_is.size(), 80u);
}

// The expected data is compared with what was really built. An equal circuit passes unchanged,
// while any difference is logged as a warning and then stops the build.
TEST(BuildWithOptions, ExpectedCommonDataMismatchWarnsAndStops) {
  auto reference = build(CircuitBuilder(lx_test::small_test_config()));
  CircuitBuilder same(lx_test::small_test_config());
  same.set_expected_common_data(reference.common);
  EXPECT_EQ(build(std::move(same)).common, reference.common);

  CircuitBuilder other(lx_test::small_test_config());
  snark::plonk::CommonCircuitData expected = reference.common;
  // The circuit has no public inputs, so this one changed field is enough for a mismatch.
  expected.num_public_inputs = 1;
  other.set_expected_common_data(expected);
  // Opened after the two good builds, so the exact comparison below sees only what the failing
  // build logs.
  lx_test::LogCapture log(platform::LogLevelFilter::kWarn);
  EXPECT_FATAL(build(std::move(other)), "Failed to build circuit");
  EXPECT_EQ(log.records(), (std::vector<lx_test::LogRecord>{
                               {platform::LogLevel::kWarn, "snark::plonk::circuit_builder",
                                "The expected circuit data passed to cyclic recursion method did not match the "
                                "actual circuit"}}));
}

TEST(BuildWithOptions, ArityBeyondTheDomainStops) {
  CircuitConfig config = lx_test::small_test_config();
  // One reduction step of 4 bits. A fixed strategy is not shortened to fit a small circuit, so the
  // build stops.
  config.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::fixed({4});
  // Two rows: degree_bits 1 + rate_bits 3 - cap_height 1 = 3 < 4.
  EXPECT_FATAL(build(CircuitBuilder(config)), "FRI total reduction arity is too large.");
}

}  // namespace
