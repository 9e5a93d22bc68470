/*
 * Splits a target into bits by placing base-sum rows and tying their weighted sums back to the
 * target. split_le builds the constraints and registers a WireSplitGenerator, which at witness
 * time writes each row's sum from the integer; the row's own BaseSplitGenerator then derives the
 * limbs from that sum. Rows, bits and generator all run from least to most significant, so the row
 * list must keep its order.
 */
#include "proof/snark/snark/gadgets/split_join.h"

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::gadgets {

using F = snark_field::GoldilocksField;
using iop::BoolTarget;
using iop::Target;

std::vector<BoolTarget> split_le(plonk::CircuitBuilder& builder, Target integer, uint64_t num_bits) {
  if (num_bits == 0) return {};
  const gates::BaseSumGate gate = gates::BaseSumGate::new_from_config(builder.config());
  const uint64_t num_limbs = gate.num_limbs();
  // Rounds up so that a partly used last row is still placed: 64 bits at 63 limbs give (64 + 62) /
  // 63 = 2 rows, and 62 of their 126 limbs are spare.
  const uint64_t num_rows = platform::checked_div(num_bits + num_limbs - 1, num_limbs);

  std::vector<uint64_t> rows;
  std::vector<BoolTarget> bits;
  rows.reserve(num_rows);
  bits.reserve(num_rows * num_limbs);
  const gates::GateRef gate_ref = gates::make_gate<gates::BaseSumGate>(gate);
  for (uint64_t r = 0; r < num_rows; ++r) {
    const uint64_t row = builder.add_gate(gate_ref, {});
    rows.push_back(row);
    const ::snark::util::IndexRange limbs = gate.limbs();
    for (uint64_t column = limbs.start; column < limbs.end; ++column) {
      // No boolean constraint is added here, because the base-sum gate already forces limb·(limb −
      // 1) = 0 on each limb wire.
      bits.push_back(BoolTarget::new_unsafe(Target::wire(row, column)));
    }
  }
  // Limbs past the requested bits are zero, so the rows hold nothing above them.
  for (size_t i = num_bits; i < bits.size(); ++i) builder.connect(bits[i].target, builder.constant(F::ZERO));

  Target acc = builder.constant(F::ZERO);
  const F limb_base = snark_field::types::exp_u64(F::TWO, num_limbs);
  // Horner from the most significant row down: sums s0, s1 give acc = s1, then s1·2^num_limbs +
  // s0.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    acc = arithmetic(builder, F::ONE, F::ONE, builder.constant(limb_base), acc,
                     Target::wire(*row, gates::BaseSumGate::WIRE_SUM));
  }
  // This equality binds the bits to integer; the generator below only fills in values and
  // constrains nothing.
  builder.connect(acc, integer);

  builder.add_simple_generator(WireSplitGenerator{integer, rows, num_limbs});
  bits.resize(num_bits);
  return bits;
}

std::string WireSplitGenerator::debug_text() const {
  std::string rows = "[";
  for (size_t i = 0; i < gates.size(); ++i) rows += (i ? ", " : "") + std::to_string(gates[i]);
  return "WireSplitGenerator { integer: " + iop::to_string(integer) + ", gates: " + rows +
         "], num_limbs: " + std::to_string(num_limbs) + " }";
}

platform::Status WireSplitGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  constexpr uint64_t kWordBits = 64;
  uint64_t value = witness.get_target(integer).to_canonical_u64();
  for (const uint64_t row : gates) {
    const Target sum = Target::wire(row, gates::BaseSumGate::WIRE_SUM);
    // Shifting a 64-bit word by 64 or more is undefined in C++, so this case must be taken before
    // the mask and shift below.
    if (num_limbs >= kWordBits) {
      LX_TRY_STATUS(out.set_target(sum, F::from_canonical_u64(value)));
      value = 0;
      continue;
    }
    // With num_limbs 4, the value 0x2A7 gives the rows 7, 10 and 2 in turn.
    const uint64_t mask = (uint64_t{1} << num_limbs) - 1;
    LX_TRY_STATUS(out.set_target(sum, F::from_canonical_u64(value & mask)));
    value >>= num_limbs;
  }
  return platform::ok_status();
}

platform::Status WireSplitGenerator::serialize(util::serialization::Write& dst, const plonk::CommonCircuitData&) const {
  dst.write_target(integer);
  dst.write_usize_vec(gates);
  dst.write_usize(num_limbs);
  return platform::ok_status();
}

}  // namespace snark::gadgets
