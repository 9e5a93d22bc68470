// The configuration arithmetic of the pearl proving stages: FRI query rounds for a
// security target. Pure; safe from any thread.
#pragma once

#include <cstdint>

namespace zk_pow::circuit::circuit_utils {

// ceil(max(security_bits − pow_bits, 0) / rate_bits); a rate_bits of 0 stops.
uint64_t num_query_rounds(uint64_t security_bits, uint64_t pow_bits, uint64_t rate_bits);

}  // namespace zk_pow::circuit::circuit_utils
