// The table of the gate types: each row is filled from the type's own reader (deserialize),
// writer (serialize) and, where the type has one, fit check (check_fit).
#include "proof/snark/snark/gates/gate_registry.h"

#include <iterator>
#include <type_traits>
#include <utility>

#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/arithmetic_extension.h"
#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/gates/constant.h"
#include "proof/snark/snark/gates/coset_interpolation.h"
#include "proof/snark/snark/gates/exponentiation.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/gates/lookup.h"
#include "proof/snark/snark/gates/lookup_table.h"
#include "proof/snark/snark/gates/multiplication_extension.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/gates/public_input.h"
#include "proof/snark/snark/gates/random_access.h"
#include "proof/snark/snark/gates/reducing.h"
#include "proof/snark/snark/gates/reducing_extension.h"

namespace snark::gates {
namespace {

namespace serialization = ::snark::util::serialization;

// The gate type's own reader, wrapped in a new shared handle. The gates without fields read
// nothing and cannot fail.
template <class G>
serialization::IoResult<GateRef> read_as(serialization::Buffer& src, const plonk::CommonCircuitData& common) {
  if constexpr (std::is_same_v<decltype(G::deserialize(src, common)), G>) {
    return make_gate<G>(G::deserialize(src, common));
  } else {
    serialization::IoResult<G> gate = G::deserialize(src, common);
    if (!gate.ok()) return std::move(gate).error();
    return make_gate<G>(std::move(gate).value());
  }
}

// The type is known here, so its serialize is called directly.
template <class G>
platform::Status write_as(serialization::Write& dst, const Gate& gate, const plonk::CommonCircuitData& common) {
  return static_cast<const G&>(gate).G::serialize(dst, common);
}

// A type with bounds of its own declares check_fit; the others have none to check. A
// check_fit of another form stops the build rather than going unnoticed.
template <class G>
platform::Status fit_as(const Gate& gate, const plonk::CircuitConfig& config, uint64_t degree_bits) {
  if constexpr (requires { &G::check_fit; }) {
    static_assert(std::is_same_v<decltype(&G::check_fit),
                                 platform::Status (G::*)(const plonk::CircuitConfig&, uint64_t) const>,
                  "check_fit has the form gate_fit.h gives");
    return static_cast<const G&>(gate).check_fit(config, degree_bits);
  } else {
    return platform::ok_status();
  }
}

template <class G>
GateRegistryEntry row() {
  static_assert(std::is_final_v<G>, "a registered type is final, so its exact type is its only type");
  return GateRegistryEntry{&typeid(G), &read_as<G>, &write_as<G>, &fit_as<G>};
}

// The table: one row per gate type, the row's position being the type's tag.
const GateRegistryEntry kRegistry[] = {
    row<ArithmeticGate>(),           // 0
    row<ArithmeticExtensionGate>(),  // 1
    row<BaseSumGate>(),              // 2
    row<ConstantGate>(),             // 3
    row<CosetInterpolationGate>(),   // 4
    row<ExponentiationGate>(),       // 5
    row<LookupGate>(),               // 6
    row<LookupTableGate>(),          // 7
    row<MulExtensionGate>(),         // 8
    row<NoopGate>(),                 // 9
    row<PoseidonMdsGate>(),          // 10
    row<PoseidonGate>(),             // 11
    row<PublicInputGate>(),          // 12
    row<RandomAccessGate>(),         // 13
    row<ReducingExtensionGate>(),    // 14
    row<ReducingGate>(),             // 15
};

static_assert(std::size(kRegistry) == serialization::gate_serialization::kNumGateTags);

}  // namespace

std::span<const GateRegistryEntry> gate_registry() { return kRegistry; }

const GateRegistryEntry* registered_row(const Gate& gate) {
  const std::type_info& type = typeid(gate);
  for (const GateRegistryEntry& entry : kRegistry) {
    if (*entry.type == type) return &entry;
  }
  return nullptr;
}

std::optional<uint32_t> registered_tag(const Gate& gate) {
  const GateRegistryEntry* entry = registered_row(gate);
  if (entry == nullptr) return std::nullopt;
  return static_cast<uint32_t>(entry - std::begin(kRegistry));
}

}  // namespace snark::gates
