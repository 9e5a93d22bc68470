// The byte forms of FriConfig, CommonCircuitData and VerifierCircuitData: the Write and
// Buffer operations declared in serialization.h.
#include <memory>
#include <utility>
#include <variant>

#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/common_data_checks.h"
#include "proof/snark/snark/util/gate_serialization.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/snark/util/logarithms.h"

namespace snark::util::serialization {
namespace {

using Strategy = fri::FriReductionStrategy;

// These numbers are part of the stored form, shared by write_strategy and read_strategy.
// Renumbering them would make bytes already written read back as another strategy or fail.
enum StrategyTag : uint8_t { kFixedTag = 0, kConstantArityBitsTag = 1, kMinSizeTag = 2 };

// The smallest encodings of a list element, for bounding counts read from the input.
constexpr size_t kGroupBytes = 2 * sizeof(uint64_t);
// Even an empty table takes its 8-byte pair count, so this is the floor for one table.
constexpr size_t kLutMinBytes = sizeof(uint64_t);
// This has to stay a true lower bound on a gate's encoding. With 40 bytes left, a count of 11
// gates is refused because 44 bytes would be needed, so a gate form shorter than 4 bytes could
// make valid data fail here.
constexpr size_t kGateMinBytes = sizeof(uint32_t);

// The tag goes first, since the data after it has a different shape per strategy. A Fixed list of
// two values takes 1 + 8 + 16 = 25 bytes, ConstantArityBits 17, and MinSize 2 without a value or
// 10 with one.
void write_strategy(Write& out, const Strategy& strategy) {
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, Strategy::Fixed>) {
          out.write_u8(kFixedTag);
          out.write_usize_vec(s.arity_bits);
        } else if constexpr (std::is_same_v<S, Strategy::ConstantArityBits>) {
          out.write_u8(kConstantArityBitsTag);
          out.write_usize(s.arity_bits);
          out.write_usize(s.final_poly_bits);
        } else {
          // This branch takes whatever is neither Fixed nor ConstantArityBits, so a further
          // strategy needs a branch of its own above it, a new tag and a case in read_strategy.
          out.write_u8(kMinSizeTag);
          out.write_bool(s.max_arity_bits.has_value());
          if (s.max_arity_bits.has_value()) out.write_usize(*s.max_arity_bits);
        }
      },
      strategy.variant());
}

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
      // No value word follows a 0 flag. Reading one anyway would swallow the next 8 bytes, which
      // belong to the field after the strategy.
      if (!has_value) return Strategy::min_size(std::nullopt);
      LX_TRY_ASSIGN(const uint64_t max_arity_bits, in.read_usize());
      return Strategy::min_size(max_arity_bits);
    }
    default:
      return IoError();
  }
}

// Six u64 values and two booleans make 50 bytes ahead of the FRI configuration. There are no field
// names or lengths in the bytes, so a change of order or width here must be made in read_config
// too.
void write_config(Write& out, const plonk::CircuitConfig& config) {
  out.write_usize(config.num_wires);
  out.write_usize(config.num_routed_wires);
  out.write_usize(config.num_constants);
  out.write_usize(config.security_bits);
  out.write_usize(config.num_challenges);
  out.write_usize(config.max_quotient_degree_factor);
  out.write_bool(config.use_base_arithmetic_gate);
  out.write_bool(config.zero_knowledge);
  out.write_fri_config(config.fri_config);
}

IoResult<plonk::CircuitConfig> read_config(Buffer& in) {
  // The values are read into locals in byte order first, because designated initializers must
  // follow the struct's declaration order, which places the two booleans elsewhere. Reading inside
  // the initializer would take the words in the wrong order.
  LX_TRY_ASSIGN(const uint64_t num_wires, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t num_routed_wires, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t num_constants, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t security_bits, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t num_challenges, in.read_usize());
  LX_TRY_ASSIGN(const uint64_t max_quotient_degree_factor, in.read_usize());
  LX_TRY_ASSIGN(const bool use_base_arithmetic_gate, in.read_bool());
  LX_TRY_ASSIGN(const bool zero_knowledge, in.read_bool());
  LX_TRY_ASSIGN(fri::FriConfig fri_config, in.read_fri_config());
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
  LX_TRY_ASSIGN(fri::FriConfig config, in.read_fri_config());
  LX_TRY_ASSIGN(std::vector<uint64_t> reduction_arity_bits, in.read_usize_vec());
  LX_TRY_ASSIGN(const uint64_t degree_bits, in.read_usize());
  LX_TRY_ASSIGN(const bool hiding, in.read_bool());
  // The initializer is positional and its order is not that of the bytes: hiding is read last but
  // stands second here, ahead of degree_bits.
  return fri::FriParams{std::move(config), hiding, degree_bits, std::move(reduction_arity_bits)};
}

// The indices carry their own count through write_usize_vec, while the groups need an explicit
// one. A group is its start and end, 16 bytes, which is the kGroupBytes that read_selectors bounds
// its count by.
void write_selectors(Write& out, const gates::SelectorsInfo& info) {
  out.write_usize_vec(info.selector_indices);
  out.write_usize(info.groups.size());
  for (const IndexRange& group : info.groups) {
    out.write_usize(group.start);
    out.write_usize(group.end);
  }
}

IoResult<gates::SelectorsInfo> read_selectors(Buffer& in) {
  gates::SelectorsInfo info;
  LX_TRY_ASSIGN(info.selector_indices, in.read_usize_vec());
  // The count is bounded before the reserve below, so a forged or damaged count cannot ask for
  // more groups than the input could hold. With 40 bytes left, 3 groups would need 48 and fail
  // here.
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
  // Dividing the remaining input by the smallest table bounds the number of handles reserved; the
  // entries of a table are bounded separately by its own pair count.
  LX_TRY_ASSIGN(const size_t count, in.read_count(kLutMinBytes));
  std::vector<gates::LookupTable> luts;
  luts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    LX_TRY_ASSIGN(std::vector<gates::LookupEntry> entries, in.read_lut());
    // The entries are moved into a const list, so holders of the handle share one table that they
    // cannot change through it. Equal tables in the input still become separate handles.
    luts.push_back(std::make_shared<const std::vector<gates::LookupEntry>>(std::move(entries)));
  }
  return luts;
}

// About the bytes of the common data, so that its many small writes append into room
// taken once: the lists exactly, the fixed fields and each gate's parameters generously
// (a gate that writes more only makes the list grow once more).
constexpr size_t kFixedCommonBytes = 256;
constexpr size_t kGateBytesHint = 64;

// With 2 reduction steps, 3 selector indices, 1 group, 80 k_is, no tables and 10 gates this gives
// 256 + 8 * (2 + 3 + 2 + 80) + 640 = 1592 bytes. A group counts twice for its start and end. The
// arity lists inside the two FRI configurations are not added, so they draw on the fixed share. A
// list added to the common data should be added here as well.
size_t common_size_hint(const plonk::CommonCircuitData& common) {
  size_t size = kFixedCommonBytes + sizeof(uint64_t) * (common.fri_params.reduction_arity_bits.size() +
                                                        common.selectors_info.selector_indices.size() +
                                                        2 * common.selectors_info.groups.size() + common.k_is.size());
  // The handle is dereferenced here and again when the table is written, so every entry of luts
  // must be non-null.
  for (const gates::LookupTable& table : common.luts) size += sizeof(uint64_t) + kLookupEntryBytes * table->size();
  return size + kGateBytesHint * common.gates.size();
}

}  // namespace

void Write::write_fri_config(const fri::FriConfig& config) {
  write_usize(config.rate_bits);
  write_usize(config.cap_height);
  write_usize(config.num_query_rounds);
  // This is the one 4-byte value among the numbers; the others take 8, so 28 bytes precede the
  // strategy tag.
  write_u32(config.proof_of_work_bits);
  write_strategy(*this, config.reduction_strategy);
}

IoResult<fri::FriConfig> Buffer::read_fri_config() {
  LX_TRY_ASSIGN(const uint64_t rate_bits, read_usize());
  LX_TRY_ASSIGN(const uint64_t cap_height, read_usize());
  LX_TRY_ASSIGN(const uint64_t num_query_rounds, read_usize());
  LX_TRY_ASSIGN(const uint32_t proof_of_work_bits, read_u32());
  LX_TRY_ASSIGN(fri::FriReductionStrategy strategy, read_strategy(*this));
  // The struct's order differs from the byte order: proof_of_work_bits and the strategy come
  // before num_query_rounds. The three other numbers are all read as u64, so exchanging two of
  // them here would compile and go unnoticed.
  return fri::FriConfig{rate_bits, cap_height, proof_of_work_bits, std::move(strategy), num_query_rounds};
}

platform::Status Write::write_common_circuit_data(const plonk::CommonCircuitData& common,
                                                  const gate_serialization::GateSerializer& gates) {
  out_.reserve_more(common_size_hint(common));
  write_config(*this, common.config);
  // The FRI configuration is stored a second time, after the copy inside the circuit
  // configuration, and read_fri_params reads it back as a value of its own.
  write_fri_config(common.fri_params.config);
  write_usize_vec(common.fri_params.reduction_arity_bits);
  write_usize(common.fri_params.degree_bits);
  write_bool(common.fri_params.hiding);
  write_selectors(*this, common.selectors_info);
  write_usize(common.quotient_degree_factor);
  write_usize(common.num_gate_constraints);
  write_usize(common.num_constants);
  write_usize(common.num_public_inputs);
  // write_field_vec puts no count, so it is written here, where read_common_circuit_data takes it
  // through read_count.
  write_usize(common.k_is.size());
  write_field_vec(common.k_is);
  write_usize(common.num_partial_products);
  write_usize(common.num_lookup_polys);
  write_usize(common.num_lookup_selectors);
  write_usize(common.luts.size());
  for (const gates::LookupTable& table : common.luts) write_lut(*table);
  write_usize(common.gates.size());
  for (const gates::GateRef& gate : common.gates) LX_TRY_STATUS(gates.write_gate(*this, gate, common));
  return platform::ok_status();
}

IoResult<plonk::CommonCircuitData> Buffer::read_common_circuit_data(const gate_serialization::GateSerializer& gates) {
  LX_TRY_ASSIGN(plonk::CircuitConfig config, read_config(*this));
  LX_TRY_ASSIGN(fri::FriParams fri_params, read_fri_params(*this));
  // The members not named here are assigned one by one below, in the order the writer put them.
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
  LX_TRY_ASSIGN(const size_t num_k_is, read_count(kFieldBytes));
  LX_TRY_ASSIGN(common.k_is, read_field_vec(num_k_is));
  LX_TRY_ASSIGN(common.num_partial_products, read_usize());
  LX_TRY_ASSIGN(common.num_lookup_polys, read_usize());
  LX_TRY_ASSIGN(common.num_lookup_selectors, read_usize());
  LX_TRY_ASSIGN(common.luts, read_luts(*this));
  // The count is checked against the remaining bytes first, so the reserve below stays within a
  // quarter of their number.
  LX_TRY_ASSIGN(const size_t num_gates, read_count(kGateMinBytes));
  common.gates.reserve(num_gates);
  for (size_t i = 0; i < num_gates; ++i) {
    // The serializer sees the data as filled so far: all the fields above, and in common.gates
    // only the gates before this one. That is why the gates come last; a field read after them
    // would still hold its initial value here.
    LX_TRY_ASSIGN(gates::GateRef gate, gates.read_gate(*this, common));
    common.gates.push_back(std::move(gate));
  }
  // The check needs the complete data, gates included, so it runs after the loop. Its own error is
  // replaced, which keeps IoError the single failure a caller meets.
  if (!check_built_shape(common).ok()) return IoError();
  return common;
}

template <plonk::GenericConfig C>
platform::Status Write::write_verifier_circuit_data(const plonk::VerifierCircuitData<C>& data,
                                                    const gate_serialization::GateSerializer& gates) {
  using H = typename C::Hasher;
  // The one extra digest is the circuit digest. A cap of 16 digests of 32 bytes gives 32 * 17 =
  // 544 bytes.
  const size_t cap_bytes = H::Hash::kBytes * (data.verifier_part.fixed_columns_cap.len() + 1);
  out_.reserve_more(sizeof(uint64_t) + cap_bytes + common_size_hint(data.common));
  // The height stands in for a count, as the cap is written without one: 16 digests are stored as
  // 4, and the reader expects 2^4 again.
  write_usize(snark_util::log2_strict(data.verifier_part.fixed_columns_cap.len()));
  write_merkle_cap<H>(data.verifier_part.fixed_columns_cap);
  write_hash<H>(data.verifier_part.circuit_digest);
  // A refused gate leaves the height, the cap and the digest in the list as well, so the bytes
  // after a failure are an incomplete record.
  return write_common_circuit_data(data.common, gates);
}

template <plonk::GenericConfig C>
IoResult<plonk::VerifierCircuitData<C>> Buffer::read_verifier_circuit_data(
    const gate_serialization::GateSerializer& gates) {
  using H = typename C::Hasher;
  LX_TRY_ASSIGN(const uint64_t cap_height, read_usize());
  LX_TRY_ASSIGN(hash::MerkleCap<H> cap, read_merkle_cap<H>(cap_height));
  LX_TRY_ASSIGN(typename H::Hash digest, read_hash<H>());
  // The configuration is known only after this read, so the cap above is sized by its own height
  // word and compared with the configuration afterwards.
  LX_TRY_ASSIGN(plonk::CommonCircuitData common, read_common_circuit_data(gates));
  // The commitment of the constants and sigmas has the configuration's cap.
  if (cap_height != common.config.fri_config.cap_height) return IoError();
  return plonk::VerifierCircuitData<C>{{std::move(cap), digest}, std::move(common)};
}

// The two member templates are defined in this source file, so other files can link only against
// the instances made here. A further configuration needs its own line below.
#define LX_VERIFIER_DATA_FORMS(C)                                                                 \
  template platform::Status Write::write_verifier_circuit_data<C>(const plonk::VerifierCircuitData<C>&, \
                                                                  const gate_serialization::GateSerializer&); \
  template IoResult<plonk::VerifierCircuitData<C>> Buffer::read_verifier_circuit_data<C>(             \
      const gate_serialization::GateSerializer&);
LX_VERIFIER_DATA_FORMS(plonk::PoseidonGoldilocksConfig)
LX_VERIFIER_DATA_FORMS(plonk::Blake3GoldilocksConfig)
#undef LX_VERIFIER_DATA_FORMS

}  // namespace snark::util::serialization
