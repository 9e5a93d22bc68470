/*
 * Runs the basic value-producing generators and holds the process-wide choice of where random
 * values come from. Each run pushes one value into the caller's buffer, not into the witness, and
 * returns that push's status, which the adapter turns into finished or pending. The debug texts
 * and serialized forms are built from the same fields but do not affect the value produced.
 */
#include "proof/snark/snark/iop/generator.h"

#include <atomic>

#include "proof/snark/snark/gates/gate.h"

namespace snark::iop {
namespace {

std::atomic<RandomValueSource> g_random_value_source{nullptr};

std::string u64_text(uint64_t x) { return std::to_string(x); }

}  // namespace

std::string adapter_debug_text(const std::string& inner_debug_text) {
  return "SimpleGeneratorAdapter { _phantom: " + gates::phantom_marker_text() + ", inner: " + inner_debug_text + " }";
}

void set_random_value_source(RandomValueSource source) { g_random_value_source.store(source); }

RandomValueSource random_value_source() { return g_random_value_source.load(); }

std::string ConstantGenerator::debug_text() const {
  return "ConstantGenerator { row: " + u64_text(row) + ", constant_index: " + u64_text(constant_index) +
         ", wire_index: " + u64_text(wire_index) + ", constant: " + snark_field::goldilocks_field::to_string(constant) +
         " }";
}

// There are no dependencies and the witness is not read, so the adapter never holds this generator
// back. constant_index plays no part in the value; it appears only in the debug text and the
// serialized form.
platform::Status ConstantGenerator::run_once(const PartitionWitness&, GeneratedValues& out) const {
  return out.set_target(Target::wire(row, wire_index), constant);
}

platform::Status ConstantGenerator::serialize(util::serialization::Write& dst, const plonk::CommonCircuitData&) const {
  dst.write_usize(row);
  dst.write_usize(constant_index);
  dst.write_usize(wire_index);
  dst.write_field(constant);
  return platform::ok_status();
}

std::string CopyGenerator::debug_text() const {
  return "CopyGenerator { src: " + to_string(src) + ", dst: " + to_string(dst) + " }";
}

// The adapter calls this only once src has a value; a direct caller must make sure of that first.
platform::Status CopyGenerator::run_once(const PartitionWitness& witness, GeneratedValues& out) const {
  return out.set_target(dst, witness.get_target(src));
}

platform::Status CopyGenerator::serialize(util::serialization::Write& dst_bytes, const plonk::CommonCircuitData&) const {
  dst_bytes.write_target(src);
  dst_bytes.write_target(dst);
  return platform::ok_status();
}

std::string RandomValueGenerator::debug_text() const {
  return "RandomValueGenerator { target: " + to_string(target) + " }";
}

platform::Status RandomValueGenerator::run_once(const PartitionWitness&, GeneratedValues& out) const {
  // The pointer is loaded once, so the null test and the call use the same function even if
  // another thread installs a new source in between.
  const RandomValueSource source = random_value_source();
  return out.set_target(target, source != nullptr ? source(target) : snark_field::GoldilocksField::rand());
}

platform::Status RandomValueGenerator::serialize(util::serialization::Write& dst, const plonk::CommonCircuitData&) const {
  dst.write_target(target);
  return platform::ok_status();
}

}  // namespace snark::iop
