// Test helper: the library's 256-bit integers as Boost.Multiprecision values, so
// targets and bounds are compared with an independent arithmetic, and a 32-byte digest
// written in base p the same way.
#pragma once

#include <array>
#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>

#include "proof/platform/u256.h"

namespace lx_test {

inline boost::multiprecision::cpp_int to_cpp_int(const platform::U256& v) {
  boost::multiprecision::cpp_int r = 0;
  for (size_t i = platform::U256::kLimbs; i-- > 0;) r = (r << 64) | v.limb(i);
  return r;
}

// The digest read little-endian, less p^4 once when at least p^4, as four base-p digits,
// least significant first (p = 2^64 - 2^32 + 1); the rest above them must be zero.
inline std::array<uint64_t, 4> base_p_digits(const std::array<uint8_t, 32>& digest) {
  using boost::multiprecision::cpp_int;
  cpp_int h = 0;
  for (size_t i = digest.size(); i-- > 0;) h = (h << 8) | digest[i];
  const cpp_int p = (cpp_int(1) << 64) - (cpp_int(1) << 32) + 1;
  const cpp_int p4 = p * p * p * p;
  if (h >= p4) h -= p4;
  std::array<uint64_t, 4> out{};
  for (uint64_t& d : out) {
    d = static_cast<uint64_t>(h % p);
    h /= p;
  }
  if (h != 0) out.fill(UINT64_MAX);  // no base-p digit: shows as a mismatch
  return out;
}

}  // namespace lx_test
