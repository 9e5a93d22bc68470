// IndexRange: a half-open range [start, end) of unsigned positions (gate positions of a
// selector group, polynomial indices of an oracle). Plain value.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace snark::util {

struct IndexRange {
  uint64_t start = 0;
  uint64_t end = 0;

  constexpr uint64_t size() const { return end > start ? end - start : 0; }
  constexpr bool empty() const { return end <= start; }
  constexpr bool contains(uint64_t i) const { return start <= i && i < end; }
  bool operator==(const IndexRange&) const = default;
};

// Debug form "start..end".
inline std::string to_string(const IndexRange& r) { return std::to_string(r.start) + ".." + std::to_string(r.end); }
inline std::ostream& operator<<(std::ostream& out, const IndexRange& r) { return out << to_string(r); }

}  // namespace snark::util
