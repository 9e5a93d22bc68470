/*
 * Carries looked-up pairs in a circuit row: the gate holds a table, a slot count and a hash, adds
 * no constraints and hands out one generator per slot. In witness generation a generator depends
 * on its slot's input wire, searches the table for that value and sets the neighbouring output
 * wire. In bytes a table is named by its position in the common data's luts, so those must be
 * filled before a gate is read.
 */
#include "proof/snark/snark/gates/lookup.h"

#include <memory>
#include <utility>

#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::gates {
namespace {

namespace serialization = ::snark::util::serialization;

// Only the slot count and the hash enter the id, so two gates that agree in both share an id.
std::string lookup_gate_id(uint64_t num_slots, const LutHash& hash) {
  return lookup_gate_id_head(id_text::kLookupGate, num_slots, hash).append(id_text::kLookupClose);
}

}  // namespace

serialization::IoResult<LookupTable> read_lut_reference(serialization::Buffer& src,
                                                        const plonk::CommonCircuitData& common) {
  LX_TRY_ASSIGN(const uint64_t index, src.read_usize());
  if (index >= common.luts.size()) return serialization::IoError();
  return common.luts[index];
}

LookupGate::LookupGate(LookupTable lut, uint64_t num_slots, const LutHash& hash)
    : lut_(std::move(lut)), num_slots_(num_slots), hash_(hash) {}

std::string LookupGate::debug_form() const { return lookup_gate_id(num_slots_, hash_); }

LookupGate LookupGate::new_from_table(const plonk::CircuitConfig& config, LookupTable table) {
  // Hashed before the next line moves `table` away.
  const LutHash hash = lut_hash(*table);
  // The division rounds down: 81 routed wires give 40 slots and leave one wire over.
  return LookupGate(std::move(table), config.num_routed_wires / kWiresPerSlot, hash);
}

serialization::IoResult<LookupGate> LookupGate::deserialize(serialization::Buffer& src,
                                                            const plonk::CommonCircuitData& common) {
  LX_TRY_ASSIGN(const uint64_t num_slots, src.read_usize());
  LX_TRY_ASSIGN(LookupTable lut, read_lut_reference(src, common));
  LutHash hash;
  LX_TRY_STATUS(src.read_bytes_into(hash));
  return LookupGate(std::move(lut), num_slots, hash);
}

platform::Status LookupGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  // Bounds the count before num_wires() doubles it; 2^63 slots would wrap to 0 wires.
  return check_sizes_within(*this, {num_slots_}, config.num_wires);
}

platform::Status LookupGate::serialize(serialization::Write& dst, const plonk::CommonCircuitData& common) const {
  // deserialize reads in this same order, so the two must change together.
  dst.write_usize(num_slots_);
  dst.write_usize(lut_index(common.luts, lut_));
  dst.write_bytes(hash_);
  return platform::ok_status();
}

// Empty in agreement with num_constraints(), which is 0.
std::vector<FE> LookupGate::eval_unfiltered(const plonk::EvaluationVars&) const { return {}; }

void LookupGate::eval_unfiltered_base_packed(const plonk::EvaluationVarsBase&, util::StridedConstraintConsumer&) const {}

std::vector<ExtensionTarget> LookupGate::eval_unfiltered_circuit(plonk::CircuitBuilder&,
                                                                 const plonk::EvaluationTargets&) const {
  return {};
}

std::vector<WitnessGeneratorRef> LookupGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  gens.reserve(num_slots_);
  for (uint64_t slot = 0; slot < num_slots_; ++slot) {
    gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<LookupGenerator>>(LookupGenerator{row, lut_, slot}));
  }
  return gens;
}

std::string LookupGenerator::debug_text() const {
  return "LookupGenerator { row: " + std::to_string(row) + ", lut: " + lut_text(lut) +
         ", slot_nb: " + std::to_string(slot_nb) + " }";
}

std::vector<iop::Target> LookupGenerator::dependencies() const {
  return {iop::Target::wire(row, LookupGate::wire_ith_looking_inp(slot_nb))};
}

platform::Status LookupGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  // Table inputs are compared as integers, so the field element is first brought to its canonical
  // value.
  const uint64_t input = witness.get_target(iop::Target::wire(row, LookupGate::wire_ith_looking_inp(slot_nb)))
                             .to_canonical_u64();
  const std::vector<LookupEntry>& table = *lut;
  const LookupEntry* found = nullptr;
  // Tables listing input i at entry i answer without a scan.
  if (input < table.size() && table[input].first == input) {
    // This entry wins even over an earlier duplicate: in {(1, 8), (1, 9)} input 1 gives 9.
    found = &table[input];
  } else {
    // For {(5, 9), (7, 1)}, input 5 is past the two positions, so the scan finds entry 0 and gives
    // 9.
    for (const LookupEntry& entry : table) {
      if (entry.first == input) {
        found = &entry;
        break;
      }
    }
  }
  if (found == nullptr) return platform::Error(kIncorrectLookupInput);
  return out.set_target(iop::Target::wire(row, LookupGate::wire_ith_looking_out(slot_nb)),
                        F::from_canonical_u16(found->second));
}

platform::Status LookupGenerator::serialize(serialization::Write& dst, const plonk::CommonCircuitData& common) const {
  // The slot goes before the table position, unlike the order of the struct's fields.
  dst.write_usize(row);
  dst.write_usize(slot_nb);
  dst.write_usize(lut_index(common.luts, lut));
  return platform::ok_status();
}

}  // namespace snark::gates
