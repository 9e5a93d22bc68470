/*
 * Compares a gate's raw size parameters with the wire count and turns the first one beyond it into
 * an error that names the gate.
 */
#include "proof/snark/snark/gates/gate_fit.h"

namespace snark::gates {

platform::Status refuse_common_data(const std::string& what) { return platform::Error("common circuit data " + what); }

platform::Status refuse_sized_beyond_wires(const Gate& gate) {
  return refuse_common_data("has a gate sized beyond num_wires: " + gate.id());
}

platform::Status check_sizes_within(const Gate& gate, std::initializer_list<uint64_t> sizes, uint64_t num_wires) {
  for (const uint64_t size : sizes) {
    // Equality passes: with 80 wires, 80 is accepted and 81 refused.
    if (size > num_wires) return refuse_sized_beyond_wires(gate);
  }
  return platform::ok_status();
}

}  // namespace snark::gates
