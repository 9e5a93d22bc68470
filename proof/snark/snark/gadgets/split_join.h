// split_le: the little-endian bits of a target, on as many base-sum rows as the routed
// wires need, recombined and connected back to the target (so the target must fit the
// bits); and WireSplitGenerator, which hands each row its share of the value. Gadgets
// mutate the builder: one thread at a time.
#pragma once

#include <cstdint>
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

// num_bits bit targets b_i, least significant first, with integer = Σ b_i·2^i; no rows
// for num_bits 0. A configuration of one routed wire leaves no limb (a division by zero).
std::vector<iop::BoolTarget> split_le(plonk::CircuitBuilder& builder, iop::Target integer, uint64_t num_bits);

// Sets the sum wire of every row in `gates` to the next num_limbs bits of `integer`'s
// value, least significant row first (a row of 64 or more limbs takes the whole value).
struct WireSplitGenerator {
  iop::Target integer;
  std::vector<uint64_t> gates;
  uint64_t num_limbs = 0;

  std::string id() const { return "WireSplitGenerator"; }
  std::string debug_text() const;
  std::vector<iop::Target> dependencies() const { return {integer}; }
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // integer (target form), the rows (u64 count, then one u64 each), num_limbs (u64).
  platform::Status serialize(util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gadgets
