// LookupTableGate: num_slots entries of one lookup table per row (slot s on wires 3s, 3s + 1
// and, for how often the entry is looked up, 3s + 2), without constraints of its own, and
// LookupTableGenerator, which writes one slot's entry. A table of L entries fills ⌈L / n⌉
// consecutive rows from last_lut_row up: the highest row holds entries 0 .. n − 1, the
// next lower row the next n, and row last_lut_row the final chunk, whose slots past the
// table's end repeat entry 0. Immutable; evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/lookup_table_data.h"
#include "proof/snark/snark/gates/packed_util.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
struct CircuitConfig;
}  // namespace snark::plonk

namespace snark::gates {

class LookupTableGate final : public packed_util::PackedEvaluableBase {
 public:
  // Wires per slot: the entry's input, its output and its multiplicity.
  static constexpr uint64_t kWiresPerSlot = 3;

  // last_lut_row is the lowest of the table's rows, the one holding its final entries.
  LookupTableGate(LookupTable lut, uint64_t num_slots, const LutHash& hash, uint64_t last_lut_row);
  // As many slots as the routed wires hold, over `table`.
  static LookupTableGate new_from_table(const plonk::CircuitConfig& config, LookupTable table, uint64_t last_lut_row);
  // Reads num_slots, last_lut_row, the table's position in common.luts and the 32-byte
  // hash; IoError on short input and for a position at or past the number of tables.
  static ::snark::util::serialization::IoResult<LookupTableGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_slots at most num_wires, and the rows
  // starting inside the circuit (last_lut_row below 2^degree_bits).
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  static constexpr uint64_t wire_ith_looked_inp(uint64_t slot) { return kWiresPerSlot * slot; }
  static constexpr uint64_t wire_ith_looked_out(uint64_t slot) { return kWiresPerSlot * slot + 1; }
  static constexpr uint64_t wire_ith_multiplicity(uint64_t slot) { return kWiresPerSlot * slot + 2; }

  const LookupTable& lut() const { return lut_; }
  uint64_t num_slots() const { return num_slots_; }
  const LutHash& hash() const { return hash_; }
  uint64_t last_lut_row() const { return last_lut_row_; }

  // num_slots, last_lut_row, the table's position in common.luts (a table not among them
  // stops), the hash.
  platform::Status serialize(::snark::util::serialization::Write& dst,
                             const plonk::CommonCircuitData& common) const override;
  // No constraints in any form.
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                   util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  // One LookupTableGenerator per slot, slot 0 first.
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return kWiresPerSlot * num_slots_; }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return 0; }
  uint64_t num_constraints() const override { return 0; }
  uint64_t num_ops() const override { return num_slots_; }
  GateKind as_any() const override { return GateKind::kLookupTable; }

 private:
  std::string debug_form() const override;
  LookupTable lut_;
  uint64_t num_slots_;
  LutHash hash_;
  uint64_t last_lut_row_;
};

// Writes the table entry of slot `slot_nb` of row `row` on the slot's input and output
// wires. The multiplicity wire is the prover's to fill.
struct LookupTableGenerator {
  uint64_t row = 0;
  LookupTable lut;
  uint64_t slot_nb = 0;
  uint64_t num_slots = 0;
  uint64_t last_lut_row = 0;

  std::string id() const { return "LookupTableGenerator"; }
  std::string debug_text() const;
  // None: the entries are fixed, so it runs in the first round.
  std::vector<iop::Target> dependencies() const { return {}; }
  // The entry slot + n·(last_lut_row + ⌈L / n⌉ − 1 − row), or entry 0 past the table's end;
  // an empty table stops with kEmptyLutMessage.
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row, slot_nb, num_slots, last_lut_row, the table's position in common.luts (u64 each; a
  // missing table stops).
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

static_assert(iop::SimpleGenerator<LookupTableGenerator>);

}  // namespace snark::gates
