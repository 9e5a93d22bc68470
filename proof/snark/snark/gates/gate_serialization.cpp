#include "proof/snark/snark/gates/gate_serialization.h"

#include <optional>
#include <string>

#include "proof/platform/log.h"
#include "proof/snark/snark/gates/gate_registry.h"

namespace snark::util::serialization::gate_serialization {
namespace {

void log_unsupported(const gates::Gate& gate) {
  if (!platform::log_enabled(platform::LogLevel::kError)) return;
  platform::log_message(platform::LogLevel::kError, kDefaultGateSerializerLogTarget,
                        "attempted to serialize gate with id `" + gate.id() +
                            "` which is unsupported by this gate serializer");
}

// The tag and fields of a gate of one of the registered types, found by its concrete type;
// a gate of any other type is refused.
platform::Status write_known_gate(Write& dst, const gates::Gate& gate, const plonk::CommonCircuitData& common) {
  const std::optional<uint32_t> tag = gates::registered_tag(gate);
  if (!tag.has_value()) {
    log_unsupported(gate);
    return IoError();
  }
  dst.write_u32(*tag);
  return gates::gate_registry()[*tag].write(dst, gate, common);
}

}  // namespace

platform::Status GateSerializer::write_gates(Write& dst, std::span<const gates::GateRef> list,
                                             const plonk::CommonCircuitData& common) const {
  for (const gates::GateRef& gate : list) LX_TRY_STATUS(write_gate(dst, gate, common));
  return platform::ok_status();
}

IoResult<gates::GateRef> DefaultGateSerializer::read_gate(Buffer& src, const plonk::CommonCircuitData& common) const {
  LX_TRY_ASSIGN(const uint32_t tag, src.read_u32());
  if (tag >= gates::gate_registry().size()) return IoError();
  return gates::gate_registry()[tag].read(src, common);
}

platform::Status DefaultGateSerializer::write_gate(Write& dst, const gates::GateRef& gate,
                                                   const plonk::CommonCircuitData& common) const {
  return write_known_gate(dst, *gate, common);
}

// The whole list in one call: a circuit's gates are many small records, and a virtual
// call per gate would cost about as much as writing it.
platform::Status DefaultGateSerializer::write_gates(Write& dst, std::span<const gates::GateRef> list,
                                                    const plonk::CommonCircuitData& common) const {
  for (const gates::GateRef& gate : list) LX_TRY_STATUS(write_known_gate(dst, *gate, common));
  return platform::ok_status();
}

}  // namespace snark::util::serialization::gate_serialization
