// The legacy trace's tile reader: the current one, addressed by a dword id.
#pragma once

#include <array>
#include <cstdint>

#include "proof/zk_pow/circuit/chip/blake3/program.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"

namespace zk_pow::v1::circuit::pearl_trace {

// Bytes [o, o + 16) of row x, then of row x + 1, of side m (0 A, 1 B^T); a missing row or
// a short one stops.
inline std::array<int8_t, 32> read_tile(const zk_pow::circuit::pearl_noise::MMSlice& strips,
                                        const zk_pow::circuit::chip::blake3::MatDwordId& at) {
  return zk_pow::circuit::pearl_preprocess::read_tile(strips, {at.row, at.offset, at.matrix_id});
}

}  // namespace zk_pow::v1::circuit::pearl_trace
