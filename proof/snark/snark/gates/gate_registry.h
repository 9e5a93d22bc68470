// The registry of the circuit layer's gate types: one row per type, in tag order (a type's
// serialized tag is its position), holding the type and its reader and writer. The gate
// serializer reads a tag through the row at that position and finds a gate's row by its
// concrete type, so a new gate type adds its own file and one row to the table in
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
};

// Every registered gate type in tag order.
std::span<const GateRegistryEntry> gate_registry();

// The tag of the gate's concrete type, or none for a type the registry does not hold.
std::optional<uint32_t> registered_tag(const Gate& gate);

}  // namespace snark::gates
