// The byte forms of FriConfig, CommonCircuitData and VerifierCircuitData: the fixed
// examples, round trips of built circuits in both hash configurations (with and without a
// lookup table, and the PLONK fixture's), the cap height written, every truncated prefix
// refused, and a gate the serializer does not know.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/serialization.h"
#include "tests/support/byte_forms.h"
#include "tests/support/circuit_config.h"
#include "tests/support/every_gate.h"
#include "tests/support/fatal.h"
#include "tests/support/plonk_fixture.h"
#include "tests/support/test_gate.h"

namespace {

using snark::fri::FriConfig;
using snark::fri::FriReductionStrategy;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::CommonCircuitData;
using snark::plonk::PoseidonGoldilocksConfig;
using snark::plonk::VerifierCircuitData;
using snark::util::serialization::Buffer;
using snark::util::serialization::Write;
using snark::util::serialization::gate_serialization::DefaultGateSerializer;
using lx_test::concat;
using lx_test::le64;

const DefaultGateSerializer kGates;

// Only the strategy varies between cases, so the bytes before the strategy tag are the same for
// all of them.
FriConfig fri_config(FriReductionStrategy strategy) {
  return FriConfig{.rate_bits = 3, .cap_height = 4, .proof_of_work_bits = 16, .reduction_strategy = strategy,
                   .num_query_rounds = 28};
}

TEST(FriConfigBytes, TheFixedExamplesAndTheirReadBack) {
  // The byte order differs from the order of the fields in the struct: rate bits, cap height and
  // query rounds as 8 bytes each, then the proof of work bits as 4, which makes 28 bytes.
  const std::vector<uint8_t> head = concat({le64(3), le64(4), le64(28), lx_test::le32(16)});
  struct Case {
    FriReductionStrategy strategy;
    std::vector<uint8_t> tail;
  };
  // The first tail byte is the strategy tag: 0 is a fixed list led by its length, 1 has two
  // numbers, and 2 has an option byte followed by a number only when that byte is 1.
  const Case cases[] = {
      {FriReductionStrategy::constant_arity_bits(4, 5), concat({{1}, le64(4), le64(5)})},
      {FriReductionStrategy::min_size(std::nullopt), {2, 0}},
      {FriReductionStrategy::min_size(7), concat({{2, 1}, le64(7)})},
      {FriReductionStrategy::fixed({1, 2}), concat({{0}, le64(2), le64(1), le64(2)})},
  };
  for (const Case& c : cases) {
    const FriConfig config = fri_config(c.strategy);
    Write out;
    out.write_fri_config(config);
    EXPECT_EQ(out.bytes(), concat({head, c.tail})) << snark::fri::to_string(config);
    // The full length is included, so one loop shows that each shorter prefix is refused and that
    // the whole reads back equal.
    for (size_t len = 0; len <= out.bytes().size(); ++len) {
      Buffer in(std::span<const uint8_t>(out.bytes().data(), len));
      const auto read = in.read_fri_config();
      EXPECT_EQ(read.ok(), len == out.bytes().size()) << snark::fri::to_string(config) << " cut at " << len;
      if (read.ok()) {
        EXPECT_EQ(*read, config);
      }
    }
  }
  Write example;
  example.write_fri_config(fri_config(FriReductionStrategy::constant_arity_bits(4, 5)));
  // The 28 common bytes, the tag and two 8-byte numbers: 28 + 1 + 16 = 45.
  EXPECT_EQ(example.bytes().size(), 45u);
}

TEST(FriConfigBytes, BadStrategyTagsAndOptionBytes) {
  const std::vector<uint8_t> head = concat({le64(3), le64(4), le64(28), lx_test::le32(16)});
  // Tags 3 and 255 lie outside 0 to 2, and an option byte must be 0 or 1. The last case adds a
  // full number after the bad option byte, so the refusal is not due to missing bytes.
  for (const std::vector<uint8_t>& tail : {std::vector<uint8_t>{3}, std::vector<uint8_t>{255}, std::vector<uint8_t>{2, 2},
                                            concat({{2, 3}, le64(7)})}) {
    const std::vector<uint8_t> bytes = concat({head, tail});
    Buffer in(bytes);
    EXPECT_FALSE(in.read_fri_config().ok());
  }
}

// Built circuits of every gate type.
template <class C>
std::unique_ptr<snark::plonk::CircuitData<C>> every_gate_circuit(bool zero_knowledge, bool with_table,
                                                                 uint64_t cap_height = 1) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config(zero_knowledge);
  config.fri_config.cap_height = cap_height;
  // Built with the commitment, so the cap written later holds real digests.
  return std::make_unique<snark::plonk::CircuitData<C>>(
      snark::plonk::build_with_options<C>(lx_test::every_gate_builder(config, with_table), true));
}

template <class C>
void expect_round_trips(const snark::plonk::CircuitData<C>& data, const char* what) {
  SCOPED_TRACE(what);
  const auto common_bytes = data.common.to_bytes(kGates);
  ASSERT_TRUE(common_bytes.ok());
  const auto common = CommonCircuitData::from_bytes(*common_bytes, kGates);
  ASSERT_TRUE(common.ok());
  EXPECT_EQ(*common, data.common);
  ASSERT_EQ(common->gates.size(), data.common.gates.size());
  // Ids are compared place by place, so the order of the gates must survive as well. The size
  // check before it keeps the index valid.
  for (size_t g = 0; g < common->gates.size(); ++g) EXPECT_EQ(common->gates[g]->id(), data.common.gates[g]->id());

  const VerifierCircuitData<C> verifier = data.verifier_data();
  const auto verifier_bytes = verifier.to_bytes(kGates);
  ASSERT_TRUE(verifier_bytes.ok());
  const auto read = VerifierCircuitData<C>::from_bytes(*verifier_bytes, kGates);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, verifier);

  // Bytes after the data are left unread.
  std::vector<uint8_t> longer = *verifier_bytes;
  longer.push_back(0xAB);
  // A read takes just the bytes it needs, so several values can follow one another in a buffer.
  // Only the extra byte remains.
  Buffer in(longer);
  ASSERT_TRUE(in.read_verifier_circuit_data<C>(kGates).ok());
  EXPECT_EQ(in.remaining(), 1u);

  // Tries each shorter length with a fresh buffer, so the end of input is met inside each field in
  // turn and must give an error every time.
  for (size_t len = 0; len < verifier_bytes->size(); ++len) {
    Buffer cut(std::span<const uint8_t>(verifier_bytes->data(), len));
    const auto refused = cut.read_verifier_circuit_data<C>(kGates);
    ASSERT_FALSE(refused.ok()) << "cut at " << len;
    EXPECT_EQ(refused.error().message(), "IoError");
  }
}

TEST(CircuitDataBytes, BuiltCircuitsRoundTrip) {
  const auto poseidon_table = every_gate_circuit<PoseidonGoldilocksConfig>(false, true);
  // Makes sure the circuit really has the table and the gates this test is meant to cover.
  ASSERT_EQ(poseidon_table->common.luts.size(), 1u);
  ASSERT_EQ(poseidon_table->common.gates.size(), 16u) << "every gate type";
  expect_round_trips(*poseidon_table, "Poseidon, every gate type and a table");
  expect_round_trips(*every_gate_circuit<Blake3GoldilocksConfig>(true, true), "Blake3, zero knowledge, a table");
  expect_round_trips(*every_gate_circuit<Blake3GoldilocksConfig>(true, false), "Blake3, zero knowledge, no table");
  const auto fixture = lx_test::build_plonk_fixture<Blake3GoldilocksConfig>({.zero_knowledge = true});
  expect_round_trips(fixture.data, "the PLONK fixture");
}

TEST(CircuitDataBytes, TheCapHeightIsWrittenFromTheCapLength) {
  const auto data = every_gate_circuit<Blake3GoldilocksConfig>(false, false, 4);
  // A cap of height 4 has 2^4 = 16 digests.
  ASSERT_EQ(data->verifier_part.fixed_columns_cap.len(), 16u);
  const auto bytes = data->verifier_data().to_bytes(kGates);
  ASSERT_TRUE(bytes.ok());
  // The data starts with the height and not with the number of digests: 4, not 16.
  EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->begin() + 8), le64(4));
  Write common;
  ASSERT_TRUE(common.write_common_circuit_data(data->common, kGates).ok());
  // h, 16 digests of 27 bytes, the 27-byte circuit digest, then the common data.
  EXPECT_EQ(bytes->size(), 8 + 17 * 27 + common.bytes().size());
  // The common data comes last and has the same bytes as when it is written alone.
  EXPECT_EQ(std::vector<uint8_t>(bytes->end() - common.bytes().size(), bytes->end()), common.bytes());

  VerifierCircuitData<Blake3GoldilocksConfig> three = data->verifier_data();
  // No height gives three digests. The configuration still says 4, so the stop shows that the
  // height comes from the cap's own length.
  three.verifier_part.fixed_columns_cap.digests.resize(3);
  Write out;
  EXPECT_FATAL((void)out.write_verifier_circuit_data(three, kGates), "Not a power of two: 3");
}

TEST(CircuitDataBytes, AGateTheSerializerDoesNotKnowEndsTheWrite) {
  const auto data = every_gate_circuit<PoseidonGoldilocksConfig>(false, false);
  CommonCircuitData common = data->common;
  // The unknown gate goes to the end of the list, after gates the serializer can write.
  common.gates.push_back(snark::gates::make_gate<lx_test::TestGate>(lx_test::TestGateShape{}));
  Write out;
  const platform::Status status = out.write_common_circuit_data(common, kGates);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "IoError");
  // The writer is not rolled back on an error, so a caller has to check the status before using
  // the bytes.
  EXPECT_FALSE(out.bytes().empty()) << "what was written stays";
  // The convenience call reports the same failure and hands out no partial bytes.
  EXPECT_FALSE(common.to_bytes(kGates).ok());
}

}  // namespace
