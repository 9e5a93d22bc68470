// The legacy control chip (columns 11..43): the current chip over the legacy layout and
// control records, without the matrix-id word: 29 bits, the dword id's two limbs and
// the id; 31 constraints.
#pragma once

#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"
#include "proof/zk_pow/v1/circuit/chip/control_and_matid_packed/control_fields.h"
#include "proof/zk_pow/v1/circuit/pearl_layout.h"

namespace zk_pow::v1::circuit::chip::control_and_matid_packed {

template <class T>
using ControlColumns = zk_pow::circuit::chip::control_and_matid_packed::ControlColumnsOf<T, Blake3ControlFields,
                                                                                        JackpotControlFields>;
using ControlAndMatIDPackedChip =
    zk_pow::circuit::chip::control_and_matid_packed::ControlChip<pearl_layout::PearlLayout, Blake3ControlFields,
                                                                 JackpotControlFields>;

}  // namespace zk_pow::v1::circuit::chip::control_and_matid_packed
