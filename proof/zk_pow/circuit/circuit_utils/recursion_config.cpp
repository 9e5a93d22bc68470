#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"

#include "proof/platform/fatal.h"

namespace zk_pow::circuit::circuit_utils {

uint64_t num_query_rounds(uint64_t security_bits, uint64_t pow_bits, uint64_t rate_bits) {
  if (rate_bits == 0) platform::fatal("num_query_rounds: rate_bits must be at least 1");
  const uint64_t remaining = security_bits > pow_bits ? security_bits - pow_bits : 0;
  return remaining / rate_bits + (remaining % rate_bits != 0 ? 1 : 0);
}

}  // namespace zk_pow::circuit::circuit_utils
