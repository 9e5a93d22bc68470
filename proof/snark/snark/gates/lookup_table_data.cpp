/*
 * Hashes, prints and finds lookup tables. The hash and the id head give lookup gates their names,
 * while the search turns a table handle into the position that serializers write. find_lut and
 * lut_index share one search and differ only in how they report a missing table.
 */
#include "proof/snark/snark/gates/lookup_table_data.h"

#include <charconv>

#include "proof/platform/error.h"
#include "proof/platform/fatal.h"
#include "proof/platform/keccak256.h"
#include "proof/snark/snark/gates/gate_id_text.h"

namespace snark::gates {

inline constexpr size_t kEntryBytes = 4;

// Writing both bytes by shifting makes the hash independent of the host's byte order. The entry
// (1, 258) contributes the bytes 1, 0, 2, 1. Entry order matters: the same pairs in another order
// are different input to the hash.
LutHash lut_hash(std::span<const LookupEntry> table) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kEntryBytes * table.size());
  for (const auto& [input, output] : table) {
    for (const uint16_t half : {input, output}) {
      bytes.push_back(static_cast<uint8_t>(half));
      bytes.push_back(static_cast<uint8_t>(half >> 8));
    }
  }
  return platform::keccak256(bytes);
}

// The brace opened here stays open for the caller to add its own fields and close.
std::string lookup_gate_id_head(std::string_view type_name, uint64_t num_slots, const LutHash& hash) {
  constexpr size_t kRoom = 256;
  std::string text;
  text.reserve(kRoom);
  text += type_name;
  text += id_text::kLookupNumSlots;
  // Twenty characters hold the longest uint64_t, 18446744073709551615. to_chars adds no
  // terminator, so the append stops at the returned end pointer.
  char digits[20];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, num_slots).ptr);
  text += id_text::kLookupLutHash;
  platform::append_byte_list(text, hash.data(), hash.size());
  return text;
}

std::string lut_text(const LookupTable& table) {
  std::string text = "[";
  if (table) {
    for (size_t i = 0; i < table->size(); ++i) {
      const auto& [input, output] = (*table)[i];
      text += (i ? ", (" : "(") + std::to_string(input) + ", " + std::to_string(output) + ")";
    }
  }
  return text + "]";
}

namespace {

// The position, or luts.size() when there is none. A plain integer rather than an optional:
// the lookup gates' writers call this per gate, and an optional handed back through memory
// stalls the caller's load of it.
size_t lut_position(std::span<const LookupTable> luts, const LookupTable& table) {
  for (size_t i = 0; i < luts.size(); ++i) {
    // Comparing handles first avoids comparing entries when the table is shared, and is also the
    // only way two null handles match.
    if (luts[i] == table) return i;
    if (luts[i] && table && *luts[i] == *table) return i;
  }
  return luts.size();
}

}  // namespace

std::optional<size_t> find_lut(std::span<const LookupTable> luts, const LookupTable& table) {
  const size_t position = lut_position(luts, table);
  if (position == luts.size()) return std::nullopt;
  return position;
}

uint64_t lut_index(std::span<const LookupTable> luts, const LookupTable& table) {
  const size_t position = lut_position(luts, table);
  if (position == luts.size()) platform::fatal(kLutNotFoundMessage);
  return position;
}

}  // namespace snark::gates
