// RandomAccessGate: num_copies independent checks per row, each that a claimed element is
// the item at a given index of a list of 2^bits wires, with the routed wires left over
// holding row constants; and RandomAccessGenerator, which fills one copy's claimed element
// and index bits. Immutable; evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/packed_util.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

// List sizes are 2^bits; a shift by 64 or more has no value, so readers stop below it.
inline constexpr uint64_t kRandomAccessBitsLimit = 64;
// The most index bits a row of common circuit data read from bytes may have (its list
// holds 2^bits wires).
inline constexpr uint64_t kMaxReadRandomAccessBits = 32;

class RandomAccessGate final : public packed_util::PackedEvaluableBase {
 public:
  RandomAccessGate(uint64_t bits, uint64_t num_copies, uint64_t num_extra_constants);
  // As many copies as the wires and routed wires hold, then as many of the configuration's
  // constants as the routed wires left over hold. The result may have zero copies.
  static RandomAccessGate new_from_config(const plonk::CircuitConfig& config, uint64_t bits);
  // Reads bits, num_copies, num_extra_constants (u64 each); IoError on short input, for
  // bits of kRandomAccessBitsLimit or more, and for a row wider than the configuration's
  // wires or with more constants than it has.
  static ::snark::util::serialization::IoResult<RandomAccessGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_copies and num_extra_constants at most num_wires,
  // bits at most kMaxReadRandomAccessBits, and one copy's wires and bits within num_wires.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  uint64_t bits() const { return bits_; }
  uint64_t num_copies() const { return num_copies_; }
  uint64_t num_extra_constants() const { return num_extra_constants_; }
  // Items of each copy's list: 2^bits.
  uint64_t vec_size() const { return uint64_t{1} << bits_; }
  // Routed wires of one copy: index, claimed element and the list.
  uint64_t wires_per_copy() const { return vec_size() + 2; }

  uint64_t wire_access_index(uint64_t copy) const { return copy * wires_per_copy(); }
  uint64_t wire_claimed_element(uint64_t copy) const { return copy * wires_per_copy() + 1; }
  uint64_t wire_list_item(uint64_t item, uint64_t copy) const { return copy * wires_per_copy() + 2 + item; }
  uint64_t wire_extra_constant(uint64_t i) const { return num_copies_ * wires_per_copy() + i; }
  // Bit i of the copy's index (least significant first), after the extra constants.
  uint64_t wire_bit(uint64_t i, uint64_t copy) const {
    return num_copies_ * wires_per_copy() + num_extra_constants_ + copy * bits_ + i;
  }

  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData&) const override {
    dst.write_usize(bits_);
    dst.write_usize(num_copies_);
    dst.write_usize(num_extra_constants_);
    return platform::ok_status();
  }
  // Per copy: bit·(bit − 1) for every bit, reconstructed index − index, folded list −
  // claimed element; then constant i − extra constant wire i.
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                   util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  // One RandomAccessGenerator per copy, copy 0 first.
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return num_copies_ * (wires_per_copy() + bits_) + num_extra_constants_; }
  uint64_t num_constants() const override { return num_extra_constants_; }
  uint64_t degree() const override { return bits_ + 1; }
  uint64_t num_constraints() const override { return num_copies_ * (bits_ + 2) + num_extra_constants_; }
  uint64_t num_ops() const override { return num_copies_; }
  std::vector<ConstantWire> extra_constant_wires() const override;
  GateKind as_any() const override { return GateKind::kRandomAccess; }

 private:
  std::string debug_form() const override;
  uint64_t bits_;
  uint64_t num_copies_;
  uint64_t num_extra_constants_;
};

// Fills copy `copy` of row `row`: the claimed element from the list item at the index,
// then the index bits. An index at or past the list's end is an error value, so the
// generator stays pending and witness generation reports it as not run.
struct RandomAccessGenerator {
  uint64_t row = 0;
  RandomAccessGate gate;
  uint64_t copy = 0;

  std::string id() const { return "RandomAccessGenerator"; }
  std::string debug_text() const;
  // The copy's index wire, then its list wires in item order.
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row, copy, then bits, num_copies, num_extra_constants, as u64.
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gates
