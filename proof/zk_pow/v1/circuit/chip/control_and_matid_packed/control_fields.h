// The legacy control records: twelve BLAKE3 fields, fifteen jackpot fields, and the
// current matmul record.
#pragma once

#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_fields_v1.h"

namespace zk_pow::v1::circuit::chip {
using zk_pow::circuit::chip::MatmulControlFields;
using zk_pow::circuit::chip::control_fields_v1::Blake3ControlFields;
using zk_pow::circuit::chip::control_fields_v1::JackpotControlFields;
}  // namespace zk_pow::v1::circuit::chip
