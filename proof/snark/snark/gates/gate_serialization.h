// The gate serializer: GateSerializer maps a circuit's gates to a type tag and their fields
// and back; DefaultGateSerializer knows exactly the sixteen gate types of the circuit layer,
// the rows of the gate registry (gate_registry.h: tag 0 ArithmeticGate .. 15 ReducingGate,
// alphabetical except PoseidonMdsGate 10 and PoseidonGate 11). A gate's bytes are its tag as a 32-bit little-endian integer followed
// by what the gate's own serialize writes. Serializers hold no state: safe from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "proof/platform/error.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
struct CommonCircuitData;
}  // namespace snark::plonk

namespace snark::util::serialization::gate_serialization {

// The target of the serializer's log line (the serializer's module path).
inline constexpr const char* kDefaultGateSerializerLogTarget =
    "snark::util::serialization::gate_serialization::default";
// Tags at or above this name no gate type.
inline constexpr uint32_t kNumGateTags = 16;

class GateSerializer {
 public:
  virtual ~GateSerializer() = default;
  // A new shared gate read from `src`, given the common data read so far (the lookup gates
  // take their table from its luts); IoError for a short buffer, an unknown tag or a field
  // the gate's reader refuses. The position is left after the bytes consumed.
  virtual IoResult<gates::GateRef> read_gate(Buffer& src, const plonk::CommonCircuitData& common) const = 0;
  // Appends the gate's tag and fields; IoError (nothing appended) for a gate type the
  // serializer does not know, or the gate's own error.
  virtual platform::Status write_gate(Write& dst, const gates::GateRef& gate,
                                      const plonk::CommonCircuitData& common) const = 0;
  // Appends each gate of `list` in order as write_gate does; the first refused ends the
  // write with its error, leaving the gates before it appended. The default calls
  // write_gate per gate; a serializer may write the whole list in one call.
  virtual platform::Status write_gates(Write& dst, std::span<const gates::GateRef> list,
                                       const plonk::CommonCircuitData& common) const;
};

// The serializer of the circuit layer's sixteen gate types. A gate of any other type is
// refused on writing with the error-level log line "attempted to serialize gate with id
// `<id>` which is unsupported by this gate serializer" under
// kDefaultGateSerializerLogTarget. (Its module would be `...::gate_serialization::default`,
// a name C++ reserves, so it lives in gate_serialization itself.)
class DefaultGateSerializer final : public GateSerializer {
 public:
  IoResult<gates::GateRef> read_gate(Buffer& src, const plonk::CommonCircuitData& common) const override;
  platform::Status write_gate(Write& dst, const gates::GateRef& gate,
                              const plonk::CommonCircuitData& common) const override;
  platform::Status write_gates(Write& dst, std::span<const gates::GateRef> list,
                               const plonk::CommonCircuitData& common) const override;
};

}  // namespace snark::util::serialization::gate_serialization
