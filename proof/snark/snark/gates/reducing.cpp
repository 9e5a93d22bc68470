/*
 * Binds the shared Horner row, in its form with one wire per coefficient, to a gate and its
 * witness generator. The gate's whole state is a coefficient count, from which ReducingRow<1>
 * derives the layout, the constraints and the filled values. Each row gets one generator, which
 * reads alpha, the old accumulator and the coefficients and sets the accumulators that the gate's
 * constraints then check.
 */
#include "proof/snark/snark/gates/reducing.h"

#include <memory>

#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"

namespace snark::gates {

ReducingGate::ReducingGate(uint64_t num_coeffs) : num_coeffs_(num_coeffs) {}

std::string ReducingGate::debug_form() const {
  return GateDebugForm(id_text::kReducingGate).field(id_text::kNumCoeffs, num_coeffs_).text();
}

::snark::util::serialization::IoResult<ReducingGate> ReducingGate::deserialize(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common) {
  LX_TRY_ASSIGN(const uint64_t num_coeffs, Row::read_num_coeffs(src, common));
  return ReducingGate(num_coeffs);
}

platform::Status ReducingGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  return check_sizes_within(*this, {num_coeffs_}, config.num_wires);
}

::snark::util::IndexRange ReducingGate::wires_coeffs() const {
  // The start of the coefficient one past the last closes the range: 3 coefficients give columns 6
  // to 9, end excluded, and a count of 0 gives an empty range.
  return {Row::wires_coeff(0).start, Row::wires_coeff(num_coeffs_).start};
}

std::vector<WitnessGeneratorRef> ReducingGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  gens.push_back(
      std::make_unique<iop::SimpleGeneratorAdapter<reducing::ReducingGenerator>>(reducing::ReducingGenerator{row, *this}));
  return gens;
}

namespace reducing {

std::string ReducingGenerator::debug_text() const {
  return "ReducingGenerator { row: " + std::to_string(row) + ", gate: " + gate.id() + " }";
}

std::vector<iop::Target> ReducingGenerator::dependencies() const {
  return ReducingRow<1>::dependencies(row, gate.num_coeffs());
}

platform::Status ReducingGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  ReducingRow<1>::fill_accumulators(witness, out, row, gate.num_coeffs());
  return platform::ok_status();
}

platform::Status ReducingGenerator::serialize(::snark::util::serialization::Write& dst,
                                              const plonk::CommonCircuitData&) const {
  // Row and count are enough to rebuild the generator, since the gate has no other state.
  dst.write_usize(row);
  dst.write_usize(gate.num_coeffs());
  return platform::ok_status();
}

}  // namespace reducing

}  // namespace snark::gates
