// The legacy range tables: the current chip at the same columns.
#pragma once

#include "proof/zk_pow/circuit/chip/range_table/range_table.h"

namespace zk_pow::v1::circuit::chip::range_table {
using zk_pow::circuit::chip::range_table::RangeI8Chip;
using zk_pow::circuit::chip::range_table::RangeNoiseChip;
using zk_pow::circuit::chip::range_table::RangeTableChip;
using zk_pow::circuit::chip::range_table::RangeU13Chip;
using zk_pow::circuit::chip::range_table::RangeU8Chip;
}  // namespace zk_pow::v1::circuit::chip::range_table
