// libFuzzer target: the byte readers of the hashing and reducing gates must never crash or
// allocate beyond the configuration: the first input byte picks the reader and the wire
// count of the configuration, the rest is the gate's byte form. A gate that is read must
// fit the configuration, evaluate one zero row without stopping, and write back exactly
// the bytes it consumed.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/gates/reducing.h"
#include "proof/snark/snark/gates/reducing_extension.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/circuit_config.h"

namespace {

using snark::util::serialization::Buffer;
using snark::util::serialization::Write;

void require(bool condition) {
  if (!condition) std::abort();
}

std::shared_ptr<const snark::gates::Gate> read_gate(uint8_t which, Buffer& b, const snark::plonk::CommonCircuitData& c) {
  switch (which % 4) {
    case 0: {
      auto g = snark::gates::ReducingGate::deserialize(b, c);
      return g.ok() ? std::make_shared<snark::gates::ReducingGate>(*g) : nullptr;
    }
    case 1: {
      auto g = snark::gates::ReducingExtensionGate::deserialize(b, c);
      return g.ok() ? std::make_shared<snark::gates::ReducingExtensionGate>(*g) : nullptr;
    }
    case 2:
      return std::make_shared<snark::gates::PoseidonGate>(snark::gates::PoseidonGate::deserialize(b, c));
    default:
      return std::make_shared<snark::gates::PoseidonMdsGate>(snark::gates::PoseidonMdsGate::deserialize(b, c));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  common.config.num_wires = data[0] >> 2;  // 0 .. 63 wires
  Buffer b(std::span<const uint8_t>(data + 1, size - 1));
  const std::shared_ptr<const snark::gates::Gate> gate = read_gate(data[0], b, common);
  if (!gate) return 0;
  const bool fits = gate->num_wires() <= common.config.num_wires;
  const bool fixed_width = gate->as_any() == snark::gates::GateKind::kPoseidon ||
                           gate->as_any() == snark::gates::GateKind::kPoseidonMds;
  require(fits || fixed_width);
  if (!fits) return 0;

  const std::vector<snark_field::GoldilocksField> wires(gate->num_wires());
  const snark::hash::HashOut pi_hash{};
  const std::vector<snark_field::GoldilocksField> constraints =
      gate->eval_unfiltered_base_batch(snark::plonk::EvaluationVarsBaseBatch(1, {}, wires, &pi_hash));
  require(constraints.size() == gate->num_constraints());

  Write w;
  require(gate->serialize(w, common).ok());
  require(std::span<const uint8_t>(w.bytes()).size() == b.pos());
  for (size_t i = 0; i < b.pos(); ++i) require(w.bytes()[i] == data[1 + i]);
  return 0;
}
