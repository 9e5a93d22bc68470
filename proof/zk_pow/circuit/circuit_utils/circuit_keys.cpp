/*
 * Converts the circuit keys to and from bytes, renders them as debug text and folds them into hash
 * values. Reading a second key first asks serialized_len how many bytes the key spans, then parses
 * the common data from just that window. Writing and reading share one gate serializer, and both
 * hash functors share one mixing loop.
 */
#include "proof/zk_pow/circuit/circuit_utils/circuit_keys.h"

#include "proof/platform/encoding.h"
#include "proof/snark/snark/iop/wire.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/util/serialization.h"

namespace zk_pow::circuit::circuit_utils {

namespace {

using snark::iop::mix_words;
using snark::util::serialization::Buffer;
using snark::util::serialization::Write;

const snark::util::serialization::gate_serialization::DefaultGateSerializer kGates;

constexpr const char* kTruncatedSecondKey = "truncated SecondCircuitKey";

// Folds the words in list order from a fixed start of 0, so equal keys hash equal.
uint64_t mix_all(std::initializer_list<uint64_t> words) {
  uint64_t h = 0;
  for (const uint64_t w : words) h = mix_words(h, w);
  return h;
}

}  // namespace

std::array<uint8_t, FirstCircuitKey::kBytes> FirstCircuitKey::to_bytes() const {
  std::array<uint8_t, kBytes> out{};
  const uint64_t fields[] = {stark_degree_bits, pow_bits_0, rate_bits_0, pow_bits_1, rate_bits_1};
  for (size_t i = 0; i < 5; ++i) platform::encoding::store_le(out.data() + 8 * i, fields[i]);
  return out;
}

platform::Result<FirstCircuitKey> FirstCircuitKey::from_bytes(std::span<const uint8_t> bytes) {
  platform::encoding::Reader in(bytes.data(), bytes.size());
  FirstCircuitKey key;
  // This order is the byte layout and must match the array in to_bytes: each get takes the next 8
  // bytes, so pow_bits_1, fourth in the list, comes from bytes 24 to 31.
  for (uint64_t* field : {&key.stark_degree_bits, &key.pow_bits_0, &key.rate_bits_0, &key.pow_bits_1,
                          &key.rate_bits_1}) {
    LX_TRY_ASSIGN(*field, in.get<uint64_t>());
  }
  return key;
}

std::string to_string(const FirstCircuitKey& key) {
  return "FirstCircuitKey { stark_degree_bits: " + std::to_string(key.stark_degree_bits) +
         ", pow_bits_0: " + std::to_string(key.pow_bits_0) + ", rate_bits_0: " + std::to_string(key.rate_bits_0) +
         ", pow_bits_1: " + std::to_string(key.pow_bits_1) + ", rate_bits_1: " + std::to_string(key.rate_bits_1) +
         " }";
}

size_t FirstCircuitKeyHash::operator()(const FirstCircuitKey& key) const noexcept {
  return mix_all({key.stark_degree_bits, key.pow_bits_0, key.rate_bits_0, key.pow_bits_1, key.rate_bits_1});
}

platform::Result<std::vector<uint8_t>> SecondCircuitKey::to_bytes() const {
  // Written to its own buffer first, because the length has to precede the data in the output.
  Write common;
  if (!common.write_common_circuit_data(first_circuit, kGates).ok()) {
    return platform::Error("Failed to serialize first_circuit");
  }
  Write out;
  out.write_u8(static_cast<uint8_t>(pow_bits_2));
  out.write_u8(static_cast<uint8_t>(rate_bits_2));
  out.write_u32(static_cast<uint32_t>(common.bytes().size()));
  out.write_bytes(common.bytes());
  return out.take();
}

platform::Result<uint64_t> SecondCircuitKey::serialized_len(std::span<const uint8_t> bytes) {
  // The load below reads bytes 2 to 5, so the size check has to come first.
  if (bytes.size() < kFixedBytes) return platform::Error(kTruncatedSecondKey);
  // Summed in 64 bits: the largest length, 4294967295, gives 4294967301 instead of wrapping.
  return kFixedBytes + uint64_t{platform::encoding::load_le<uint32_t>(bytes.data() + 2)};
}

platform::Result<SecondCircuitKey> SecondCircuitKey::from_bytes(std::span<const uint8_t> bytes) {
  LX_TRY_ASSIGN(const uint64_t len, serialized_len(bytes));
  if (bytes.size() < len) return platform::Error(kTruncatedSecondKey);
  // The check above keeps this subspan in range: a length of 100 needs 106 bytes. The window also
  // ends the reader's input at the key's own end.
  Buffer common(bytes.subspan(kFixedBytes, len - kFixedBytes));
  auto first_circuit = common.read_common_circuit_data(kGates);
  if (!first_circuit.ok()) return platform::Error("Failed to deserialize first_circuit");
  return SecondCircuitKey{std::move(first_circuit).value(), bytes[0], bytes[1]};
}

std::string to_string(const SecondCircuitKey& key) {
  return "SecondCircuitKey { first_circuit: " + snark::plonk::to_string(key.first_circuit) +
         ", pow_bits_2: " + std::to_string(key.pow_bits_2) + ", rate_bits_2: " + std::to_string(key.rate_bits_2) +
         " }";
}

size_t SecondCircuitKeyHash::operator()(const SecondCircuitKey& key) const noexcept {
  const snark::plonk::CommonCircuitData& c = key.first_circuit;
  // Keys that differ only elsewhere in first_circuit collide here, and operator== tells them
  // apart.
  return mix_all({c.degree_bits(), c.num_public_inputs, c.num_constants, c.num_gate_constraints, key.pow_bits_2,
                  key.rate_bits_2});
}

}  // namespace zk_pow::circuit::circuit_utils
