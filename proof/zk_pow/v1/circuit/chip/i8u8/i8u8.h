// The legacy byte-pair table: the current chip, stating the pair's first-row value as
// the value w + 32640.
#pragma once

#include "proof/zk_pow/circuit/chip/i8u8/i8u8.h"

namespace zk_pow::v1::circuit::chip::i8u8 {
using I8U8Chip = zk_pow::circuit::chip::i8u8::I8U8ChipOf<zk_pow::circuit::utils::air_utils::FirstRowForm::kValue>;
}  // namespace zk_pow::v1::circuit::chip::i8u8
