// LookupGate: num_slots looked-up (input, output) pairs of one lookup table per row (slot s
// on wires 2s and 2s + 1), without constraints of its own (the lookup argument of the
// prover and the vanishing polynomial ties these rows to the table rows), and
// LookupGenerator, which fills one slot's output from the table. Immutable; evaluation may
// run on many threads at once.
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

inline constexpr const char* kIncorrectLookupInput = "Incorrect input value provided";

class LookupGate final : public packed_util::PackedEvaluableBase {
 public:
  // Wires per slot: the looked-up input and its output.
  static constexpr uint64_t kWiresPerSlot = 2;

  // `hash` is the table's lut_hash (a read gate keeps the hash it was written with).
  LookupGate(LookupTable lut, uint64_t num_slots, const LutHash& hash);
  // As many slots as the routed wires hold, over `table`.
  static LookupGate new_from_table(const plonk::CircuitConfig& config, LookupTable table);
  // Reads num_slots, the table's position in common.luts and the 32-byte hash; IoError on
  // short input and for a position at or past the number of tables.
  static ::snark::util::serialization::IoResult<LookupGate> deserialize(::snark::util::serialization::Buffer& src,
                                                                        const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_slots at most num_wires.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  static constexpr uint64_t wire_ith_looking_inp(uint64_t slot) { return kWiresPerSlot * slot; }
  static constexpr uint64_t wire_ith_looking_out(uint64_t slot) { return kWiresPerSlot * slot + 1; }

  const LookupTable& lut() const { return lut_; }
  uint64_t num_slots() const { return num_slots_; }
  const LutHash& hash() const { return hash_; }

  // num_slots, the table's position in common.luts (a table not among them stops), the hash.
  platform::Status serialize(::snark::util::serialization::Write& dst,
                             const plonk::CommonCircuitData& common) const override;
  // No constraints in any form.
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                   util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  // One LookupGenerator per slot, slot 0 first.
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return kWiresPerSlot * num_slots_; }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return 0; }
  uint64_t num_constraints() const override { return 0; }
  uint64_t num_ops() const override { return num_slots_; }
  GateKind as_any() const override { return GateKind::kLookup; }

 private:
  std::string debug_form() const override;
  LookupTable lut_;
  uint64_t num_slots_;
  LutHash hash_;
};

// Sets the output wire of slot `slot_nb` of row `row` to the table's output for the input
// on the slot's input wire.
struct LookupGenerator {
  uint64_t row = 0;
  LookupTable lut;
  uint64_t slot_nb = 0;

  std::string id() const { return "LookupGenerator"; }
  std::string debug_text() const;
  // The slot's input wire.
  std::vector<iop::Target> dependencies() const;
  // Entry v when its input is v (v the input's canonical value), else the first entry whose
  // input is v; no such entry is the error kIncorrectLookupInput.
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row, slot_nb, the table's position in common.luts (u64 each; a missing table stops).
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

static_assert(iop::SimpleGenerator<LookupGenerator>);

// The table a lookup gate read from bytes refers to: common.luts[index], or IoError for an
// index past the tables.
::snark::util::serialization::IoResult<LookupTable> read_lut_reference(::snark::util::serialization::Buffer& src,
                                                                      const plonk::CommonCircuitData& common);

}  // namespace snark::gates
