// The gate serializer: the fixed byte vectors, every gate type read back to an equal id
// from exactly its bytes (and from no shorter prefix), bad tags, and the refusal, with its
// log line, of a gate type it does not know; a list written at once (the default
// serializer's and the one-gate-at-a-time default of the interface) is its gates' bytes
// one after another, up to the first refused gate.
#include "proof/snark/snark/gates/gate_serialization.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/byte_forms.h"
#include "tests/support/circuit_config.h"
#include "tests/support/every_gate.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_gate.h"

namespace {

using snark::gates::GateRef;
using snark::gates::make_gate;
using snark::util::serialization::Buffer;
using snark::util::serialization::Write;
using snark::util::serialization::gate_serialization::DefaultGateSerializer;
using snark::util::serialization::gate_serialization::GateSerializer;

// A serializer that writes single gates only, so that its lists go through the interface's
// own list writer.
class OneGateAtATime final : public GateSerializer {
 public:
  // Both overrides forward to the default serializer, so single gates give the same bytes and
  // errors. write_gates() must stay without an override here, or the interface's own version would
  // no longer be tested.
  snark::util::serialization::IoResult<GateRef> read_gate(Buffer& src,
                                                          const snark::plonk::CommonCircuitData& common) const override {
    return DefaultGateSerializer().read_gate(src, common);
  }
  platform::Status write_gate(Write& dst, const GateRef& gate,
                              const snark::plonk::CommonCircuitData& common) const override {
    return DefaultGateSerializer().write_gate(dst, gate, common);
  }
};

// The common data the gates are written against: 135 wires, one table.
struct GateContext {
  snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  snark::gates::LookupTable table =
      std::make_shared<const std::vector<snark::gates::LookupEntry>>(lx_test::linear_entries(10));
  // The same table goes into the common data here and into the list of gates in the tests, so both
  // refer to the same entries. The members are already initialized when this body runs.
  GateContext() { common.luts = {table}; }
};

std::vector<uint8_t> written(const GateRef& gate, const snark::plonk::CommonCircuitData& common) {
  Write out;
  // A failed write is reported but doesn't stop the caller, since a fatal assertion can't be used
  // in a function that returns a value.
  EXPECT_TRUE(DefaultGateSerializer().write_gate(out, gate, common).ok()) << gate->id();
  return out.take();
}

TEST(GateSerializer, FixedVectors) {
  const GateContext ctx;
  // The tag is four little-endian bytes, and NoopGate has no parameters to follow it.
  EXPECT_EQ(written(make_gate<snark::gates::NoopGate>(), ctx.common), (std::vector<uint8_t>{9, 0, 0, 0}));
  // Tag 13 and three eight-byte parameters, 28 bytes in all.
  EXPECT_EQ(written(make_gate<snark::gates::RandomAccessGate>(2, 3, 1), ctx.common),
            lx_test::concat({{0x0D, 0, 0, 0}, lx_test::le64(2), lx_test::le64(3), lx_test::le64(1)}));
  const std::vector<uint8_t> constant = lx_test::concat({{3, 0, 0, 0}, lx_test::le64(2)});
  EXPECT_EQ(written(make_gate<snark::gates::ConstantGate>(2), ctx.common), constant);
  Buffer in(constant);
  const auto read = DefaultGateSerializer().read_gate(in, ctx.common);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ((*read)->id(), "ConstantGate { num_consts: 2 }");
}

TEST(GateSerializer, BadTagsAndShortFields) {
  const GateContext ctx;
  // Tags run from 0 to 15, so 16 is the first unknown one and 0xFFFFFFFF the largest. The third
  // entry ends inside the tag; the last has the valid tag 0 but only 7 bytes of the field after
  // it.
  const std::vector<std::vector<uint8_t>> refused = {
      {16, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF},
      {9, 0, 0},
      lx_test::concat({{0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7}}),
  };
  for (const std::vector<uint8_t>& bytes : refused) {
    Buffer in(bytes);
    const auto read = DefaultGateSerializer().read_gate(in, ctx.common);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), "IoError");
  }
}

TEST(GateSerializer, EveryGateTypeReadsBackFromExactlyItsBytes) {
  const GateContext ctx;
  const std::vector<GateRef> gates = lx_test::one_gate_of_each_type(ctx.common.config, ctx.table);
  ASSERT_EQ(gates.size(), 16u);
  // A gate's position in the list has to be its tag, so the order of one_gate_of_each_type()
  // matters.
  for (uint32_t tag = 0; tag < gates.size(); ++tag) {
    const GateRef& gate = gates[tag];
    const std::vector<uint8_t> bytes = written(gate, ctx.common);
    // Fatal, because the next line reads four bytes from the start.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), lx_test::le32(tag)) << gate->id();
    Buffer in(bytes);
    const auto read = DefaultGateSerializer().read_gate(in, ctx.common);
    ASSERT_TRUE(read.ok()) << gate->id();
    EXPECT_EQ((*read)->id(), gate->id());
    // An id is only what a gate says of itself, so as_any() is compared as well.
    EXPECT_EQ((*read)->as_any(), gate->as_any());
    EXPECT_EQ(in.remaining(), 0u) << gate->id();
    // Every shorter length is tried, from the empty input to one byte less than the record. The
    // first four cuts fall inside the tag, the later ones inside the parameters.
    for (size_t len = 0; len < bytes.size(); ++len) {
      Buffer cut(std::span<const uint8_t>(bytes.data(), len));
      EXPECT_FALSE(DefaultGateSerializer().read_gate(cut, ctx.common).ok()) << gate->id() << " cut at " << len;
    }
  }
}

TEST(GateSerializer, AnUnknownGateTypeIsRefusedAndLogged) {
  const GateContext ctx;
  // It claims to be a NoopGate; the serializer goes by its concrete type.
  const GateRef gate = make_gate<lx_test::TestGate>(lx_test::TestGateShape{});
  // The capture has to exist before the write, or the log line would be missed.
  lx_test::LogCapture capture(platform::LogLevelFilter::kError);
  Write out;
  const platform::Status status = DefaultGateSerializer().write_gate(out, gate, ctx.common);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "IoError");
  // The refusal must come before the tag is written, so the output stays empty.
  EXPECT_TRUE(out.bytes().empty());
  EXPECT_EQ(capture.records(),
            (std::vector<lx_test::LogRecord>{
                {platform::LogLevel::kError, "snark::util::serialization::gate_serialization::default",
                 "attempted to serialize gate with id `" + gate->id() +
                     "` which is unsupported by this gate serializer"}}));
}

TEST(GateSerializer, AListIsItsGatesOneAfterAnotherUpToTheFirstRefused) {
  const GateContext ctx;
  std::vector<GateRef> gates = lx_test::one_gate_of_each_type(ctx.common.config, ctx.table);
  std::vector<uint8_t> expected;
  for (const GateRef& gate : gates) {
    const std::vector<uint8_t> bytes = written(gate, ctx.common);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  // Taken before the two gates below are added, so it counts only the gates that can be written.
  const size_t kept = gates.size();
  gates.push_back(make_gate<lx_test::TestGate>(lx_test::TestGateShape{}));
  // A valid gate after the refused one: a writer that skipped the refused gate and went on would
  // add its bytes and fail the last check in the loop.
  gates.push_back(gates.front());
  lx_test::LogCapture capture(platform::LogLevelFilter::kError);
  const DefaultGateSerializer whole_list;
  const OneGateAtATime one_by_one;
  // The casts give both pointers one type, which the braced list needs.
  for (const GateSerializer* serializer : {static_cast<const GateSerializer*>(&whole_list),
                                           static_cast<const GateSerializer*>(&one_by_one)}) {
    Write out;
    EXPECT_TRUE(serializer->write_gates(out, std::span<const GateRef>(gates.data(), kept), ctx.common).ok());
    EXPECT_EQ(out.bytes(), expected);
    Write stopped;
    // The whole list this time, so writing fails at index kept.
    const platform::Status status = serializer->write_gates(stopped, gates, ctx.common);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "IoError");
    EXPECT_EQ(stopped.bytes(), expected) << "the gates before the refused one stay, none after it";
  }
  // The capture spans both serializers. Each refuses the unknown gate once, and the lists without
  // it log nothing, which makes 2 records.
  EXPECT_EQ(capture.records().size(), 2u);
}

}  // namespace
