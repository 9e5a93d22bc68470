#include "proof/snark/snark/gates/gate_serialization.h"

#include <array>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "proof/platform/log.h"
#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/arithmetic_extension.h"
#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/gates/constant.h"
#include "proof/snark/snark/gates/coset_interpolation.h"
#include "proof/snark/snark/gates/exponentiation.h"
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

namespace snark::util::serialization::gate_serialization {
namespace {

using ReadFn = IoResult<gates::GateRef> (*)(Buffer&, const plonk::CommonCircuitData&);

// The gate type's own reader, wrapped in a new shared handle. The gates without fields read
// nothing and cannot fail.
template <class G>
IoResult<gates::GateRef> read_as(Buffer& src, const plonk::CommonCircuitData& common) {
  if constexpr (std::is_same_v<decltype(G::deserialize(src, common)), G>) {
    return gates::make_gate<G>(G::deserialize(src, common));
  } else {
    IoResult<G> gate = G::deserialize(src, common);
    if (!gate.ok()) return std::move(gate).error();
    return gates::make_gate<G>(std::move(gate).value());
  }
}

// The gate types in tag order: a type's tag is its position.
template <class... G>
struct GateTypes {};
using GatesByTag = GateTypes<gates::ArithmeticGate,           // 0
                             gates::ArithmeticExtensionGate,  // 1
                             gates::BaseSumGate,              // 2
                             gates::ConstantGate,             // 3
                             gates::CosetInterpolationGate,   // 4
                             gates::ExponentiationGate,       // 5
                             gates::LookupGate,               // 6
                             gates::LookupTableGate,          // 7
                             gates::MulExtensionGate,         // 8
                             gates::NoopGate,                 // 9
                             gates::PoseidonMdsGate,          // 10
                             gates::PoseidonGate,             // 11
                             gates::PublicInputGate,          // 12
                             gates::RandomAccessGate,         // 13
                             gates::ReducingExtensionGate,    // 14
                             gates::ReducingGate>;            // 15

template <class G, class... Gs>
constexpr uint32_t position_in(GateTypes<Gs...>) {
  uint32_t position = 0;
  const bool found = ((std::is_same_v<G, Gs> || (++position, false)) || ...);
  return found ? position : kNumGateTags;
}

template <class G>
constexpr uint32_t kTagOf = position_in<G>(GatesByTag{});

template <class... Gs>
constexpr std::array<ReadFn, sizeof...(Gs)> readers_by_tag(GateTypes<Gs...>) {
  return {&read_as<Gs>...};
}

// Indexed by tag.
constexpr std::array<ReadFn, kNumGateTags> kReadersByTag = readers_by_tag(GatesByTag{});

void log_unsupported(const gates::Gate& gate) {
  if (!platform::log_enabled(platform::LogLevel::kError)) return;
  platform::log_message(platform::LogLevel::kError, kDefaultGateSerializerLogTarget,
                        "attempted to serialize gate with id `" + gate.id() +
                            "` which is unsupported by this gate serializer");
}

// The tag and fields of `gate`, which reported G's kind; a gate of another type (which may
// report any kind) is refused. The type is known here, so its serialize is called directly.
template <class G>
platform::Status write_as(Write& dst, const gates::Gate& gate, const plonk::CommonCircuitData& common) {
  static_assert(kTagOf<G> < kNumGateTags);
  if (typeid(gate) != typeid(G)) {
    log_unsupported(gate);
    return IoError();
  }
  dst.write_u32(kTagOf<G>);
  return static_cast<const G&>(gate).G::serialize(dst, common);
}

// The tag and fields of one gate of the sixteen types. The kind a gate reports names the one
// candidate type.
platform::Status write_known_gate(Write& dst, const gates::Gate& concrete, const plonk::CommonCircuitData& common) {
  using gates::GateKind;
  switch (concrete.as_any()) {
    case GateKind::kArithmetic: return write_as<gates::ArithmeticGate>(dst, concrete, common);
    case GateKind::kArithmeticExtension: return write_as<gates::ArithmeticExtensionGate>(dst, concrete, common);
    case GateKind::kBaseSum: return write_as<gates::BaseSumGate>(dst, concrete, common);
    case GateKind::kConstant: return write_as<gates::ConstantGate>(dst, concrete, common);
    case GateKind::kCosetInterpolation: return write_as<gates::CosetInterpolationGate>(dst, concrete, common);
    case GateKind::kExponentiation: return write_as<gates::ExponentiationGate>(dst, concrete, common);
    case GateKind::kLookup: return write_as<gates::LookupGate>(dst, concrete, common);
    case GateKind::kLookupTable: return write_as<gates::LookupTableGate>(dst, concrete, common);
    case GateKind::kMulExtension: return write_as<gates::MulExtensionGate>(dst, concrete, common);
    case GateKind::kNoop: return write_as<gates::NoopGate>(dst, concrete, common);
    case GateKind::kPoseidonMds: return write_as<gates::PoseidonMdsGate>(dst, concrete, common);
    case GateKind::kPoseidon: return write_as<gates::PoseidonGate>(dst, concrete, common);
    case GateKind::kPublicInput: return write_as<gates::PublicInputGate>(dst, concrete, common);
    case GateKind::kRandomAccess: return write_as<gates::RandomAccessGate>(dst, concrete, common);
    case GateKind::kReducingExtension: return write_as<gates::ReducingExtensionGate>(dst, concrete, common);
    case GateKind::kReducing: return write_as<gates::ReducingGate>(dst, concrete, common);
  }
  log_unsupported(concrete);
  return IoError();
}

}  // namespace

platform::Status GateSerializer::write_gates(Write& dst, std::span<const gates::GateRef> list,
                                             const plonk::CommonCircuitData& common) const {
  for (const gates::GateRef& gate : list) LX_TRY_STATUS(write_gate(dst, gate, common));
  return platform::ok_status();
}

IoResult<gates::GateRef> DefaultGateSerializer::read_gate(Buffer& src, const plonk::CommonCircuitData& common) const {
  LX_TRY_ASSIGN(const uint32_t tag, src.read_u32());
  if (tag >= kNumGateTags) return IoError();
  return kReadersByTag[tag](src, common);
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
