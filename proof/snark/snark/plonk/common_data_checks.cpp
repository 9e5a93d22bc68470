#include "proof/snark/snark/plonk/common_data_checks.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_registry.h"
#include "proof/snark/snark/gates/lookup.h"
#include "proof/snark/snark/gates/lookup_table.h"
#include "proof/snark/snark/gates/lookup_table_data.h"
#include "proof/snark/snark/gates/selectors.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/partial_products.h"
#include "proof/snark/util/logarithms.h"

namespace snark::util::serialization {
namespace {

using platform::Status;

Status refuse(const std::string& what) { return gates::refuse_common_data(what); }

// The gate as type G, or null when it is another type. Every gate type is final, so the
// exact type test is the cast test, without the cost of a cast through the hierarchy.
template <class G>
const G* exactly(const gates::Gate& gate) {
  static_assert(std::is_final_v<G>);
  return typeid(gate) == typeid(G) ? static_cast<const G*>(&gate) : nullptr;
}

Status check_config(const plonk::CommonCircuitData& common) {
  const plonk::CircuitConfig& config = common.config;
  if (config.num_wires > kMaxReadWires) return refuse("has more than 2^16 wires");
  if (config.num_constants > kMaxReadConstants) return refuse("has more than 2^16 constant columns");
  if (config.num_routed_wires > config.num_wires) return refuse("routes more wires than it has");
  if (config.max_quotient_degree_factor == 0) return refuse("has a quotient degree factor of 0");
  if (common.quotient_degree_factor != config.max_quotient_degree_factor) {
    return refuse("has a quotient degree factor other than its configuration's");
  }
  return platform::ok_status();
}

// Σ a and Σ (2^a − 1) over the arity bits, each at most kMaxReadDegreeBits, so neither wraps.
Status check_fri_params(const plonk::CommonCircuitData& common) {
  const fri::FriParams& params = common.fri_params;
  const fri::FriConfig& fri = common.config.fri_config;
  if (!(params.config == fri)) return refuse("has FRI parameters of another FRI configuration");
  if (params.hiding != common.config.zero_knowledge) return refuse("hides unlike its zero_knowledge");
  if (params.degree_bits > kMaxReadDegreeBits) return refuse("has more than 2^32 rows");
  if (fri.rate_bits > kMaxReadDegreeBits - params.degree_bits) {
    return refuse("extends beyond the field's 2^32 roots of unity");
  }
  if (snark_util::log2_ceil(common.quotient_degree_factor) > kMaxReadDegreeBits - params.degree_bits) {
    return refuse("has a quotient degree beyond the field's 2^32 roots of unity");
  }
  const uint64_t lde_bits = params.degree_bits + fri.rate_bits;
  uint64_t arity_sum = 0;
  for (const uint64_t a : params.reduction_arity_bits) {
    if (a > params.degree_bits - arity_sum) return refuse("folds more than degree_bits");
    arity_sum += a;
  }
  if (fri.cap_height > lde_bits - arity_sum) return refuse("has arity bits and cap height beyond its extension");
  if (common.config.zero_knowledge &&
      plonk::quotient_chunk_blinding_degree(fri, params) >= (uint64_t{1} << params.degree_bits)) {
    return refuse("leaves no zero-knowledge quotient chunk degree");
  }
  return platform::ok_status();
}

// The groups cover the gate list consecutively, without empty groups, and each gate names
// the group that holds it.
Status check_selectors(const plonk::CommonCircuitData& common) {
  const gates::SelectorsInfo& info = common.selectors_info;
  if (info.selector_indices.size() != common.gates.size()) return refuse("has a selector index count unlike its gates");
  uint64_t next = 0;
  for (uint64_t k = 0; k < info.groups.size(); ++k) {
    const IndexRange& group = info.groups[k];
    if (group.start != next || group.end <= group.start || group.end > common.gates.size()) {
      return refuse("has selector groups that do not cover the gates in order");
    }
    for (uint64_t g = group.start; g < group.end; ++g) {
      if (info.selector_indices[g] != k) return refuse("has a gate outside its selector group");
    }
    next = group.end;
  }
  if (next != common.gates.size()) return refuse("has selector groups that do not cover the gates in order");
  return platform::ok_status();
}

Status check_derived_counts(const plonk::CommonCircuitData& common) {
  const plonk::CircuitConfig& config = common.config;
  const bool has_tables = !common.luts.empty();
  uint64_t constraints = 0, gate_constants = 0;
  for (const gates::GateRef& gate : common.gates) {
    constraints = std::max(constraints, gate->num_constraints());
    gate_constants = std::max(gate_constants, gate->num_constants());
  }
  if (has_tables && (config.num_routed_wires < gates::LookupTableGate::kWiresPerSlot ||
                     config.max_quotient_degree_factor < 2)) {
    return refuse("has lookup tables that no lookup row can hold");
  }
  if (common.num_gate_constraints != constraints) return refuse("has a constraint count unlike its gates'");
  if (common.num_partial_products !=
      partial_products::num_partial_products(config.num_routed_wires, common.quotient_degree_factor)) {
    return refuse("has a partial-product count unlike its configuration's");
  }
  if (common.num_lookup_polys != plonk::num_lookup_polys(config, has_tables)) {
    return refuse("has a lookup polynomial count unlike its tables'");
  }
  const uint64_t lookup_selectors = has_tables ? gates::kFixedLookupSelectors + common.luts.size() : 0;
  if (common.num_lookup_selectors != lookup_selectors) return refuse("has a lookup selector count unlike its tables'");
  if (common.num_constants != common.selectors_info.groups.size() + lookup_selectors + gate_constants) {
    return refuse("has a constant column count unlike its selectors' and gates'");
  }
  return platform::ok_status();
}

// The permutation-and-lookup oracle and the quotient oracle hold num_challenges times a
// count; neither product may wrap. The quotient chunks stay within 2^32 (checked above).
Status check_oracle_sizes(const plonk::CommonCircuitData& common) {
  const uint64_t per_challenge = common.num_partial_products + common.num_lookup_polys + 1;
  uint64_t product = 0;
  if (__builtin_mul_overflow(common.config.num_challenges, per_challenge, &product)) {
    return refuse("opens more polynomials than 64 bits count");
  }
  const uint64_t n = uint64_t{1} << common.degree_bits();
  uint64_t chunks = common.quotient_degree_factor;
  if (common.config.zero_knowledge) {
    const uint64_t chunk_degree = n - plonk::quotient_chunk_blinding_degree(common.config.fri_config, common.fri_params);
    chunks = (common.quotient_degree_factor * n + chunk_degree - 1) / chunk_degree;
  }
  if (__builtin_mul_overflow(common.config.num_challenges, chunks, &product)) {
    return refuse("opens more polynomials than 64 bits count");
  }
  return platform::ok_status();
}

// What a build derives of its lookup gates: as many slots as the routed wires hold (two
// wires a slot to look up, three to hold the table), the hash of the gate's own table, and
// all of a table's rows inside the circuit. Any other value would be one more encoding of a
// circuit (or of none: slots past the routed wires escape the copy constraints).
Status check_lookup_gates(const plonk::CommonCircuitData& common) {
  const uint64_t routed = common.config.num_routed_wires;
  for (const gates::GateRef& gate : common.gates) {
    if (const auto* g = exactly<gates::LookupGate>(*gate)) {
      if (g->num_slots() != routed / gates::LookupGate::kWiresPerSlot) {
        return refuse("has a lookup gate of other slots than its routed wires hold");
      }
      if (g->hash() != gates::lut_hash(*g->lut())) return refuse("has a lookup gate whose hash is not its table's");
    } else if (const auto* t = exactly<gates::LookupTableGate>(*gate)) {
      const uint64_t slots = routed / gates::LookupTableGate::kWiresPerSlot;
      if (t->num_slots() != slots) return refuse("has a lookup table gate of other slots than its routed wires hold");
      if (t->hash() != gates::lut_hash(*t->lut())) {
        return refuse("has a lookup table gate whose hash is not its table's");
      }
      // slots > 0: tables need three routed wires (check_derived_counts).
      const uint64_t rows = (t->lut()->size() - 1) / slots + 1;
      if (t->last_lut_row() + rows > common.degree()) {
        return refuse("has a lookup table gate whose rows end past the circuit's rows");
      }
    }
  }
  return platform::ok_status();
}

// A build asks for no more security than the extension field's 128 bits holds (the builder
// refuses more), and repeats the arguments no more often than that security needs: every
// challenge is worth at least a bit of it. So the challenges, which size every opened
// polynomial count, stay below 129.
Status check_challenges(const plonk::CommonCircuitData& common) {
  const plonk::CircuitConfig& config = common.config;
  if (config.security_bits > kMaxReadSecurityBits) return refuse("asks for more than 128 bits of security");
  if (config.num_challenges > std::max<uint64_t>(config.security_bits, 1)) {
    return refuse("has more challenges than its security needs");
  }
  return platform::ok_status();
}

// Every count that sizes a proof's parts, at once: a circuit that verifies such a proof
// allocates a target per element.
Status check_proof_size(const plonk::CommonCircuitData& common) {
  if (common.proof_elements() > plonk::kMaxProofElements) return refuse("sizes proofs of more than 2^22 elements");
  return platform::ok_status();
}

}  // namespace

Status check_gate_fits(const gates::Gate& gate, const plonk::CircuitConfig& config, uint64_t degree_bits) {
  // The type's own bounds come first: its counts may wrap until they hold.
  if (const gates::GateRegistryEntry* row = gates::registered_row(gate)) {
    LX_TRY_STATUS(row->check_fit(gate, config, degree_bits));
  }
  if (gate.num_wires() > config.num_wires) return refuse("has a gate wider than num_wires: " + gate.id());
  if (gate.num_constants() > config.num_constants) {
    return refuse("has a gate with more constants than num_constants: " + gate.id());
  }
  return platform::ok_status();
}

Status check_built_shape(const plonk::CommonCircuitData& common) {
  LX_TRY_STATUS(check_config(common));
  LX_TRY_STATUS(check_fri_params(common));
  if (common.k_is.size() != common.config.num_routed_wires) return refuse("has k_is unlike its routed wires");
  for (const gates::LookupTable& table : common.luts) {
    if (!table || table->empty()) return refuse("has an empty lookup table");
  }
  if (common.gates.empty()) return refuse("has no gates");
  for (const gates::GateRef& gate : common.gates) {
    LX_TRY_STATUS(check_gate_fits(*gate, common.config, common.degree_bits()));
  }
  LX_TRY_STATUS(check_selectors(common));
  LX_TRY_STATUS(check_derived_counts(common));
  LX_TRY_STATUS(check_lookup_gates(common));
  LX_TRY_STATUS(check_oracle_sizes(common));
  LX_TRY_STATUS(check_challenges(common));
  return check_proof_size(common);
}

}  // namespace snark::util::serialization
