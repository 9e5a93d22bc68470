// A lookup table: an ordered list of (16-bit input, 16-bit output) pairs behind a shared,
// immutable handle, kept by the builder and the common circuit data; its Keccak-256 hash,
// which names the lookup gates over it; and the search for a table among a circuit's
// tables, by which the lookup gates and generators write their table. Safe to share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace snark::gates {

using LookupEntry = std::pair<uint16_t, uint16_t>;
using LookupTable = std::shared_ptr<const std::vector<LookupEntry>>;

inline constexpr size_t kLutHashBytes = 32;
using LutHash = std::array<uint8_t, kLutHashBytes>;

// Every path that would place or fill an empty table stops with this text.
inline constexpr const char* kEmptyLutMessage = "Empty LUTs are not supported.";
inline constexpr const char* kLutNotFoundMessage = "The associated lookup table couldn't be found.";

// Keccak-256 of the entries, each as its input then its output, 2 bytes little-endian each.
LutHash lut_hash(std::span<const LookupEntry> table);

// "<type_name> {num_slots: <n>, lut_hash: [b0, ..., b31]": how both lookup gates' ids start.
std::string lookup_gate_id_head(std::string_view type_name, uint64_t num_slots, const LutHash& hash);

// The debug form of a table's entries: "[(0, 0), (1, 1)]"; a null handle is "[]".
std::string lut_text(const LookupTable& table);

// The position of the first of `luts` that is the same handle as `table` or holds the same
// entries, or nothing.
std::optional<size_t> find_lut(std::span<const LookupTable> luts, const LookupTable& table);
// The same position; a table that is not among `luts` stops with kLutNotFoundMessage.
uint64_t lut_index(std::span<const LookupTable> luts, const LookupTable& table);

}  // namespace snark::gates
