// Wire: one cell of a circuit's wire table, addressed by row and column. Plain value.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace snark::iop {

struct Wire {
  uint64_t row = 0;     // the gate row
  uint64_t column = 0;  // the wire column within the row

  // The wires of `row` for every column of [begin, end), ascending; empty when end <= begin.
  static std::vector<Wire> from_range(uint64_t row, uint64_t begin, uint64_t end);

  bool operator==(const Wire&) const = default;
};

// Debug form: "Wire { row: 2, column: 5 }".
std::string to_string(const Wire& wire);
std::ostream& operator<<(std::ostream& out, const Wire& wire);

// A fixed, unseeded mix of two words: the hash of every small circuit key.
constexpr uint64_t mix_words(uint64_t a, uint64_t b) {
  uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2));
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

}  // namespace snark::iop

template <>
struct std::hash<snark::iop::Wire> {
  size_t operator()(const snark::iop::Wire& w) const noexcept { return snark::iop::mix_words(w.row, w.column); }
};
