// The keys under which the circuit cache keeps the two recursion circuits: FirstCircuitKey
// (the STARK's size and the stage-0 and stage-1 bits name recursion circuit 1) and
// SecondCircuitKey (circuit 1's shape and the stage-2 bits name recursion circuit 2), with
// their byte forms, debug forms and fixed-seed hashes. Plain values; pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace zk_pow::circuit::circuit_utils {

struct FirstCircuitKey {
  // The five fields as u64 little-endian, in field order.
  static constexpr size_t kBytes = 40;

  uint64_t stark_degree_bits = 0;
  uint64_t pow_bits_0 = 0;
  uint64_t rate_bits_0 = 0;
  uint64_t pow_bits_1 = 0;
  uint64_t rate_bits_1 = 0;

  std::array<uint8_t, kBytes> to_bytes() const;
  // The five fields from the first 40 bytes; fewer is the record codec's end-of-input error.
  static platform::Result<FirstCircuitKey> from_bytes(std::span<const uint8_t> bytes);

  friend bool operator==(const FirstCircuitKey&, const FirstCircuitKey&) = default;
};

// "FirstCircuitKey { stark_degree_bits: 13, pow_bits_0: 18, rate_bits_0: 2, pow_bits_1: 18,
// rate_bits_1: 3 }".
std::string to_string(const FirstCircuitKey& key);

struct FirstCircuitKeyHash {
  size_t operator()(const FirstCircuitKey& key) const noexcept;
};

struct SecondCircuitKey {
  // pow_bits_2 and rate_bits_2 (one byte each), then the u32 length n.
  static constexpr size_t kFixedBytes = 6;

  snark::plonk::CommonCircuitData first_circuit;  // recursion circuit 1's shape
  uint64_t pow_bits_2 = 0;
  uint64_t rate_bits_2 = 0;

  // The low bytes of pow_bits_2 and rate_bits_2, the u32 length n of first_circuit's
  // common-data bytes (default gate serializer), then those bytes; "Failed to serialize
  // first_circuit" when the common data cannot be written.
  platform::Result<std::vector<uint8_t>> to_bytes() const;
  // The key from bytes 0 .. 6 + n: "truncated SecondCircuitKey" when fewer are given,
  // "Failed to deserialize first_circuit" when the common data does not read. Bytes of
  // that range the reader leaves, and bytes after it, are ignored.
  static platform::Result<SecondCircuitKey> from_bytes(std::span<const uint8_t> bytes);
  // 6 + n, n from bytes 2..5; "truncated SecondCircuitKey" under 6 bytes.
  static platform::Result<uint64_t> serialized_len(std::span<const uint8_t> bytes);

  // Every field of first_circuit (CommonCircuitData's equality), then the two bits.
  friend bool operator==(const SecondCircuitKey&, const SecondCircuitKey&) = default;
};

// "SecondCircuitKey { first_circuit: CommonCircuitData { … }, pow_bits_2: 22, rate_bits_2: 7 }".
std::string to_string(const SecondCircuitKey& key);

// Over six numbers only, so lookups do not walk the common data: first_circuit's
// degree_bits, num_public_inputs, num_constants and num_gate_constraints, then pow_bits_2
// and rate_bits_2. Equal keys hash equal.
struct SecondCircuitKeyHash {
  size_t operator()(const SecondCircuitKey& key) const noexcept;
};

}  // namespace zk_pow::circuit::circuit_utils
