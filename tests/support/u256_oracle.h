// Test helper: the library's 256-bit integers as Boost.Multiprecision values, so
// targets and bounds are compared with an independent arithmetic.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include "proof/platform/u256.h"

namespace lx_test {

inline boost::multiprecision::cpp_int to_cpp_int(const platform::U256& v) {
  boost::multiprecision::cpp_int r = 0;
  for (size_t i = platform::U256::kLimbs; i-- > 0;) r = (r << 64) | v.limb(i);
  return r;
}

}  // namespace lx_test
