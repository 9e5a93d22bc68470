// The legacy row cursor, two-hot decoder and row writers: the current ones (the
// cursor's single read is consume).
#pragma once

#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::v1::circuit::utils::air_utils {
using zk_pow::circuit::utils::air_utils::degree_2_indicators;
using zk_pow::circuit::utils::air_utils::RowView;
using zk_pow::circuit::utils::air_utils::small_constants;
using zk_pow::circuit::utils::air_utils::to_array;
}  // namespace zk_pow::v1::circuit::utils::air_utils

namespace zk_pow::v1::circuit::utils::trace_utils {
using zk_pow::circuit::utils::trace_utils::field_to_i64;
using zk_pow::circuit::utils::trace_utils::i64_unpack_base;
using zk_pow::circuit::utils::trace_utils::read_u32s;
using zk_pow::circuit::utils::trace_utils::RowBuilder;
using zk_pow::circuit::utils::trace_utils::TraceView;
using zk_pow::circuit::utils::trace_utils::u64_unpack_le;
using zk_pow::circuit::utils::trace_utils::write_to_trace;
using zk_pow::circuit::utils::trace_utils::write_u32_as_bits;
}  // namespace zk_pow::v1::circuit::utils::trace_utils
