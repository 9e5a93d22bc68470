/*
 * Stores a gate as a u32 tag followed by the gate's own fields, and reads it back through a table
 * indexed by that tag. The writer goes the other way, from the reported kind to a tag, and then
 * confirms the concrete type against the same table. The switch and the table must therefore
 * agree, and since tags are part of the byte form, renumbering them changes what existing bytes
 * mean.
 */
#include "proof/snark/snark/util/gate_serialization.h"

#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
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
  // The branch is picked at compile time from the return type of G::deserialize: a plain G is
  // wrapped directly, while an IoResult<G> must be checked first.
  if constexpr (std::is_same_v<decltype(G::deserialize(src, common)), G>) {
    return gates::make_gate<G>(G::deserialize(src, common));
  } else {
    IoResult<G> gate = G::deserialize(src, common);
    if (!gate.ok()) return std::move(gate).error();
    return gates::make_gate<G>(std::move(gate).value());
  }
}

// One row serves both directions: the reader calls read, and the writer compares type with the
// gate in hand.
struct TagEntry {
  std::type_index type;
  ReadFn read;
};

template <class G>
TagEntry entry() {
  return TagEntry{std::type_index(typeid(G)), &read_as<G>};
}

// Indexed by tag.
const std::array<TagEntry, kNumGateTags>& tag_table() {
  // Built once, on first use. An entry's position is its tag, so order matters. std::type_index
  // has no default constructor, so a table with too few entries does not compile.
  static const std::array<TagEntry, kNumGateTags> table = {
      entry<gates::ArithmeticGate>(),         // 0
      entry<gates::ArithmeticExtensionGate>(),  // 1
      entry<gates::BaseSumGate>(),            // 2
      entry<gates::ConstantGate>(),           // 3
      entry<gates::CosetInterpolationGate>(),   // 4
      entry<gates::ExponentiationGate>(),     // 5
      entry<gates::LookupGate>(),             // 6
      entry<gates::LookupTableGate>(),        // 7
      entry<gates::MulExtensionGate>(),       // 8
      entry<gates::NoopGate>(),               // 9
      entry<gates::PoseidonMdsGate>(),        // 10
      entry<gates::PoseidonGate>(),           // 11
      entry<gates::PublicInputGate>(),        // 12
      entry<gates::RandomAccessGate>(),       // 13
      entry<gates::ReducingExtensionGate>(),  // 14
      entry<gates::ReducingGate>(),           // 15
  };
  return table;
}

// The tag of the gate type that reports `kind`.
std::optional<uint32_t> tag_of_kind(gates::GateKind kind) {
  using gates::GateKind;
  // Each number must be the position of the same gate in tag_table. If kPoseidonMds returned 11,
  // write_gate would find PoseidonGate's type there and refuse the gate. A kind not listed falls
  // through to nullopt.
  switch (kind) {
    case GateKind::kArithmetic: return 0;
    case GateKind::kArithmeticExtension: return 1;
    case GateKind::kBaseSum: return 2;
    case GateKind::kConstant: return 3;
    case GateKind::kCosetInterpolation: return 4;
    case GateKind::kExponentiation: return 5;
    case GateKind::kLookup: return 6;
    case GateKind::kLookupTable: return 7;
    case GateKind::kMulExtension: return 8;
    case GateKind::kNoop: return 9;
    case GateKind::kPoseidonMds: return 10;
    case GateKind::kPoseidon: return 11;
    case GateKind::kPublicInput: return 12;
    case GateKind::kRandomAccess: return 13;
    case GateKind::kReducingExtension: return 14;
    case GateKind::kReducing: return 15;
  }
  return std::nullopt;
}

void log_unsupported(const gates::Gate& gate) {
  // Leaves early so that the gate's id and the message are not built when errors are not logged.
  if (!platform::log_enabled(platform::LogLevel::kError)) return;
  platform::log_message(platform::LogLevel::kError, kDefaultGateSerializerLogTarget,
                        "attempted to serialize gate with id `" + gate.id() +
                            "` which is unsupported by this gate serializer");
}

}  // namespace

IoResult<gates::GateRef> DefaultGateSerializer::read_gate(Buffer& src, const plonk::CommonCircuitData& common) const {
  LX_TRY_ASSIGN(const uint32_t tag, src.read_u32());
  // The tag comes from the input and indexes the table next, so the bound must be checked first:
  // 15 is the last valid tag and 16 is refused.
  if (tag >= kNumGateTags) return IoError();
  return tag_table()[tag].read(src, common);
}

platform::Status DefaultGateSerializer::write_gate(Write& dst, const gates::GateRef& gate,
                                                   const plonk::CommonCircuitData& common) const {
  // The kind a gate reports names the one candidate tag; its concrete type must be that
  // tag's (a gate of another type may report any kind).
  const gates::Gate& concrete = *gate;
  const std::optional<uint32_t> tag = tag_of_kind(concrete.as_any());
  // has_value is tested first because *tag is read right after it. typeid on the reference gives
  // the gate's dynamic type, so a gate that merely reports a known kind is turned away.
  if (!tag.has_value() || tag_table()[*tag].type != std::type_index(typeid(concrete))) {
    log_unsupported(*gate);
    return IoError();
  }
  // Written only after both checks, so a refused gate adds nothing to dst. If the gate's own
  // serialize fails, the tag is already there.
  dst.write_u32(*tag);
  return gate->serialize(dst, common);
}

}  // namespace snark::util::serialization::gate_serialization
