// The two digest types of the prover's hashers and the sponge constants they share:
// HashOut (four field elements) and BytesHash<N> (N raw bytes). Plain values, freely
// copied and shared between threads.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"

namespace snark::hash {

using snark_field::GoldilocksField;

// Elements in the state of every sponge permutation.
inline constexpr size_t SPONGE_WIDTH = 12;
// State elements overwritten per absorption and handed out by one squeeze.
inline constexpr size_t RATE = 8;
// Elements of an element digest.
inline constexpr size_t NUM_HASH_OUT_ELTS = 4;

// Chunks of `chunk_size` bytes (the last may be shorter), each zero-extended and read as
// a little-endian u64, in order. A chunk size of 0 or above 8 is a checked stop.
std::vector<GoldilocksField> bytes_to_le_words(std::span<const uint8_t> bytes, size_t chunk_size);

// An element digest. Equality compares canonical values.
struct HashOut {
  static constexpr size_t kBytes = 8 * NUM_HASH_OUT_ELTS;

  std::array<GoldilocksField, NUM_HASH_OUT_ELTS> elements{};

  // Element k, canonical, as 8 little-endian bytes at 8k.
  std::array<uint8_t, kBytes> to_bytes() const;
  // The first four little-endian u64 of `bytes`, stored unreduced; later bytes are
  // ignored. Fewer than 32 bytes is a checked stop.
  static HashOut from_bytes(std::span<const uint8_t> bytes);
  // The four elements as stored.
  std::vector<GoldilocksField> to_vec() const {
    return std::vector<GoldilocksField>(elements.begin(), elements.end());
  }

  friend bool operator==(const HashOut&, const HashOut&) = default;
};

// A byte-array digest of N bytes (the system uses N = 27). Equality compares bytes.
template <size_t N>
struct BytesHash {
  static constexpr size_t kBytes = N;
  // Bytes per element of the element form: every word stays below 2^56 < p.
  static constexpr size_t kBytesPerElement = 7;

  std::array<uint8_t, N> bytes{};

  std::array<uint8_t, N> to_bytes() const { return bytes; }
  // Exactly N bytes; any other length is a checked stop.
  static BytesHash from_bytes(std::span<const uint8_t> data);
  // The element form: bytes_to_le_words with 7-byte chunks (4 elements for N = 27).
  std::vector<GoldilocksField> to_vec() const { return bytes_to_le_words(bytes, kBytesPerElement); }

  friend bool operator==(const BytesHash&, const BytesHash&) = default;
};

// The digest interface shared by both digest types.
template <class D>
concept GenericHashOut = std::equality_comparable<D> && requires(const D& d, std::span<const uint8_t> b) {
  { D::kBytes } -> std::convertible_to<size_t>;
  { d.to_bytes() };
  { D::from_bytes(b) } -> std::same_as<D>;
  { d.to_vec() } -> std::same_as<std::vector<GoldilocksField>>;
};

// The stop for a byte string of the wrong length handed to a digest constructor:
// "<what> <expected> bytes, got <got>".
[[noreturn]] void fail_digest_length(const char* what, size_t expected, size_t got);

template <size_t N>
BytesHash<N> BytesHash<N>::from_bytes(std::span<const uint8_t> data) {
  if (data.size() != N) fail_digest_length("BytesHash::from_bytes needs exactly", N, data.size());
  BytesHash h;
  for (size_t i = 0; i < N; ++i) h.bytes[i] = data[i];
  return h;
}

static_assert(GenericHashOut<HashOut>);
static_assert(GenericHashOut<BytesHash<27>>);

}  // namespace snark::hash
