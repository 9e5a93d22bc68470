// The circuit-data fuzzer's input form, shared by the harness and its seed writer: one
// selector byte (taken modulo 4: common data, Poseidon verifier data, Blake3 verifier data,
// one gate), then the bytes handed to that reader. Gates are read against gate_context().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "proof/snark/snark/plonk/circuit_data.h"
#include "tests/support/circuit_config.h"
#include "tests/support/every_gate.h"

namespace lx_fuzz {

enum CircuitDataReader : uint8_t { kCommonData = 0, kPoseidonVerifierData = 1, kBlake3VerifierData = 2, kGate = 3 };
inline constexpr uint8_t kNumCircuitDataReaders = 4;

// The common data a lone gate is read against: the test configuration and two tables.
inline const snark::plonk::CommonCircuitData& gate_context() {
  static const snark::plonk::CommonCircuitData common = [] {
    snark::plonk::CommonCircuitData c = lx_test::bare_common_data();
    for (uint16_t n : {10, 3}) {
      c.luts.push_back(std::make_shared<const std::vector<snark::gates::LookupEntry>>(lx_test::linear_entries(n)));
    }
    return c;
  }();
  return common;
}

}  // namespace lx_fuzz
