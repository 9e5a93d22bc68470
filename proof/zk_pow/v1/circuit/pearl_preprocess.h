// The legacy preprocessed columns and the strip readers through which the v1 BLAKE3
// program and those columns take dwords and message blocks (the current version's).
#pragma once

#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/circuit/pearl_preprocess_v1.h"

namespace zk_pow::v1::circuit::pearl_preprocess {
using zk_pow::circuit::pearl_preprocess::PreprocessedColumns;
using zk_pow::circuit::pearl_preprocess::read_blake_msg_from_matrix;
using zk_pow::circuit::pearl_preprocess::read_dword_from_matrix;
using zk_pow::circuit::pearl_preprocess_v1::generate_preprocessed;
using zk_pow::circuit::pearl_preprocess_v1::PreprocessRules;
}  // namespace zk_pow::v1::circuit::pearl_preprocess
