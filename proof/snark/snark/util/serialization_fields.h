// The value encodings of Write over a byte sink (platform::encoding::ByteCount or ByteFill),
// so that a record is sized first and then stored into room taken once, with no bounds
// test per value. Each takes the sink by value and returns it advanced. Write's own
// methods are these over a ByteFill; the circuit-data writers run a whole run of fields
// through them. Internal to the serialization files.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "proof/platform/encoding.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::util::serialization::fields {

template <class Sink>
[[nodiscard]] inline Sink put_usize(Sink out, uint64_t x) {
  out.template put<uint64_t>(x);
  return out;
}

template <class Sink>
[[nodiscard]] inline Sink put_bool(Sink out, bool x) {
  out.template put<uint8_t>(x ? 1 : 0);
  return out;
}

// The canonical value: a word at or above p is written as the word minus p.
template <class Sink>
[[nodiscard]] inline Sink put_field(Sink out, F x) {
  out.template put<uint64_t>(x.to_canonical_u64());
  return out;
}

// The elements without a count.
template <class Sink>
[[nodiscard]] inline Sink put_field_vec(Sink out, std::span<const F> xs) {
  for (const F x : xs) out = put_field(out, x);
  return out;
}

template <class Sink>
[[nodiscard]] inline Sink put_field_ext_vec(Sink out, std::span<const FE> xs) {
  for (const FE& x : xs) {
    out = put_field(out, x.coeffs[0]);
    out = put_field(out, x.coeffs[1]);
  }
  return out;
}

// A u64 count, then each value.
template <class Sink>
[[nodiscard]] inline Sink put_usize_vec(Sink out, std::span<const uint64_t> xs) {
  out = put_usize(out, xs.size());
  for (const uint64_t x : xs) out = put_usize(out, x);
  return out;
}

// A u64 pair count, then per pair the input and the output as 16-bit values.
template <class Sink>
[[nodiscard]] inline Sink put_lut(Sink out, const std::vector<gates::LookupEntry>& table) {
  out = put_usize(out, table.size());
  for (const gates::LookupEntry& entry : table) {
    out.template put<uint16_t>(entry.first);
    out.template put<uint16_t>(entry.second);
  }
  return out;
}

// A digest type held as exactly its bytes, so that a list of them is its encoding.
template <class Hash>
constexpr bool kHeldAsBytes = requires(const Hash& h) {
  { h.bytes } -> std::same_as<const std::array<uint8_t, Hash::kBytes>&>;
} && sizeof(Hash) == Hash::kBytes && std::is_trivially_copyable_v<Hash>;

// A digest type held as field words, whose bytes are those words made canonical.
template <class Hash>
constexpr bool kHeldAsFieldWords = requires(const Hash& h) {
  { h.elements } -> std::same_as<const std::array<F, Hash::kBytes / kFieldBytes>&>;
} && sizeof(Hash) == Hash::kBytes;

// The digests' bytes one after another. Merkle paths are most of a proof's bytes: a list
// held as bytes is one copy, and field words are stored in one loop rather than through a
// byte array per digest.
template <class Hash, class Sink>
[[nodiscard]] inline Sink put_digests(Sink out, std::span<const Hash> digests) {
  if constexpr (kHeldAsBytes<Hash>) {
    out.put_bytes(digests.data(), Hash::kBytes * digests.size());
  } else if constexpr (kHeldAsFieldWords<Hash>) {
    for (const Hash& digest : digests) {
      for (const F word : digest.elements) out = put_field(out, word);
    }
  } else {
    for (const Hash& digest : digests) {
      const auto bytes = digest.to_bytes();
      out.put_bytes(bytes.data(), Hash::kBytes);
    }
  }
  return out;
}

}  // namespace snark::util::serialization::fields

namespace snark::util::serialization {

// Whether the oracle is among those a proof's byte form leaves out.
inline bool is_skipped(std::span<const size_t> skip_oracles, size_t oracle) {
  return std::find(skip_oracles.begin(), skip_oracles.end(), oracle) != skip_oracles.end();
}

}  // namespace snark::util::serialization
