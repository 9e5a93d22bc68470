// The two cache keys: debug forms, byte forms and their bounds.
#include "proof/zk_pow/circuit/circuit_utils/circuit_keys.h"

#include <gtest/gtest.h>

#include "proof/platform/encoding.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "tests/support/demo_circuit.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zk_pow::circuit::circuit_utils::FirstCircuitKey;
using zk_pow::circuit::circuit_utils::SecondCircuitKey;

// Pins the byte layout, debug text, equality and hash of the two cache keys, so that a change to
// the stored format shows up here. The second key embeds the common data of a real circuit, which
// is built on first use, held in a function-local static and shared by the tests; they alter only
// copies of it. Keys are written, checked byte by byte and read back, then cut short or damaged to
// see which check refuses them.
const snark::plonk::CommonCircuitData& demo_common() {
  static const snark::plonk::CommonCircuitData common =
      snark::plonk::build_with_options<snark::plonk::PoseidonGoldilocksConfig>(lx_test::demo_circuit(false).builder,
                                                                                true)
          .common;
  return common;
}

// Turns success into the text "ok", so an unexpected success fails the string comparison instead
// of reading an error that is not there.
std::string error_of(const platform::Result<SecondCircuitKey>& r) { return r.ok() ? "ok" : r.error().message(); }

TEST(FirstCircuitKey, DebugFormAndLittleEndianFields) {
  const FirstCircuitKey key{13, 18, 2, 18, 3};
  EXPECT_EQ(to_string(key),
            "FirstCircuitKey { stark_degree_bits: 13, pow_bits_0: 18, rate_bits_0: 2, pow_bits_1: 18, rate_bits_1: 3 }");
  // The bytes of the first field all differ, so 0x08 at index 0 and 0x01 at index 7 fix the byte
  // order. Field i starts at 8 * i, and five fields make 40 bytes.
  const FirstCircuitKey wide{0x0102030405060708, 1, 2, 3, 0xFFFFFFFFFFFFFFFF};
  const auto bytes = wide.to_bytes();
  EXPECT_EQ(bytes[0], 0x08);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[16], 2);
  EXPECT_EQ(bytes[24], 3);
  EXPECT_EQ(bytes[39], 0xFF);
  EXPECT_EQ(FirstCircuitKey::from_bytes(bytes).value(), wide);
  EXPECT_EQ(FirstCircuitKey::from_bytes(std::span(bytes).first(39)).error().message(), "unexpected end of input");
}

TEST(SecondCircuitKey, BytesAreTheLowBitsTheLengthAndTheCommonData) {
  // 300 does not fit the single byte kept for it, so the key read back below holds 44 and is
  // compared with that, not with the key written.
  const SecondCircuitKey key{demo_common(), 300, 7};
  const Bytes bytes = key.to_bytes().value();
  const Bytes common = demo_common().to_bytes(snark::util::serialization::gate_serialization::DefaultGateSerializer{}).value();
  // Six bytes precede the common data: one for each bit count and four for the length.
  ASSERT_EQ(bytes.size(), 6 + common.size());
  EXPECT_EQ(bytes[0], 44);  // 300 mod 256
  EXPECT_EQ(bytes[1], 7);
  EXPECT_EQ(platform::encoding::load_le<uint32_t>(bytes.data() + 2), common.size());
  EXPECT_TRUE(std::equal(common.begin(), common.end(), bytes.begin() + 6));
  EXPECT_EQ(SecondCircuitKey::serialized_len(bytes).value(), bytes.size());

  const SecondCircuitKey back = SecondCircuitKey::from_bytes(bytes).value();
  EXPECT_EQ(back, (SecondCircuitKey{demo_common(), 44, 7}));
  // The reader stops at the length it was given, so bytes after the key do not disturb it.
  Bytes longer = bytes;
  longer.insert(longer.end(), {9, 9, 9});
  EXPECT_EQ(SecondCircuitKey::from_bytes(longer).value(), back);

  const std::string debug = to_string(key);
  EXPECT_EQ(debug.rfind("SecondCircuitKey { first_circuit: CommonCircuitData { config: CircuitConfig {", 0), 0u);
  EXPECT_TRUE(debug.ends_with(" }, pow_bits_2: 300, rate_bits_2: 7 }")) << debug;
}

TEST(SecondCircuitKey, ReadersCheckTheirOwnBounds) {
  // Only the six leading bytes are needed here: length 0x10 is 16, and 6 + 16 = 22, though no
  // common data follows.
  EXPECT_EQ(SecondCircuitKey::serialized_len(Bytes{12, 0, 0x10, 0, 0, 0}).value(), 22u);
  EXPECT_EQ(SecondCircuitKey::serialized_len(Bytes{12, 0, 0x10, 0, 0}).error().message(), "truncated SecondCircuitKey");
  const Bytes bytes = SecondCircuitKey{demo_common(), 22, 7}.to_bytes().value();
  EXPECT_EQ(error_of(SecondCircuitKey::from_bytes(std::span(bytes).first(5))), "truncated SecondCircuitKey");
  EXPECT_EQ(error_of(SecondCircuitKey::from_bytes(std::span(bytes).first(bytes.size() - 1))),
            "truncated SecondCircuitKey");
  Bytes near_4g = bytes;
  near_4g[5] = 0xFF;  // n above 2^24: more than the bytes hold
  EXPECT_EQ(error_of(SecondCircuitKey::from_bytes(near_4g)), "truncated SecondCircuitKey");
  Bytes short_common = bytes;
  // A length of 3 lies within the bytes present, so the bounds check passes and the parser of the
  // common data is what fails.
  short_common[2] = 3;
  short_common[3] = short_common[4] = short_common[5] = 0;
  EXPECT_EQ(error_of(SecondCircuitKey::from_bytes(short_common)), "Failed to deserialize first_circuit");
}

TEST(SecondCircuitKey, EqualKeysHashEqualAndEveryFieldTakesPartInEquality) {
  const SecondCircuitKey key{demo_common(), 22, 7};
  // Unequal keys may share a hash; equality must then tell them apart, which is why it has to
  // compare the shifts too.
  SecondCircuitKey other_shifts = key;
  other_shifts.first_circuit.k_is[0] += snark_field::GoldilocksField::ONE;
  SecondCircuitKey other_rate = key;
  other_rate.rate_bits_2 = 6;
  const zk_pow::circuit::circuit_utils::SecondCircuitKeyHash hash;
  EXPECT_EQ(hash(key), hash(SecondCircuitKey{demo_common(), 22, 7}));
  EXPECT_NE(key, other_shifts);
  EXPECT_EQ(hash(key), hash(other_shifts));  // the hash reads six numbers, not the shifts
  EXPECT_NE(key, other_rate);
}

}  // namespace
