/*
 * Lays a lookup table out over circuit rows, and writes, reads and checks the gate that does so.
 * The gate carries a table handle, a slot count, a hash and its lowest row, and its evaluators
 * yield nothing. The work happens through generators(), which makes one LookupTableGenerator per
 * slot; run_once then computes which entry the slot holds and writes it on two wires. Gate and
 * generator write the table as a position in common.luts, so a reader needs common data with the
 * same tables in the same order.
 */
#include "proof/snark/snark/gates/lookup_table.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/lookup.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::gates {
namespace {

namespace serialization = ::snark::util::serialization;

// The shared head leaves its brace open, and this adds the row and the closing text. Including
// last_lut_row keeps apart two gates over the same table that start at different rows.
std::string lookup_table_gate_id(uint64_t num_slots, const LutHash& hash, uint64_t last_lut_row) {
  std::string id = lookup_gate_id_head(id_text::kLookupTableGate, num_slots, hash);
  id += id_text::kLookupLastLutRow;
  id += std::to_string(last_lut_row);
  id += id_text::kLookupClose;
  return id;
}

}  // namespace

LookupTableGate::LookupTableGate(LookupTable lut, uint64_t num_slots, const LutHash& hash, uint64_t last_lut_row)
    : lut_(std::move(lut)),
      num_slots_(num_slots),
      hash_(hash),
      last_lut_row_(last_lut_row) {}

std::string LookupTableGate::debug_form() const { return lookup_table_gate_id(num_slots_, hash_, last_lut_row_); }

LookupTableGate LookupTableGate::new_from_table(const plonk::CircuitConfig& config, LookupTable table,
                                                uint64_t last_lut_row) {
  // The hash must be taken before the table is moved on the next line, since the moved-from handle
  // is null. The division rounds down: 80 routed wires give 26 slots and leave 2 wires unused.
  const LutHash hash = lut_hash(*table);
  return LookupTableGate(std::move(table), config.num_routed_wires / kWiresPerSlot, hash, last_lut_row);
}

serialization::IoResult<LookupTableGate> LookupTableGate::deserialize(serialization::Buffer& src,
                                                                      const plonk::CommonCircuitData& common) {
  // The reads follow the order in which serialize writes: slot count, lowest row, table position,
  // hash. The position is resolved through common, whose tables must therefore be in place before
  // its gates are read.
  LX_TRY_ASSIGN(const uint64_t num_slots, src.read_usize());
  LX_TRY_ASSIGN(const uint64_t last_lut_row, src.read_usize());
  LX_TRY_ASSIGN(LookupTable lut, read_lut_reference(src, common));
  LutHash hash;
  LX_TRY_STATUS(src.read_bytes_into(hash));
  return LookupTableGate(std::move(lut), num_slots, hash, last_lut_row);
}

platform::Status LookupTableGate::check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const {
  LX_TRY_STATUS(check_sizes_within(*this, {num_slots_}, config.num_wires));
  // The shift is nonzero exactly when last_lut_row is at least 2^degree_bits. With degree_bits 3,
  // row 7 gives 0 and passes, while row 8 gives 1 and is refused.
  if (last_lut_row_ >> degree_bits != 0) {
    return refuse_common_data("has a lookup table gate whose rows start past the circuit's rows");
  }
  return platform::ok_status();
}

platform::Status LookupTableGate::serialize(serialization::Write& dst, const plonk::CommonCircuitData& common) const {
  dst.write_usize(num_slots_);
  dst.write_usize(last_lut_row_);
  dst.write_usize(lut_index(common.luts, lut_));
  dst.write_bytes(hash_);
  return platform::ok_status();
}

std::vector<FE> LookupTableGate::eval_unfiltered(const plonk::EvaluationVars&) const { return {}; }

// With num_constraints() at 0, the batch loop of the base class allocates an empty result, so
// there is nothing to hand to the consumer.
void LookupTableGate::eval_unfiltered_base_packed(const plonk::EvaluationVarsBase&,
                                                  util::StridedConstraintConsumer&) const {}

std::vector<ExtensionTarget> LookupTableGate::eval_unfiltered_circuit(plonk::CircuitBuilder&,
                                                                      const plonk::EvaluationTargets&) const {
  return {};
}

// The gate does not know its own row, so the caller passes it in. Each generator holds a copy of
// the shared handle, not of the entries, and so keeps the table alive by itself.
std::vector<WitnessGeneratorRef> LookupTableGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  gens.reserve(num_slots_);
  for (uint64_t slot = 0; slot < num_slots_; ++slot) {
    gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<LookupTableGenerator>>(
        LookupTableGenerator{row, lut_, slot, num_slots_, last_lut_row_}));
  }
  return gens;
}

std::string LookupTableGenerator::debug_text() const {
  return "LookupTableGenerator { row: " + std::to_string(row) + ", lut: " + lut_text(lut) +
         ", slot_nb: " + std::to_string(slot_nb) + ", num_slots: " + std::to_string(num_slots) +
         ", last_lut_row: " + std::to_string(last_lut_row) + " }";
}

platform::Status LookupTableGenerator::run_once(const iop::PartitionWitness&, iop::GeneratedValues& out) const {
  const std::vector<LookupEntry>& table = *lut;
  const uint64_t len = table.size();
  // With 10 entries, 4 slots and last_lut_row 5, the table fills rows 5 to 7. Row 7 gives 5 + 2 -
  // 7 = 0, hence entries 0 to 3; row 5 gives 2, hence entries 8 and 9, while slots 2 and 3 compute
  // 10 and 11 and fall back to entry 0. With 8 entries the division is exact, so 1 more comes off:
  // row 6 gives 5 + 2 - 6 - 1 = 0.
  const uint64_t n = num_slots;
  // Rows above last_lut_row count down through the table; unsigned wrapping past the
  // table's rows lands beyond its end, on entry 0.
  const uint64_t rows_below = last_lut_row + platform::checked_div(len, n) - row - (len % n == 0 ? 1 : 0);
  const uint64_t entry = slot_nb + n * rows_below;
  // An empty table has no entry 0 to fall back on, so this stop must come before the selection
  // below.
  if (entry >= len && len == 0) platform::fatal(kEmptyLutMessage);
  const LookupEntry& chosen = entry < len ? table[entry] : table[0];
  // A failure on the input wire returns here, before the output wire is set.
  LX_TRY_STATUS(out.set_target(iop::Target::wire(row, LookupTableGate::wire_ith_looked_inp(slot_nb)),
                               F::from_canonical_u16(chosen.first)));
  return out.set_target(iop::Target::wire(row, LookupTableGate::wire_ith_looked_out(slot_nb)),
                        F::from_canonical_u16(chosen.second));
}

platform::Status LookupTableGenerator::serialize(serialization::Write& dst,
                                                 const plonk::CommonCircuitData& common) const {
  dst.write_usize(row);
  dst.write_usize(slot_nb);
  dst.write_usize(num_slots);
  dst.write_usize(last_lut_row);
  dst.write_usize(lut_index(common.luts, lut));
  return platform::ok_status();
}

}  // namespace snark::gates
