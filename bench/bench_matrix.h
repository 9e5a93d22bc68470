// Matrix values for the share benchmarks: int8 values in [-64, 64] from a fixed xorshift
// stream, fast enough to fill 512 MiB in well under a second. Deterministic.
#pragma once

#include <cstdint>
#include <vector>

namespace bench_matrix {

inline void fill_matrix(std::vector<int8_t>& m) {
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (auto& v : m) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    v = static_cast<int8_t>(static_cast<int>(x % 129) - 64);
  }
}

}  // namespace bench_matrix
