// The registry of the circuit layer's gate types: one row per type, in tag order (a type's
// serialized tag is its position), holding the type, its reader and writer, and its fit
// check. The gate serializer reads a tag through the row at that position and finds a
// gate's row by its concrete type; the checks of read common circuit data find the fit
// check the same way. So a new gate type adds its own file and one row to the table in
// gate_registry.cpp. The table is immutable: safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <typeinfo>

#include "proof/platform/error.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
struct CircuitConfig;
struct CommonCircuitData;
}  // namespace snark::plonk

namespace snark::gates {

struct GateRegistryEntry {
  // The concrete gate type of the row.
  const std::type_info* type;
  // A new shared gate of the type read from `src` (its fields, after the tag), given the
  // common data read so far; IoError for fields the type's reader refuses.
  ::snark::util::serialization::IoResult<GateRef> (*read)(::snark::util::serialization::Buffer& src,
                                                          const plonk::CommonCircuitData& common);
  // Appends the fields (not the tag) of `gate`, which is of the row's type.
  platform::Status (*write)(::snark::util::serialization::Write& dst, const Gate& gate,
                            const plonk::CommonCircuitData& common);
  // The type's bounds for `gate`, of the row's type, in a circuit of the configuration and
  // 2^degree_bits rows, checked before any of the gate's counts is taken (gate_fit.h):
  // the type's own check_fit, or success for a type without one.
  platform::Status (*check_fit)(const Gate& gate, const plonk::CircuitConfig& config, uint64_t degree_bits);
};

// Every registered gate type in tag order.
std::span<const GateRegistryEntry> gate_registry();

// The row of the gate's concrete type, or null for a type the registry does not hold.
const GateRegistryEntry* registered_row(const Gate& gate);

// The tag of the gate's concrete type, or none for a type the registry does not hold.
std::optional<uint32_t> registered_tag(const Gate& gate);

}  // namespace snark::gates
