// Matrix sizes of the pearl benchmarks: units of 1024 as on the miner's command
// line, overridable from the environment. Read once at start-up.
#pragma once

#include <cstdlib>

namespace bench_sizes {

constexpr int kUnit = 1024;

// The environment variable's positive unit count (or the fallback), times 1024.
inline int from_env(const char* name, int fallback_units) {
  const char* v = std::getenv(name);
  const int units = v ? std::atoi(v) : 0;
  return (units > 0 ? units : fallback_units) * kUnit;
}

}  // namespace bench_sizes
