// Run-time choice of the AVX2 routines. This unit is compiled for plain x86-64
// so that the feature test and every fallback run on any processor.
#include "host/quantus/simd_avx2.h"

namespace qpow {

bool cpu_has_avx2() {
  // libgcc's feature record counts AVX2 only when the OS saves the YMM state.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

SearchResult search_range_avx2(const std::uint8_t mining_hash[kMiningHashBytes],
                               const std::uint8_t start[kNonceBytes], std::uint64_t count,
                               const std::uint8_t target[kTargetBytes]) {
  if (!cpu_has_avx2()) return search_range_scalar(mining_hash, start, count, target);
  return detail::avx2_search_range(mining_hash, start, count, target);
}

SearchResult search_range(const std::uint8_t mining_hash[kMiningHashBytes],
                          const std::uint8_t start[kNonceBytes], std::uint64_t count,
                          const std::uint8_t target[kTargetBytes], Isa isa) {
  if ((isa == IsaAuto || isa == IsaAvx2) && cpu_has_avx2()) {
    return search_range_avx2(mining_hash, start, count, target);
  }
  return search_range_scalar(mining_hash, start, count, target);
}

int test_avx2_field() { return cpu_has_avx2() ? detail::avx2_test_field() : 0; }

int test_avx2_hash_parity() { return cpu_has_avx2() ? detail::avx2_test_hash_parity() : 0; }

}  // namespace qpow
