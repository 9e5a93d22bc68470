// The legacy row counter (column 44): the current chip, stating the first row as the
// value x itself.
#pragma once

#include "proof/zk_pow/circuit/chip/monotonic_increment/monotonic_increment.h"

namespace zk_pow::v1::circuit::chip::monotonic_increment {
using MonotonicIncrement = zk_pow::circuit::chip::monotonic_increment::MonotonicIncrementOf<
    zk_pow::circuit::utils::air_utils::FirstRowForm::kValue>;
}  // namespace zk_pow::v1::circuit::chip::monotonic_increment
