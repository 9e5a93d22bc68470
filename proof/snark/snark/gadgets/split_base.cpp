/*
 * Packs bits, least significant first, into one target. Short lists become a chain of
 * multiply-adds; longer ones take a row of their own with a BaseSumGate, whose sum wire
 * BaseSumGenerator fills from the bits. The chain needs no generator from here.
 */
#include "proof/snark/snark/gadgets/split_base.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/util/logarithms.h"

namespace snark::gadgets {

using F = snark_field::GoldilocksField;
using iop::BoolTarget;
using iop::Target;

namespace {

// Base operations one arithmetic row holds: four wires each on the base gate, eight on
// the extension gate that takes them when the base gate is off.
uint64_t arithmetic_ops_per_row(const plonk::CircuitConfig& config) {
  // With 80 routed wires this gives 20 operations on the base gate and 10 on the extension gate.
  return config.num_routed_wires / (config.use_base_arithmetic_gate ? 4 : 8);
}

}  // namespace

Target le_sum(plonk::CircuitBuilder& builder, std::span<const BoolTarget> bits) {
  const uint64_t n = bits.size();
  // Keeps kBaseSumBase^n within the field order, so the sum cannot wrap and different bit lists of
  // one length cannot share a sum.
  if (n > snark_util::log_floor(F::ORDER, gates::kBaseSumBase)) {
    platform::fatal(std::to_string(n) + " bits may overflow the field");
  }
  if (n == 0) return builder.constant(F::ZERO);

  // Short lists cost fewer rows as multiply-adds sharing arithmetic rows.
  if (n - 1 <= arithmetic_ops_per_row(builder.config())) {
    // Works down from the top bit, doubling and adding: bits 1, 0, 1 give 1, then 2, then 5. A
    // single bit skips the loop and is returned itself.
    const Target two = builder.constant(F::TWO);
    Target sum = bits[n - 1].target;
    for (size_t i = n - 1; i-- > 0;) sum = arithmetic(builder, F::ONE, F::ONE, two, sum, bits[i].target);
    return sum;
  }

  const gates::BaseSumGate gate = gates::BaseSumGate::new_from_config(builder.config());
  const uint64_t row = builder.add_gate(gates::make_gate<gates::BaseSumGate>(gate), {});
  for (uint64_t i = 0; i < n; ++i) builder.connect(bits[i].target, Target::wire(row, gates::BaseSumGate::START_LIMBS + i));
  // The limbs past the list are tied to zero, since a free limb could add its own power to the
  // sum.
  for (uint64_t column = n + 1; column <= gate.num_limbs(); ++column) {
    builder.connect(Target::wire(row, column), builder.constant(F::ZERO));
  }
  builder.add_simple_generator(BaseSumGenerator{row, std::vector<BoolTarget>(bits.begin(), bits.end())});
  return Target::wire(row, gates::BaseSumGate::WIRE_SUM);
}

std::string BaseSumGenerator::id() const { return "BaseSumGenerator" + gates::base_suffix(); }

std::string BaseSumGenerator::debug_text() const {
  std::string text = "BaseSumGenerator { row: " + std::to_string(row) + ", limbs: [";
  for (size_t i = 0; i < limbs.size(); ++i) text += (i ? ", " : "") + iop::to_string(limbs[i].target);
  return text + "] }";
}

std::vector<Target> BaseSumGenerator::dependencies() const {
  std::vector<Target> deps;
  deps.reserve(limbs.size());
  for (const BoolTarget& limb : limbs) deps.push_back(limb.target);
  return deps;
}

platform::Status BaseSumGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  F sum = F::ZERO;
  // Starts at the last limb, the most significant, so each doubling moves the earlier limbs up one
  // place.
  for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
    const uint64_t value = witness.get_target(limb->target).to_canonical_u64();
    // A limb other than 0 or 1 stops the process here instead of coming back as a status.
    if (value > 1) platform::fatal("not a bool");
    sum = sum.doubled() + F::from_canonical_u64(value);
  }
  return out.set_target(Target::wire(row, gates::BaseSumGate::WIRE_SUM), sum);
}

platform::Status BaseSumGenerator::serialize(util::serialization::Write& dst, const plonk::CommonCircuitData&) const {
  dst.write_usize(row);
  // The count goes ahead of the limbs because their number varies, and a reader needs it to know
  // where they end.
  dst.write_usize(limbs.size());
  for (const BoolTarget& limb : limbs) dst.write_target(limb.target);
  return platform::ok_status();
}

}  // namespace snark::gadgets
