// libFuzzer target: the readers of common circuit data, of verifier data in both hash
// configurations and of single gates must never crash, leak or allocate beyond what the
// input holds; whatever they accept must write back exactly the bytes they consumed (one
// circuit, one encoding), which read back to equal data.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/circuit_data_input.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/util/serialization.h"

namespace {

using snark::util::serialization::Buffer;
using snark::util::serialization::Write;
using snark::util::serialization::gate_serialization::DefaultGateSerializer;

const DefaultGateSerializer kGates;

void require(bool condition) {
  if (!condition) std::abort();
}

// The writer's bytes are the bytes the reader consumed.
void require_same_bytes(const Write& out, const Buffer& in) {
  const std::vector<uint8_t>& written = out.bytes();
  require(written.size() == in.pos());
  for (size_t i = 0; i < written.size(); ++i) require(written[i] == in.bytes()[i]);
}

void common_round_trip(Buffer& in) {
  const auto read = in.read_common_circuit_data(kGates);
  if (!read.ok()) return;
  Write out;
  require(out.write_common_circuit_data(*read, kGates).ok());
  require_same_bytes(out, in);
  Buffer again(out.bytes());
  const auto reread = again.read_common_circuit_data(kGates);
  require(reread.ok() && *reread == *read && again.remaining() == 0);
}

template <class C>
void verifier_round_trip(Buffer& in) {
  const auto read = in.read_verifier_circuit_data<C>(kGates);
  if (!read.ok()) return;
  Write out;
  require(out.write_verifier_circuit_data<C>(*read, kGates).ok());
  require_same_bytes(out, in);
  Buffer again(out.bytes());
  const auto reread = again.read_verifier_circuit_data<C>(kGates);
  require(reread.ok() && *reread == *read && again.remaining() == 0);
}

void gate_round_trip(Buffer& in) {
  const snark::plonk::CommonCircuitData& common = lx_fuzz::gate_context();
  const auto read = kGates.read_gate(in, common);
  if (!read.ok()) return;
  Write out;
  require(kGates.write_gate(out, *read, common).ok());
  require_same_bytes(out, in);
  Buffer again(out.bytes());
  const auto reread = kGates.read_gate(again, common);
  require(reread.ok() && (*reread)->id() == (*read)->id() && again.remaining() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Buffer in(std::span<const uint8_t>(data + 1, size - 1));
  switch (data[0] % lx_fuzz::kNumCircuitDataReaders) {
    case lx_fuzz::kCommonData: common_round_trip(in); break;
    case lx_fuzz::kPoseidonVerifierData: verifier_round_trip<snark::plonk::PoseidonGoldilocksConfig>(in); break;
    case lx_fuzz::kBlake3VerifierData: verifier_round_trip<snark::plonk::Blake3GoldilocksConfig>(in); break;
    default: gate_round_trip(in); break;
  }
  require(in.pos() <= in.len());
  return 0;
}
