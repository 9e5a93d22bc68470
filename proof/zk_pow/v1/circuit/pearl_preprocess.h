// The readers through which the v1 BLAKE3 program and the preprocessed columns take
// dwords and message blocks from the opened strips: the current version's.
#pragma once

#include "proof/zk_pow/circuit/pearl_preprocess.h"

namespace zk_pow::v1::circuit::pearl_preprocess {

using zk_pow::circuit::pearl_preprocess::read_blake_msg_from_matrix;
using zk_pow::circuit::pearl_preprocess::read_dword_from_matrix;

}  // namespace zk_pow::v1::circuit::pearl_preprocess
