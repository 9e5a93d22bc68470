// Recursion circuit 2 on a stand-in circuit 1 (the recursion example's inner circuit under
// the tests' stage-1 configuration): proofs of circuit 1 proved again in circuit 2 verify
// from their compact bytes and the rebuilt public inputs, for any circuit 1 of that shape
// whose verifier data is given; changed public inputs, bytes or verifier data do not.
#include "proof/zk_pow/circuit/pearl_circuit/second_circuit.h"

#include <gtest/gtest.h>

#include <memory>

#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "tests/support/log_capture.h"
#include "tests/support/recursion_example.h"
#include "tests/support/test_recursion_version.h"

namespace {

namespace pc = zk_pow::circuit::pearl_circuit;
using V = lx_test::TestRecursionVersion;
using zk_pow::circuit::circuit_utils::build_recursion_config;
using F = snark_field::GoldilocksField;

constexpr std::string_view kTarget = "lx_test::second_circuit";

struct Fixture {
  lx_test::InnerCircuit inner;
  zk_pow::circuit::circuit_utils::SecondCircuitData second;
  zk_pow::circuit::circuit_utils::VerifierCircuitWithPolynomials entry;
};

class SecondCircuit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto& s1 = V::kStages[1][0];
    const auto& s2 = V::kStages[2][0];
    lx_test::InnerCircuit inner =
        lx_test::build_inner_circuit(build_recursion_config(V::kShape, s1.rate_bits, s1.pow_bits, 1, false), 8);
    auto second = pc::build_second_circuit(build_recursion_config(V::kShape, s2.rate_bits, s2.pow_bits, 2, true),
                                           inner.data->common);
    auto entry = pc::second_verifier_entry(second);
    fixture_ = std::make_unique<Fixture>(Fixture{std::move(inner), std::move(second), std::move(entry)});
  }
  static void TearDownTestSuite() { fixture_.reset(); }

  // A circuit-2 proof of a circuit-1 proof for `seed`, its bytes and its public inputs.
  struct Proven {
    std::vector<uint8_t> bytes;
    std::vector<F> public_inputs;
  };
  static Proven prove(uint64_t seed) {
    const pc::FirstProof first = lx_test::prove_inner(fixture_->inner, seed);
    snark::util::TimingTree timing;
    auto second = pc::prove_second_circuit(fixture_->second, first, verifier(), timing);
    EXPECT_TRUE(second.ok()) << second.error().message();
    EXPECT_EQ(second->public_inputs, pc::second_public_inputs(first.public_inputs, verifier()));
    return {pc::compact_proof_bytes(std::move(second).value()), pc::second_public_inputs(first.public_inputs, verifier())};
  }
  static const snark::plonk::VerifierOnlyCircuitData<pc::FirstConfig>& verifier() {
    return fixture_->inner.data->verifier_part;
  }
  static platform::Result<bool> check(std::vector<F> public_inputs, std::span<const uint8_t> bytes) {
    return pc::verify_second_proof(fixture_->entry, std::move(public_inputs), bytes, kTarget);
  }

 private:
  static inline std::unique_ptr<Fixture> fixture_;
};

TEST_F(SecondCircuit, ItsPublicInputsAreCircuitOnesThenItsCapAndDigest) {
  const auto& common = verifier();
  const std::vector<F> first = {F{1}, F{2}, F{3}, F{4}};
  const std::vector<F> inputs = pc::second_public_inputs(first, common);
  const size_t cap = size_t{1} << V::kShape.cap_height;
  ASSERT_EQ(inputs.size(), first.size() + 4 * cap + 4);
  EXPECT_EQ(std::vector<F>(inputs.begin(), inputs.begin() + 4), first);
  EXPECT_EQ(inputs[4 + 4], common.fixed_columns_cap.digests[1].elements[0]);
  EXPECT_EQ(std::vector<F>(inputs.end() - 4, inputs.end()),
            std::vector<F>(common.circuit_digest.elements.begin(), common.circuit_digest.elements.end()));
}

TEST_F(SecondCircuit, CompactProofsVerifyAndTamperedOnesDoNot) {
  const Proven proven = prove(1);
  EXPECT_EQ(check(proven.public_inputs, proven.bytes).value(), true);

  // Another proof of circuit 1 goes through the same circuit 2 (it replays its schedule).
  const Proven again = prove(2);
  EXPECT_NE(again.bytes, proven.bytes);
  EXPECT_EQ(check(again.public_inputs, again.bytes).value(), true);

  lx_test::LogCapture log(platform::LogLevelFilter::kDebug);
  struct Tamper {
    const char* name;
    size_t input;  // index of the public input to change, or SIZE_MAX
    size_t byte;   // index of the byte to flip, or SIZE_MAX
  };
  const size_t digest_input = proven.public_inputs.size() - 1;
  for (const Tamper t : {Tamper{"a circuit-1 public input", 0, SIZE_MAX}, Tamper{"the circuit-1 digest", digest_input, SIZE_MAX},
                         Tamper{"a cap hash", 4, SIZE_MAX}, Tamper{"a wires cap byte", SIZE_MAX, 3},
                         Tamper{"a late byte", SIZE_MAX, proven.bytes.size() - 100}}) {
    std::vector<F> inputs = proven.public_inputs;
    std::vector<uint8_t> bytes = proven.bytes;
    if (t.input != SIZE_MAX) inputs[t.input] += F::ONE;
    if (t.byte != SIZE_MAX) bytes[t.byte] ^= 0x10;
    const auto verdict = check(inputs, bytes);
    EXPECT_TRUE(!verdict.ok() || !verdict.value()) << t.name;
  }
  const auto records = log.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().target, kTarget);
  EXPECT_EQ(records.front().level, platform::LogLevel::kDebug);
  EXPECT_EQ(records.front().text.rfind(pc::kVerificationFailed, 0), 0u) << records.front().text;

  const std::vector<uint8_t> truncated(proven.bytes.begin(), proven.bytes.end() - 1);
  EXPECT_EQ(check(proven.public_inputs, truncated).error().message(), "deserializing compact Proof failed: IoError");
  EXPECT_EQ(check(proven.public_inputs, {}).error().message(), "deserializing compact Proof failed: IoError");
}

}  // namespace
