// The byte forms of FriConfig, CommonCircuitData and VerifierCircuitData: the Write and
// Buffer operations declared in serialization.h.
#include <memory>
#include <utility>
#include <variant>

#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/common_data_checks.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/snark/snark/util/serialization_fields.h"
#include "proof/snark/util/logarithms.h"

namespace snark::util::serialization {
namespace {

using Strategy = fri::FriReductionStrategy;

// These values are part of the byte format: put_strategy writes one as the leading byte and
// read_strategy switches on it to choose which payload follows. Renumbering one would make bytes
// already written decode as another strategy, so a new strategy needs an unused value.
enum StrategyTag : uint8_t { kFixedTag = 0, kConstantArityBitsTag = 1, kMinSizeTag = 2 };

// The smallest encodings of a list element, for bounding counts read from the input.
constexpr size_t kGroupBytes = 2 * sizeof(uint64_t);
// A minimum may be too small but not too large: a value above the real smallest encoding would get
// valid lists refused. At these sizes, 40 remaining bytes can hold at most 5 tables or 10 gates.
constexpr size_t kLutMinBytes = sizeof(uint64_t);
constexpr size_t kGateMinBytes = sizeof(uint32_t);

// Sinks are passed by value and handed back after each write, so a caller has to continue with the
// returned one. The same convention holds for the other put functions here.
template <class Sink>
Sink put_strategy(Sink out, const Strategy& strategy) {
  return std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        // The payload depends on the alternative held: a counted list, two integers, or an
        // optional integer. The last branch takes whatever the first two leave, so a further
        // alternative would need its own branch and tag here and a case in read_strategy.
        if constexpr (std::is_same_v<S, Strategy::Fixed>) {
          out.template put<uint8_t>(kFixedTag);
          return fields::put_usize_vec(out, s.arity_bits);
        } else if constexpr (std::is_same_v<S, Strategy::ConstantArityBits>) {
          out.template put<uint8_t>(kConstantArityBitsTag);
          // The inner call runs first, so arity_bits comes before final_poly_bits, the order in
          // which read_strategy takes them.
          return fields::put_usize(fields::put_usize(out, s.arity_bits), s.final_poly_bits);
        } else {
          out.template put<uint8_t>(kMinSizeTag);
          // The presence flag keeps "no maximum" apart from a maximum of 0: without a value the
          // flag false ends the record, while a maximum of 4 gives the flag true and then the
          // integer 4.
          out = fields::put_bool(out, s.max_arity_bits.has_value());
          if (s.max_arity_bits.has_value()) out = fields::put_usize(out, *s.max_arity_bits);
          return out;
        }
      },
      strategy.variant());
}

template <class Sink>
Sink put_fri_config(Sink out, const fri::FriConfig& config) {
  // The field order is the format and must stay in step with Buffer::read_fri_config. The
  // proof-of-work bits take 32 bits, unlike the integers around them, so widening one side alone
  // would shift everything read after it.
  out = fields::put_usize(out, config.rate_bits);
  out = fields::put_usize(out, config.cap_height);
  out = fields::put_usize(out, config.num_query_rounds);
  out.template put<uint32_t>(config.proof_of_work_bits);
  return put_strategy(out, config.reduction_strategy);
}

// Consumes the tag and then exactly the payload put_strategy writes for it, leaving the buffer at
// the next field. Any failed read returns at once through LX_TRY_ASSIGN.
IoResult<Strategy> read_strategy(Buffer& in) {
  LX_TRY_ASSIGN(const uint8_t tag, in.read_u8());
  switch (tag) {
    case kFixedTag: {
      LX_TRY_ASSIGN(std::vector<uint64_t> arity_bits, in.read_usize_vec());
      return Strategy::fixed(std::move(arity_bits));
    }
    case kConstantArityBitsTag: {
      LX_TRY_ASSIGN(const uint64_t arity_bits, in.read_usize());
      LX_TRY_ASSIGN(const uint64_t final_poly_bits, in.read_usize());
      return Strategy::constant_arity_bits(arity_bits, final_poly_bits);
    }
    case kMinSizeTag: {
      LX_TRY_ASSIGN(const bool has_value, in.read_bool());
      if (!has_value) return Strategy::min_size(std::nullopt);
      LX_TRY_ASSIGN(const uint64_t max_arity_bits, in.read_usize());
      return Strategy::min_size(max_arity_bits);
    }
    // A tag outside 0 to 2 says nothing about how long its payload is, so reading cannot continue
    // past it.
    default:
      return IoError();
  }
}

template <class Sink>
Sink put_config(Sink out, const plonk::CircuitConfig& config) {
  // The six integers come first and the two flags after them, which is not the declaration order
  // of CircuitConfig. read_config repeats this order, so a field added here must be added there at
  // the same place.
  out = fields::put_usize(out, config.num_wires);
  out = fields::put_usize(out, config.num_routed_wires);
  out = fields::put_usize(out, config.num_constants);
  out = fields::put_usize(out, config.security_bits);
  out = fields::put_usize(out, config.num_challenges);
  out = fields::put_usize(out, config.max_quotient_degree_factor);
  out = fields::put_bool(out, config.use_base_arithmetic_gate);
  out = fields::put_bool(out, config.zero_knowledge);
  return put_fri_config(out, config.fri_config);
}

IoResult<plonk::CircuitConfig> read_config(Buffer& in) {
  LX_TRY_ASSIGN(const uint64_t num_wires, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t num_routed_wires, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t num_constants, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t security_bits, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t num_challenges, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t max_quotient_degree_factor, in.read_usize());
  LX_TRY_ASSIGN(const bool use_base_arithmetic_gate, in.read_bool());
  LX_TRY_ASSIGN(const bool zero_knowledge, in.read_bool());
  LX_TRY_ASSIGN(fri::FriConfig fri_config, in.read_fri_config());
  // The values are read into locals first because a braced initializer evaluates its members in
  // declaration order, and there use_base_arithmetic_gate stands before security_bits. Reading
  // inside the braces would take the bytes in the wrong order.
  return plonk::CircuitConfig{
      .num_wires = num_wires,
      .num_routed_wires = num_routed_wires,
      .num_constants = num_constants,
      .use_base_arithmetic_gate = use_base_arithmetic_gate,
      .security_bits = security_bits,
      .num_challenges = num_challenges,
      .zero_knowledge = zero_knowledge,
      .max_quotient_degree_factor = max_quotient_degree_factor,
      .fri_config = std::move(fri_config),
  };
}

// The FRI parameters' fields after the configuration.
IoResult<fri::FriParams> read_fri_params(Buffer& in) {
  // This is the second copy of the FRI configuration in the bytes, the first being inside
  // CircuitConfig. Both are kept as read here; check_built_shape later refuses the data if they
  // differ.
  LX_TRY_ASSIGN(fri::FriConfig config, in.read_fri_config());
  LX_TRY_ASSIGN(std::vector<uint64_t> reduction_arity_bits, in.read_usize_vec());
  LX_TRY_ASSIGN(const uint64_t degree_bits, in.read_usize());
  LX_TRY_ASSIGN(const bool hiding, in.read_bool());
  // The initializer is positional and its order differs from the byte order: hiding is read last
  // but stands second. Swapping arguments could still compile, since a bool converts to an
  // integer.
  return fri::FriParams{std::move(config), hiding, degree_bits, std::move(reduction_arity_bits)};
}

template <class Sink>
Sink put_selectors(Sink out, const gates::SelectorsInfo& info) {
  out = fields::put_usize_vec(out, info.selector_indices);
  // Groups are half-open ranges of gate indices, written as start and end. Groups [0, 3) and [3,
  // 5) become the count 2 followed by 0, 3, 3, 5.
  out = fields::put_usize(out, info.groups.size());
  for (const IndexRange& group : info.groups) {
    out = fields::put_usize(out, group.start);
    out = fields::put_usize(out, group.end);
  }
  return out;
}

IoResult<gates::SelectorsInfo> read_selectors(Buffer& in) {
  gates::SelectorsInfo info;
  LX_TRY_ASSIGN(info.selector_indices, in.read_usize_vec());
  // The count is bounded by the input before it reaches reserve, so a huge number in a short input
  // cannot cause a huge allocation. Reversed or overlapping ranges do pass here; check_selectors
  // refuses them once the gates are known.
  LX_TRY_ASSIGN(const size_t num_groups, in.read_count(kGroupBytes));
  info.groups.reserve(num_groups);
  for (size_t i = 0; i < num_groups; ++i) {
    IndexRange group;
    LX_TRY_ASSIGN(group.start, in.read_usize());
    LX_TRY_ASSIGN(group.end, in.read_usize());
    info.groups.push_back(group);
  }
  return info;
}

// Every table read as a new shared handle (an empty one is refused with the other checks).
IoResult<std::vector<gates::LookupTable>> read_luts(Buffer& in) {
  LX_TRY_ASSIGN(const size_t count, in.read_count(kLutMinBytes));
  std::vector<gates::LookupTable> luts;
  luts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    LX_TRY_ASSIGN(std::vector<gates::LookupEntry> entries, in.read_lut());
    luts.push_back(std::make_shared<const std::vector<gates::LookupEntry>>(std::move(entries)));
  }
  return luts;
}

// The common data's fields before its gates, in declaration order.
template <class Sink>
Sink put_common_fields(Sink out, const plonk::CommonCircuitData& common) {
  out = put_config(out, common.config);
  // The configuration inside the FRI parameters is written in full although config already
  // contains one, because read_fri_params expects it here.
  out = put_fri_config(out, common.fri_params.config);
  out = fields::put_usize_vec(out, common.fri_params.reduction_arity_bits);
  out = fields::put_usize(out, common.fri_params.degree_bits);
  out = fields::put_bool(out, common.fri_params.hiding);
  out = put_selectors(out, common.selectors_info);
  out = fields::put_usize(out, common.quotient_degree_factor);
  out = fields::put_usize(out, common.num_gate_constraints);
  out = fields::put_usize(out, common.num_constants);
  out = fields::put_usize(out, common.num_public_inputs);
  // put_field_vec is paired with a read that is told its length, so the count has to be written
  // separately in front of the elements.
  out = fields::put_usize(out, common.k_is.size());
  out = fields::put_field_vec(out, std::span<const F>(common.k_is));
  out = fields::put_usize(out, common.num_partial_products);
  out = fields::put_usize(out, common.num_lookup_polys);
  out = fields::put_usize(out, common.num_lookup_selectors);
  out = fields::put_usize(out, common.luts.size());
  // Tables are written by content, so two handles to the same table are stored twice. The handle
  // is dereferenced without a test, which makes a non-null handle a precondition.
  for (const gates::LookupTable& table : common.luts) out = fields::put_lut(out, *table);
  return out;
}

// Room for the gates, taken with the fields before them so that their many small writes
// append without regrowing: generous per gate (a gate that writes more only makes the list
// grow once more).
constexpr size_t kGateBytesHint = 64;

// The leading 8 bytes are for the gate count that write_gates puts first. With 10 gates the room
// is 8 + 64 * 10 = 648 bytes.
size_t gate_room(const plonk::CommonCircuitData& common) {
  return sizeof(uint64_t) + kGateBytesHint * common.gates.size();
}

// The gate count, then each gate through the serializer; the first it refuses ends the
// write with its error.
platform::Status write_gates(Write& out, const plonk::CommonCircuitData& common,
                             const gate_serialization::GateSerializer& gates) {
  out.write_usize(common.gates.size());
  return gates.write_gates(out, common.gates, common);
}

}  // namespace

void Write::write_fri_config(const fri::FriConfig& config) {
  write_record([&](auto out) { return put_fri_config(out, config); });
}

IoResult<fri::FriConfig> Buffer::read_fri_config() {
  LX_TRY_ASSIGN(const uint64_t rate_bits, read_usize());
  LX_TRY_ASSIGN(const uint64_t cap_height, read_usize());
  LX_TRY_ASSIGN(const uint64_t num_query_rounds, read_usize());
  LX_TRY_ASSIGN(const uint32_t proof_of_work_bits, read_u32());
  LX_TRY_ASSIGN(fri::FriReductionStrategy strategy, read_strategy(*this));
  // The initializer follows the member order of FriConfig, not the byte order: num_query_rounds is
  // read third but passed last.
  return fri::FriConfig{rate_bits, cap_height, proof_of_work_bits, std::move(strategy), num_query_rounds};
}

platform::Status Write::write_common_circuit_data(const plonk::CommonCircuitData& common,
                                                  const gate_serialization::GateSerializer& gates) {
  // The fields are already in the output when the gates are tried, so after an error status the
  // output holds an incomplete record that must not be used.
  write_record([&](auto out) { return put_common_fields(out, common); }, gate_room(common));
  return write_gates(*this, common, gates);
}

IoResult<plonk::CommonCircuitData> Buffer::read_common_circuit_data(const gate_serialization::GateSerializer& gates) {
  LX_TRY_ASSIGN(plonk::CircuitConfig config, read_config(*this));
  LX_TRY_ASSIGN(fri::FriParams fri_params, read_fri_params(*this));
  plonk::CommonCircuitData common{.config = std::move(config),
                                  .fri_params = std::move(fri_params),
                                  .gates = {},
                                  .selectors_info = {},
                                  .k_is = {},
                                  .luts = {}};
  LX_TRY_ASSIGN(common.selectors_info, read_selectors(*this));
  LX_TRY_ASSIGN(common.quotient_degree_factor, read_usize());
  LX_TRY_ASSIGN(common.num_gate_constraints, read_usize());
  LX_TRY_ASSIGN(common.num_constants, read_usize());
  LX_TRY_ASSIGN(common.num_public_inputs, read_usize());
  // The element count is held against the remaining bytes before read_field_vec gets it. Whether
  // it equals num_routed_wires is left to check_built_shape.
  LX_TRY_ASSIGN(const size_t num_k_is, read_count(kFieldBytes));
  LX_TRY_ASSIGN(common.k_is, read_field_vec(num_k_is));
  LX_TRY_ASSIGN(common.num_partial_products, read_usize());
  LX_TRY_ASSIGN(common.num_lookup_polys, read_usize());
  LX_TRY_ASSIGN(common.num_lookup_selectors, read_usize());
  LX_TRY_ASSIGN(common.luts, read_luts(*this));
  LX_TRY_ASSIGN(const size_t num_gates, read_count(kGateMinBytes));
  common.gates.reserve(num_gates);
  for (size_t i = 0; i < num_gates; ++i) {
    // The gate reader is given the partly filled common data, with everything but the gates in
    // place. This is why the gates come last in the format; moving a field behind them would show
    // the reader its default value.
    LX_TRY_ASSIGN(gates::GateRef gate, gates.read_gate(*this, common));
    common.gates.push_back(std::move(gate));
  }
  // The check waits until everything is read because it compares fields from distant places, such
  // as selector indices with gates and lookup counts with tables. Its specific message is dropped,
  // and callers see a plain IoError.
  if (!check_built_shape(common).ok()) return IoError();
  return common;
}

template <plonk::GenericConfig C>
platform::Status Write::write_verifier_circuit_data(const plonk::VerifierCircuitData<C>& data,
                                                    const gate_serialization::GateSerializer& gates) {
  using Hash = typename C::Hasher::Hash;
  const auto& cap = data.verifier_part.fixed_columns_cap;
  // The height is stored instead of the digest count, so the cap length must be a power of two: 16
  // digests are written as height 4, and the reader derives the count from it.
  const uint64_t cap_height = snark_util::log2_strict(cap.len());
  write_record(
      [&](auto out) {
        out = fields::put_usize(out, cap_height);
        out = fields::put_digests<Hash>(out, std::span<const Hash>(cap.digests));
        // A span of length one lets the single circuit digest go through the same digest writer as
        // the cap.
        out = fields::put_digests<Hash>(out, std::span<const Hash>(&data.verifier_part.circuit_digest, 1));
        return put_common_fields(out, data.common);
      },
      gate_room(data.common));
  return write_gates(*this, data.common, gates);
}

template <plonk::GenericConfig C>
IoResult<plonk::VerifierCircuitData<C>> Buffer::read_verifier_circuit_data(
    const gate_serialization::GateSerializer& gates) {
  using H = typename C::Hasher;
  // The cap precedes the common data, so its height cannot be compared with the configuration
  // until both have been read.
  LX_TRY_ASSIGN(const uint64_t cap_height, read_usize());
  LX_TRY_ASSIGN(hash::MerkleCap<H> cap, read_merkle_cap<H>(cap_height));
  LX_TRY_ASSIGN(typename H::Hash digest, read_hash<H>());
  LX_TRY_ASSIGN(plonk::CommonCircuitData common, read_common_circuit_data(gates));
  // The commitment of the constants and sigmas has the configuration's cap.
  if (cap_height != common.config.fri_config.cap_height) return IoError();
  return plonk::VerifierCircuitData<C>{{std::move(cap), digest}, std::move(common)};
}

#define LX_VERIFIER_DATA_FORMS(C)                                                                 \
  template platform::Status Write::write_verifier_circuit_data<C>(const plonk::VerifierCircuitData<C>&, \
                                                                  const gate_serialization::GateSerializer&); \
  template IoResult<plonk::VerifierCircuitData<C>> Buffer::read_verifier_circuit_data<C>(             \
      const gate_serialization::GateSerializer&);
// The two member templates are defined in this source file, so other files can link only against
// the instances made here, one pair per hash configuration in the list.
LX_FOR_EACH_HASH_CONFIG(LX_VERIFIER_DATA_FORMS)
#undef LX_VERIFIER_DATA_FORMS

}  // namespace snark::util::serialization
