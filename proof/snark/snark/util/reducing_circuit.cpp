// The reducer in a circuit.
#include "proof/snark/snark/util/reducing_circuit.h"

#include <algorithm>
#include <string>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/reducing.h"
#include "proof/snark/snark/gates/reducing_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::util {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

namespace {

using iop::ExtensionTarget;
using iop::Target;
using RW = gates::ReducingRowWires;

// Lists up to this length are reduced with arithmetic operations.
uint64_t arithmetic_threshold(const plonk::CircuitConfig& config) { return config.num_routed_wires / 8 + 1; }

ExtensionTarget zero_extension(plonk::CircuitBuilder& builder) { return builder.constant_extension(QuadraticExtension::ZERO); }

// acc·base + term from the last term to the first.
ExtensionTarget horner(plonk::CircuitBuilder& builder, ExtensionTarget base, std::span<const ExtensionTarget> terms) {
  // An empty list returns this zero constant unchanged.
  ExtensionTarget acc = zero_extension(builder);
  for (size_t i = terms.size(); i-- > 0;) {
    // Computes 1·base·acc + 1·term, one step for each term.
    acc = gadgets::arithmetic_extension(builder, GoldilocksField::ONE, GoldilocksField::ONE, base, acc, terms[i]);
  }
  return acc;
}

// Guards reduce_on_rows, which takes a remainder by m and advances by m, so 0 must never reach it.
uint64_t checked_capacity(uint64_t capacity, const char* gate, const plonk::CircuitConfig& config) {
  if (capacity == 0) {
    platform::fatal(std::string("no ") + gate + " row fits a CircuitConfig of " + std::to_string(config.num_wires) +
                    " wires with " + std::to_string(config.num_routed_wires) + " routed wires");
  }
  return capacity;
}

// The rows of the gate path: `terms` padded with `zero` to whole rows of m, reversed, one
// row per chunk; `connect_coeff(row, j, term)` ties chunk element j to its row.
template <class T, class MakeGate, class ConnectCoeff>
ExtensionTarget reduce_on_rows(plonk::CircuitBuilder& builder, ExtensionTarget base, std::span<const T> terms, T zero,
                               uint64_t m, MakeGate&& make_gate, ConnectCoeff&& connect_coeff) {
  // Padding goes behind the highest term, before the reversal. With m = 4 and 10 terms the rows
  // take (0, 0, t9, t8), (t7, t6, t5, t4), (t3, t2, t1, t0). The leading zeros leave a zero
  // accumulator at zero; padding after the reversal would instead multiply the result by base².
  std::vector<T> padded(terms.begin(), terms.end());
  while (padded.size() % m != 0) padded.push_back(zero);
  std::reverse(padded.begin(), padded.end());
  ExtensionTarget acc = zero_extension(builder);
  for (size_t start = 0; start < padded.size(); start += m) {
    const uint64_t row = builder.add_gate(make_gate(m), {});
    builder.connect_extension(base, ExtensionTarget::from_range(row, RW::kAlpha.start, RW::kAlpha.end));
    // Chains the rows: the first starts from the zero constant, and every later one from the
    // output of the row before. Dropping this connection would leave the row's old accumulator
    // untied to the terms already folded.
    builder.connect_extension(acc, ExtensionTarget::from_range(row, RW::kOldAcc.start, RW::kOldAcc.end));
    for (uint64_t j = 0; j < m; ++j) connect_coeff(row, j, padded[start + j]);
    acc = ExtensionTarget::from_range(row, RW::kOutput.start, RW::kOutput.end);
  }
  return acc;
}

}  // namespace

ExtensionTarget ReducingFactorTarget::reduce_base(std::span<const Target> terms, plonk::CircuitBuilder& builder) {
  count_ += terms.size();
  const plonk::CircuitConfig& config = builder.config();
  // With 80 routed wires the limit is 80 / 8 + 1 = 11 terms. Only this path widens the terms to
  // extension targets; the rows below connect base targets directly, one wire per coefficient.
  if (terms.size() <= arithmetic_threshold(config)) return horner(builder, base_, convert_all_to_ext(builder, terms));
  // Evaluated only for lists above the limit, so a configuration too narrow for the gate can still
  // reduce short lists.
  const uint64_t m =
      checked_capacity(gates::ReducingGate::max_coeffs_len(config.num_wires, config.num_routed_wires), "ReducingGate", config);
  const Target zero = builder.constant(GoldilocksField::ZERO);
  return reduce_on_rows(
      builder, base_, terms, zero, m, [](uint64_t n) { return gates::ReducingGate(n); },
      [&](uint64_t row, uint64_t j, Target t) { builder.connect(t, Target::wire(row, RW::kCoeffsStart + j)); });
}

ExtensionTarget ReducingFactorTarget::reduce(std::span<const ExtensionTarget> terms, plonk::CircuitBuilder& builder) {
  count_ += terms.size();
  const plonk::CircuitConfig& config = builder.config();
  if (terms.size() <= arithmetic_threshold(config)) return horner(builder, base_, terms);
  // The capacity is asked of the extension gate itself, because a coefficient here occupies a
  // range of wires rather than a single one.
  const uint64_t m = checked_capacity(
      gates::ReducingExtensionGate::max_coeffs_len(config.num_wires, config.num_routed_wires), "ReducingExtensionGate",
      config);
  const ExtensionTarget zero = zero_extension(builder);
  return reduce_on_rows(
      builder, base_, terms, zero, m, [](uint64_t n) { return gates::ReducingExtensionGate(n); },
      [&](uint64_t row, uint64_t j, const ExtensionTarget& t) {
        // The range comes from the gate, so that the wires connected are the ones it reads as
        // coefficient j.
        const IndexRange wires = gates::ReducingExtensionGate::wires_coeff(j);
        builder.connect_extension(t, ExtensionTarget::from_range(row, wires.start, wires.end));
      });
}

ExtensionTarget ReducingFactorTarget::shift(ExtensionTarget x, plonk::CircuitBuilder& builder) {
  const ExtensionTarget zero = zero_extension(builder);
  // The comparison is between targets, not the values they will carry: an x that merely evaluates
  // to zero still gets its power built. The shortcut suits the first shift of a chain that starts
  // from the zero constant.
  const ExtensionTarget factor = x == zero ? zero : gadgets::exp_u64_extension(builder, base_, count_);
  // Cleared after the exponent is used, and also when the power was skipped, so the next group
  // counts from 0 either way.
  count_ = 0;
  return gadgets::arithmetic_extension(builder, GoldilocksField::ONE, GoldilocksField::ZERO, factor, x, zero);
}

std::vector<iop::ExtensionTarget> convert_all_to_ext(plonk::CircuitBuilder& builder, std::span<const iop::Target> targets) {
  std::vector<iop::ExtensionTarget> out;
  out.reserve(targets.size());
  // Order is kept, so term i still meets base^i in horner.
  for (const iop::Target t : targets) out.push_back(builder.convert_to_ext(t));
  return out;
}

}  // namespace snark::util
