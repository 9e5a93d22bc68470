// Expected byte strings for tests of the byte formats: little-endian integers and their
// concatenation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace lx_test {

inline std::vector<uint8_t> le_bytes(uint64_t x, size_t width) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  return out;
}
inline std::vector<uint8_t> le64(uint64_t x) { return le_bytes(x, 8); }
inline std::vector<uint8_t> le32(uint64_t x) { return le_bytes(x, 4); }

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::vector<uint8_t> bytes_of(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace lx_test
