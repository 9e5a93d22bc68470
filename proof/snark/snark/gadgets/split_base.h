// le_sum: the target Σ bit_i·2^i of a list of bit targets, as a chain of base arithmetic
// operations for short lists or one base-sum row for long ones; and BaseSumGenerator,
// which sets that row's sum from the bits. Gadgets mutate the builder: one thread at a
// time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::gadgets {

// Stops with "<n> bits may overflow the field" for more than 63 bits. No bits give the
// constant 0, one bit its own target.
iop::Target le_sum(plonk::CircuitBuilder& builder, std::span<const iop::BoolTarget> bits);

// Sets the sum wire of row `row` to Σ limb_i·2^i; a limb whose value is neither 0 nor 1
// stops with "not a bool".
struct BaseSumGenerator {
  uint64_t row = 0;
  std::vector<iop::BoolTarget> limbs;

  std::string id() const;
  std::string debug_text() const;
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row (u64), the limb count (u64), each limb in target form.
  platform::Status serialize(util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gadgets
